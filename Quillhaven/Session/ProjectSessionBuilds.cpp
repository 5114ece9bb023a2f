/*
 * These session members connect the deck to the build manager held in m_builds, and apply what it
 * sends back. m_builds may be absent. When it is, buildThis and submitBuildRoot return an empty
 * QPointer and the other calls do nothing. Work flows out through the manager. Results come back
 * through three members: applyBuild writes card changes without an undo step, buildFinished tells
 * the person about a finished build they cannot see, and keptWay records a kept variant in one
 * saved, undoable step and reports whether the save worked.
 */
#include "BuildMode/BuildManager.h"
#include "Session/BuildCommands.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Support/Text.h"

namespace qh {

QPointer<BuildRequestJob> ProjectSession::buildThis(const QUuid& cardID)
{
    // An unknown card or a missing build manager returns an empty pointer.
    if (m_builds && m_project.cards.contains(cardID))
        return m_builds->buildThis(*this, cardID);
    return {};
}

QPointer<BuildRequestJob> ProjectSession::submitBuildRoot(const QString& text, int ways)
{
    const QString thought = text.trimmed();
    // A build root is only submitted while the deck has no root, and never for blank text.
    if (thought.isEmpty() || m_project.root() || !m_builds)
        return {};
    // The build side makes the starting card once an agent and a folder are found.
    return m_builds->submitBuildRoot(*this, thought, ways);
}

void ProjectSession::buildFinished(const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    if (!card || !card->build)
        return;
    // Shrunk by 20 on each side, so a card that only touches the edge of the view counts as
    // unseen.
    const QRectF seen = navigator().visibleWorldRect().adjusted(20, 20, -20, -20);
    const bool inView = seen.contains(card->frame()) && !m_panels.openCardID() && !m_panels.deckOpen();
    // No notice when the card has focus, when it is in view with no panel open, or when its build
    // ended as Stopped.
    if (m_view.focusID() == cardID || inView || card->build->status == BuildRun::Status::Stopped)
        return;
    const QString message = card->build->status == BuildRun::Status::Done
        ? QStringLiteral("Built: “") + Text::clip(card->title, 8) + QStringLiteral("”")
        : QStringLiteral("A build couldn't finish");
    // Any other build end, Done or not, is announced through announceUnseen with 14 as its
    // duration.
    announceUnseen(cardID, message, 14);
}

void ProjectSession::applyBuild(const QUuid& cardID, bool remeasure, const std::function<void(Card&)>& change)
{
    if (!m_project.cards.contains(cardID))
        return;
    // No undo step: the manager's writes are not the person's edits.
    changeWithoutUndo([&](Project& deck) {
        // Remeasuring inside the same change keeps the new height and the build's write in one
        // committed deck.
        deck.cards.update(cardID, [&](Card& card) {
            change(card);
            if (remeasure)
                m_host.heightMeasurer()->remeasure(card, false);
        });
    });
    // resolveGrowth runs only after the remeasured card is in m_project.
    if (remeasure)
        edits().resolveGrowth(cardID);
}

void ProjectSession::keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
    const std::optional<QString>& after, const QList<FileChange>& changes,
    std::function<void(bool saved)> done)
{
    const std::shared_ptr<HeightMeasurer> measurer = m_host.heightMeasurer();
    QPointer<ProjectSession> self(this);
    changeAndSave(
        QStringLiteral("Keep This Way"),
        [&](Project& deck) {
            // After recording, every card in the kept card's variant group is remeasured in this
            // same saved step. If the kept card has no variant, ways stays empty.
            BuildManager::recordKeptWay(deck, cardID, real, before, after, changes);
            // Every way of the group shows other actions now: measured in the same step.
            const Card* kept = deck.cards.find(cardID);
            QList<QUuid> ways;
            for (const Card& card : deck.cards) {
                if (kept && kept->build && kept->build->variant && card.build && card.build->variant
                    && card.build->variant->group == kept->build->variant->group)
                    ways.append(card.id);
            }
            measurer->remeasure(deck, ways);
        },
        [self, done = std::move(done)](bool saved) {
            // The save result picks the notice, and a failure appends m_saveError. done is called
            // even when the session is gone.
            if (self && saved)
                self->notify(
                    QStringLiteral("This path's changes are in your folder now. Undo them from its card."));
            else if (self)
                self->notify(QStringLiteral("This path's files are in your folder, but its deck and Undo "
                                            "information couldn't be saved. ")
                        + self->m_saveError.value_or(QString()),
                    std::nullopt, 14);
            if (done)
                done(saved);
        });
}

} // namespace qh

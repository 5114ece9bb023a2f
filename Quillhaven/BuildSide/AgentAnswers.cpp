/*
 * Turns an agent's ask card into its answered or lapsed form and routes the answer onward. A live
 * answer goes to the bridge's waiting call, a change review is first saved to the deck, and a late
 * answer starts a follow-up run through the Continue callback. answer() reads the bridge's waiting
 * state once and does the deck work and hand-over in the same call, so a lapse or the run's end
 * can't interleave. lapse() only touches cards whose ask still reports open.
 */
#include "BuildSide/AgentAnswers.h"

#include "AgentBridge/AgentBridge.h"
#include "AgentTools/CanvasProposals.h"
#include "BuildSide/BuildSideKey.h"
#include "Layout/CardLayout.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Support/Text.h"

#include <QPointer>

namespace qh {

namespace {

// How many words of the card's title are looked for in the current notice when deciding whether to
// clear it.
constexpr int noticeTitleWords = 12;

} // namespace

AgentAnswers::AgentAnswers(AgentBridge& bridge, Continue follow)
    : m_bridge(bridge)
    , m_continue(std::move(follow))
{
}

QString AgentAnswers::applyLabel()
{
    return QStringLiteral("Apply these changes");
}

QString AgentAnswers::unsavedReviewText()
{
    return QStringLiteral("Your review couldn't be saved, so the canvas is unchanged. ");
}

std::optional<Card> AgentAnswers::openAsk(const Project& deck, const QUuid& runCardID)
{
    // Scans in deck order and returns the first match, so if several asks for one run were open,
    // only the earliest is reported.
    for (const Card& card : deck.cards)
        if (card.asks && card.asks->runID == runCardID && card.asks->isOpen())
            return card;
    return std::nullopt;
}

QString AgentAnswers::answeredBody(const AgentAsk& ask, const QList<QString>& labels, bool late)
{
    // An ask without an answer has no answered body, and callers get an empty string.
    if (!ask.answer)
        return {};
    const QString& answer = *ask.answer;
    if (ask.proposal) {
        QString outcome;
        if (ask.proposalError)
            outcome = QStringLiteral("The changes were not applied: ") + *ask.proposalError;
        else if (ask.proposalApplied.value_or(false))
            outcome = QStringLiteral("You applied these changes.");
        else
            outcome = QStringLiteral("You kept the canvas unchanged.");
        return CanvasProposals::reviewText(*ask.proposal) + QStringLiteral("\n\n") + outcome;
    }
    if (ask.kind == AgentAsk::Kind::Permission) {
        static const QString said[] = { QStringLiteral("You allowed it once."),
            QStringLiteral("You allowed it here from now on."), QStringLiteral("You didn't allow it.") };
        // Permission doors are matched by position: the first three labels mean once, from now on,
        // and refuse. Any other text, such as a door the person wrote, reads as a refusal quoting
        // their words. A card with fewer doors compares only those it has.
        for (qsizetype i = 0; i < std::min<qsizetype>(labels.size(), 3); ++i)
            if (answer == labels.at(i))
                return said[i];
        return QStringLiteral("You didn't allow it, and said: ") + answer;
    }
    return QStringLiteral("You answered: ") + answer
        + (late ? QStringLiteral(". A new run takes it from here.") : QStringLiteral("."));
}

QString AgentAnswers::lapsedBody(const AgentAsk& ask)
{
    if (ask.kind == AgentAsk::Kind::Permission)
        return QStringLiteral("No answer came, so it went on without it.");
    if (ask.proposal)
        return CanvasProposals::reviewText(*ask.proposal)
            + QStringLiteral("\n\nNo approval came. Review and apply these changes whenever you are ready.");
    return QStringLiteral("No answer came, so ") + agentDisplayName(ask.agent)
        + QStringLiteral(" chose for itself. Answer anyway and a new run takes it from here.");
}

void AgentAnswers::lapse(ProjectSession& session, const QUuid& askCardID)
{
    const Card* card = session.project().cards.find(askCardID);
    if (!card || !card->asks || !card->asks->isOpen())
        return;
    const std::shared_ptr<HeightMeasurer> measurer = session.host().heightMeasurer();
    // Written outside the undo history, so the lapse is not an edit the person can step back
    // through.
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) {
        deck.cards.update(askCardID, [&](Card& asked) {
            AgentAsk& ask = asked.asks.value();
            ask.lapsed = true;
            asked.body = lapsedBody(ask);
            if (ask.kind == AgentAsk::Kind::Permission)
                asked.doors.clear();
            measurer->remeasure(asked, false);
        });
    });
}

void AgentAnswers::answer(ProjectSession& session, const QUuid& askCardID, const QString& text)
{
    const Card* found = session.project().cards.find(askCardID);
    // Only the first answer counts; a card that already holds one ignores later answers.
    if (!found || !found->asks || found->asks->answer)
        return;
    const Card card = *found;
    // Whether a call still waits is read once, here: the limit and the run's end can't
    // come between this test and the hand-over below, which run in this same call.
    const bool live = m_bridge.isWaiting(askCardID);
    // A permission answered after its wait ended is dropped without touching the card.
    if (!live && card.asks->kind == AgentAsk::Kind::Permission)
        return;
    const bool late = !live;

    AgentAsk ask = *card.asks;
    ask.answer = text;
    // Clearing the lapse mark lets a late answer replace the lapsed body and state.
    ask.lapsed.reset();
    const std::shared_ptr<HeightMeasurer> measurer = session.host().heightMeasurer();
    Project after = session.project();
    if (ask.proposal) {
        // Starts as not applied and turns true only after a successful apply, so any door other
        // than applyLabel() records the canvas as kept.
        ask.proposalApplied = false;
        if (text == applyLabel()) {
            const auto made = CanvasProposals::apply(*ask.proposal, after);
            if (!made) {
                // On failure the working copy is reset to the session's deck, so no partly applied
                // cards survive; the error text goes into the body.
                ask.proposalError = made.error().description();
                after = session.project();
            } else {
                // Measured, then placed under their parents one after another.
                measurer->remeasure(after, *made);
                // Placed in the order apply returned them, each against `after` as already
                // updated, so later siblings are laid out around earlier ones. A card whose parent
                // isn't in the deck keeps the frame apply gave it.
                for (const QUuid& id : *made) {
                    const Card placed = *after.cards.find(id);
                    const Card* parent = placed.parentID ? after.cards.find(*placed.parentID) : nullptr;
                    if (!parent)
                        continue;
                    const QPointF spot = CardLayout::placeChild(
                        *parent, QSizeF(placed.width, placed.height), placed.branch, after, {}, std::nullopt);
                    after.cards.update(
                        id, [&](Card& moved) { moved.setFrame(QRectF(spot, moved.frame().size())); });
                }
                ask.proposalApplied = true;
            }
        }
    }
    // Read from the card as it was, because the doors are cleared below.
    QList<QString> labels;
    for (const Door& door : card.doors)
        labels.append(door.label);
    after.cards.update(askCardID, [&](Card& asked) {
        asked.asks = ask;
        asked.body = answeredBody(ask, labels, late);
        asked.doors.clear();
        // Only a plain question is marked decided; permissions and reviews are not.
        asked.decided = ask.kind == AgentAsk::Kind::Question && !ask.proposal;
        measurer->remeasure(asked, false);
    });

    // The notice that announced this card goes with its answer.
    if (const std::optional<Notice>& notice = session.notice();
        notice && notice->text.contains(Text::clip(card.title, noticeTitleWords)))
        session.setNotice(std::nullopt);

    if (ask.proposal) {
        // A review counts once it is saved: the wait is held meanwhile, so neither its limit
        // nor the run's end can end it between the answer and the save.
        std::optional<AgentBridge::Completion> waiting = live ? m_bridge.claim(askCardID) : std::nullopt;
        // The save's callback may run after the session or bridge is gone, so both are held weakly
        // and checked inside it.
        QPointer<ProjectSession> held(&session);
        QPointer<AgentBridge> bridge(&m_bridge);
        const QUuid runCardID = ask.runID;
        // Shared so the callback, even if copied, completes or returns the claimed wait at most
        // once; it is reset after being moved out.
        auto shared = std::make_shared<std::optional<AgentBridge::Completion>>(std::move(waiting));
        BuildSideKey::writes(session).changeDeckAndSave(
            QStringLiteral("Answer"), [&](Project& deck) { deck = after; },
            [held, bridge, shared, askCardID, runCardID, text](bool saved) {
                if (!saved && held)
                    held->notify(
                        unsavedReviewText() + held->saveError().value_or(QString()), std::nullopt, 14);
                // A review answered late claimed no wait, so the saved deck alone records it.
                if (!*shared)
                    return;
                AgentBridge::Completion completion = std::move(**shared);
                shared->reset();
                // Saved: the agent gets the trimmed answer. Not saved: the claimed wait is handed
                // back to the bridge instead of being completed.
                if (saved)
                    completion(text.trimmed());
                else if (bridge)
                    bridge->giveBack(askCardID, runCardID, std::move(completion));
            });
        return;
    }
    // Committed before the agent is resumed, so the deck already shows the answer when the run
    // carries on.
    BuildSideKey::writes(session).commit(std::move(after), QStringLiteral("Answer"));
    if (live) {
        m_bridge.resolve(askCardID, text);
        return;
    }
    // A late question answer starts a follow-up only on a run card that still exists and isn't
    // active. With title "Which font?" and answer "Serif", the instruction reads: About your
    // question “Which font?”: Serif.
    const Card* run = session.project().cards.find(ask.runID);
    if (run && run->build && !run->build->isActive())
        m_continue(session, ask.runID, text,
            QStringLiteral("About your question \u201C") + card.title + QStringLiteral("\u201D: ") + text,
            std::nullopt);
}

} // namespace qh

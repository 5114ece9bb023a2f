// ProjectSession's members for say more, look it up, expanding a card and making room.
#include "Session/ProjectSession.h"

#include "Context/StalenessCheck.h"
#include "Layout/CardLayout.h"
#include "Session/DealtCard.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

// Say more, look it up, showing a card whole, and making room after cards grew.

namespace {

// Shown when the answer's receipt no longer matches the deck; the card's text is then left
// unchanged.
const QString contextChangedForMore = QStringLiteral(
    "The context changed while expanding this card. Say more again to use your current thinking.");

// Runs its action once, however often it is called; copies share the one run.
class Once {
public:
    // The action lives behind a shared_ptr, so every copy of Once, for example one captured into a
    // lambda, holds the same single action.
    explicit Once(std::function<void()> action)
        : m_action(std::make_shared<std::function<void()>>(std::move(action)))
    {
    }
    void operator()() const
    {
        // exchange empties the shared action before calling it. A second call, from any copy or
        // from inside the action itself, therefore finds it empty and does nothing.
        if (*m_action)
            std::exchange(*m_action, {})();
    }

private:
    std::shared_ptr<std::function<void()>> m_action;
};

} // namespace

// MARK: Say more

void ProjectSession::elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then)
{
    // Every path below calls done: the early returns and the task's completion alike. Once keeps
    // `then` from running more than once.
    const Once done(std::move(then));
    const Card* found = m_project.cards.find(cardID);
    // Skipped cases: a missing card, a card that asks, a card already elaborated when neither deep
    // nor web was requested, and a card already busy.
    if (!found || found->asks || (found->elaboration && !deep && !web)
        || m_dealingController.state().busyCards().contains(cardID)) {
        done();
        return;
    }
    // When the model isn't ready, the error is reacted to and the request ends before any card is
    // marked busy.
    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        done();
        return;
    }
    const Card card = *found;
    const DealingSettings settings = m_host.dealingSettings();
    // For example, webAvailable true, web false and webAlways true gives a searching request;
    // webAvailable false never searches.
    const bool searches = settings.webAvailable && (web || settings.webAlways);
    // Marks the card busy and researching, and adds it to or removes it from webResearching to
    // match. landElaboration undoes all three.
    m_dealingController.state().setBusyCards(
        m_dealingController.state().busyCards() + QSet<QUuid> { cardID });
    m_dealingController.state().setResearching(
        m_dealingController.state().researching() + QSet<QUuid> { cardID });
    QSet<QUuid> webCards = m_dealingController.state().webResearching();
    if (searches)
        webCards.insert(cardID);
    else
        webCards.remove(cardID);
    m_dealingController.state().setWebResearching(std::move(webCards));

    const Dealer dealer = makeDealer(deep);
    // The worker reads a copy of the deck taken now, not the live project.
    const Project snapshot = m_project;
    QPointer<ProjectSession> self(this);
    // Not tracked: the slot and cancel actions never reach a say-more request. `done`
    // hears even when the session went meanwhile, so the answer goes to the application.
    m_host.taskRunner().runFor(
        QCoreApplication::instance(),
        [dealer, snapshot, card, searches] { return dealer.elaborate(snapshot, card.id, searches); },
        [self, card, searches, done](const Expected<Elaboration, AIError>& answer) {
            // The answer lands on the card only while the session exists; done runs either way.
            if (self)
                self->landElaboration(card, searches, answer);
            done();
        });
}

void ProjectSession::landElaboration(
    const Card& card, bool searched, const Expected<Elaboration, AIError>& answer)
{
    // unmark clears only the researching mark. finish clears busy and web-researching and runs on
    // every path.
    const auto unmark = [this, &card] {
        QSet<QUuid> researching = m_dealingController.state().researching();
        researching.remove(card.id);
        m_dealingController.state().setResearching(std::move(researching));
    };
    const auto finish = [this, &card] {
        QSet<QUuid> busy = m_dealingController.state().busyCards();
        busy.remove(card.id);
        m_dealingController.state().setBusyCards(std::move(busy));
        QSet<QUuid> webCards = m_dealingController.state().webResearching();
        webCards.remove(card.id);
        m_dealingController.state().setWebResearching(std::move(webCards));
    };
    if (!answer) {
        unmark();
        // For example, a failed answer on a User card reads "Couldn't answer your card — " plus
        // the error's lowercased headline and a full stop.
        const QString prefix = card.origin == CardOrigin::User
            ? QStringLiteral("Couldn't answer your card — ")
            : QStringLiteral("Couldn't say more — ");
        notify(prefix + answer.error().headline().toLower() + u'.');
        finish();
        return;
    }
    // A discarded session, or a card deleted meanwhile, gets nothing written, but is still
    // unmarked in finish.
    if (!m_discarded && m_project.cards.contains(card.id)) {
        // A non-empty staleness result means context the answer relied on changed while it was
        // being made.
        if (answer->receipt && !StalenessCheck(m_project).of(*answer->receipt).isEmpty()) {
            notify(contextChangedForMore);
            unmark();
        } else {
            // The new text is written without an undo step and the card is re-measured for its new
            // height.
            changeWithoutUndo([&](Project& deck) {
                deck.cards.update(card.id, [&](Card& c) {
                    c.elaboration = answer->text;
                    // Sources are replaced only when the request searched; a plain say more keeps
                    // the card's earlier sources.
                    if (searched)
                        c.elaborationSources = answer->sources;
                    edits().measureEdited(c, false);
                });
            });
            unmark();
            // The card may have grown, so neighbours are pushed apart.
            makeRoom();
        }
    }
    finish();
}

void ProjectSession::lookUp(const QUuid& cardID)
{
    if (!m_project.cards.contains(cardID))
        return;
    const DealingSettings settings = m_host.dealingSettings();
    QPointer<ProjectSession> self(this);
    // Three outcomes: web switched off offers to turn it on; web available opens the card and
    // searches; otherwise the notice points to Thinking settings.
    if (settings.webSwitchedOff) {
        notify(QStringLiteral("Web search is off."), QStringLiteral("Turn on"), noticeSeconds, [self] {
            if (self)
                self->m_host.turnOnWebSearch();
        });
        return;
    }
    if (settings.webAvailable) {
        // The card is made to open on its front.
        if (m_panels.openSide() == OpenSide::Back)
            m_panels.setOpenSide(OpenSide::Front);
        m_panels.setOpenCardID(cardID);
        // web is true, so this reaches the model even when the card already has an elaboration.
        elaborate(cardID, false, true);
        return;
    }
    notify(QStringLiteral(
               "Web search needs OpenRouter with web search enabled. Choose it in Thinking settings."),
        QStringLiteral("Settings"), noticeSeconds, [self] {
            if (self)
                self->m_host.openSettings(SessionHost::SettingsPage::Thinking);
        });
}

// MARK: Size and room

void ProjectSession::toggleExpanded(const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    // Root cards, build cards and cards that ask cannot be toggled.
    if (!card || card->origin == CardOrigin::Root || card->isBuild() || card->asks)
        return;
    // An absent expanded value counts as not expanded.
    const bool expanding = !card->expanded.value_or(false);
    animate(Motion::spring(0.45, 0.86), [&] {
        change(
            expanding ? QStringLiteral("Show Whole Card") : QStringLiteral("Show Less"), [&](Project& deck) {
                deck.cards.update(cardID, [&](Card& c) {
                    const double width = expanding ? CardGeometry::expandedWidth : CardGeometry::width;
                    // Keeps the card's centre: if the width grows by 200, x moves left by 100, and
                    // shrinking shifts it back.
                    c.x -= (width - c.width) / 2;
                    c.width = width;
                    if (expanding)
                        c.expanded = true;
                    else
                        c.expanded.reset();
                    edits().measureEdited(c, false);
                });
            });
    });
    // Tidy and room-making run after the change for both directions; only expanding scrolls the
    // card into view, with a 24-unit margin.
    tidy(true);
    makeRoom();
    if (!expanding)
        return;
    // The card is found again because the change replaced the project.
    if (const Card* shown = m_project.cards.find(cardID))
        navigator().ensureVisible(shown->frame().adjusted(-24, -24, 24, 24), true);
}

void ProjectSession::makeRoom()
{
    // Settles a copy and compares it with the deck. If nothing moved, there is no animation and no
    // change; otherwise the settled deck replaces it with no named step.
    Project settled = m_project;
    CardLayout::settle(settled, settleGap, settlePasses);
    if (settled == m_project)
        return;
    animate(Motion::spring(0.45, 0.86), [&] { changeTo(std::move(settled), std::nullopt); });
}

} // namespace qh

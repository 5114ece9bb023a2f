/*
 * Handles "say more", web look-up and card expansion. elaborate marks the card busy and runs the
 * dealer on a copy of the deck in the background. land then writes the answer into the card unless
 * its receipt shows the context changed, and clears the marks. lookUp routes by the web settings,
 * either to an elaborate with web or to a notice. toggleExpanded widens or narrows a card about
 * its centre, then tidies and makes room. A caller's completion callback runs exactly once on
 * every path through elaborate.
 */
#include "Session/SayMore.h"

#include "Context/StalenessCheck.h"
#include "Dealing/Dealer.h"
#include "Session/DealingState.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

SayMore::SayMore(SessionSeams& seams)
    : m_seams(seams)
{
}

namespace {

const QString contextChangedForMore = QStringLiteral(
    "The context changed while expanding this card. Say more again to use your current thinking.");

// Runs its action once, however often it is called; copies share the one run.
class Once {
public:
    // The action sits behind a shared_ptr so every copy captured by a lambda shares it. It is
    // emptied before it is called, so a second or re-entrant call finds nothing to run.
    explicit Once(std::function<void()> action)
        : m_action(std::make_shared<std::function<void()>>(std::move(action)))
    {
    }
    void operator()() const
    {
        if (*m_action)
            std::exchange(*m_action, {})();
    }

private:
    std::shared_ptr<std::function<void()>> m_action;
};

} // namespace

// MARK: Say more

void SayMore::elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then)
{
    const Once done(std::move(then));
    DealingState& dealing = m_seams.dealingState();
    const Card* found = m_seams.project().cards.find(cardID);
    // A missing card, an asking card, a card already busy, and an already elaborated card (unless
    // deep or web is asked) are all skipped, and `done` still runs.
    if (!found || found->asks || (found->elaboration && !deep && !web)
        || dealing.busyCards().contains(cardID)) {
        done();
        return;
    }
    if (const std::optional<AIError> readiness = m_seams.readinessError()) {
        m_seams.reactToError(*readiness, false);
        done();
        return;
    }
    const Card card = *found;
    const DealingSettings settings = m_seams.host().dealingSettings();
    // Searching needs web to be available, and then either this request or the always-on setting.
    const bool searches = settings.webAvailable && (web || settings.webAlways);
    // The card is marked busy before the task starts, so a repeated request is turned away by the
    // busy check above.
    dealing.setBusyCards(dealing.busyCards() + QSet<QUuid> { cardID });
    dealing.setResearching(dealing.researching() + QSet<QUuid> { cardID });
    QSet<QUuid> webCards = dealing.webResearching();
    if (searches)
        webCards.insert(cardID);
    else
        webCards.remove(cardID);
    dealing.setWebResearching(std::move(webCards));

    const Dealer dealer = m_seams.makeDealer(deep);
    const Project snapshot = m_seams.project();
    const QPointer<QObject> alive(m_seams.open().lifetime());
    // Not tracked: the slot and cancel actions never reach a say-more request. `done`
    // hears even when the session went meanwhile, so the answer goes to the application.
    m_seams.host().taskRunner().runFor(
        QCoreApplication::instance(),
        [dealer, snapshot, card, searches] { return dealer.elaborate(snapshot, card.id, searches); },
        [this, alive, card, searches, done](const Expected<Elaboration, AIError>& answer) {
            // The answer is landed only while the open deck's lifetime object still exists, but
            // `done` runs either way.
            if (alive)
                land(card, searches, answer);
            done();
        });
}

void SayMore::land(const Card& card, bool searched, const Expected<Elaboration, AIError>& answer)
{
    DealingState& dealing = m_seams.dealingState();
    // unmark clears only the researching mark. finish clears the busy and web marks.
    const auto unmark = [&dealing, &card] {
        QSet<QUuid> researching = dealing.researching();
        researching.remove(card.id);
        dealing.setResearching(std::move(researching));
    };
    const auto finish = [&dealing, &card] {
        QSet<QUuid> busy = dealing.busyCards();
        busy.remove(card.id);
        dealing.setBusyCards(std::move(busy));
        QSet<QUuid> webCards = dealing.webResearching();
        webCards.remove(card.id);
        dealing.setWebResearching(std::move(webCards));
    };
    if (!answer) {
        unmark();
        const QString prefix = card.origin == CardOrigin::User
            ? QStringLiteral("Couldn't answer your card — ")
            : QStringLiteral("Couldn't say more — ");
        // The text is the prefix, the error's headline in lower case, and a full stop.
        m_seams.notify(prefix + answer.error().headline().toLower() + u'.');
        finish();
        return;
    }
    // A discarded session, or a card deleted meanwhile, drops the answer, and only the busy and
    // web marks are cleared.
    if (!m_seams.discarded() && m_seams.project().cards.contains(card.id)) {
        // A non-empty staleness result means the deck changed since the snapshot, so the answer is
        // dropped with a notice asking for another try.
        if (answer->receipt && !StalenessCheck(m_seams.project()).of(*answer->receipt).isEmpty()) {
            m_seams.notify(contextChangedForMore);
            unmark();
        } else {
            m_seams.changeWithoutUndo([&](Project& deck) {
                deck.cards.update(card.id, [&](Card& c) {
                    c.elaboration = answer->text;
                    // Sources are replaced only by a searched answer, so a plain say-more keeps
                    // the sources from an earlier search.
                    if (searched)
                        c.elaborationSources = answer->sources;
                    m_seams.open().edits().measureEdited(c, false);
                });
            });
            unmark();
            m_seams.makeRoom();
        }
    }
    finish();
}

void SayMore::lookUp(const QUuid& cardID)
{
    if (!m_seams.project().cards.contains(cardID))
        return;
    const DealingSettings settings = m_seams.host().dealingSettings();
    const QPointer<QObject> alive(m_seams.open().lifetime());
    SessionHost* host = &m_seams.host();
    // With web search switched off, the notice offers to turn it on; its action is guarded by the
    // deck's lifetime.
    if (settings.webSwitchedOff) {
        m_seams.notify(QStringLiteral("Web search is off."), QStringLiteral("Turn on"),
            OpenDeck::noticeSeconds, [alive, host] {
                if (alive)
                    host->turnOnWebSearch();
            });
        return;
    }
    if (settings.webAvailable) {
        PanelState& panels = m_seams.panelState();
        // A card showing its back is flipped to the front, and its panel is opened before the web
        // elaboration starts.
        if (panels.openSide() == PanelState::OpenSide::Back)
            panels.setOpenSide(PanelState::OpenSide::Front);
        panels.setOpenCardID(cardID);
        elaborate(cardID, false, true);
        return;
    }
    // With web search neither on nor switched off, the notice points to the Thinking settings
    // instead.
    m_seams.notify(
        QStringLiteral(
            "Web search needs OpenRouter with web search enabled. Choose it in Thinking settings."),
        QStringLiteral("Settings"), OpenDeck::noticeSeconds, [alive, host] {
            if (alive)
                host->openSettings(SessionHost::SettingsPage::Thinking);
        });
}

// MARK: Size and room

void SayMore::toggleExpanded(const QUuid& cardID)
{
    const Card* card = m_seams.project().cards.find(cardID);
    // The starting card, build cards and asking cards never expand.
    if (!card || card->origin == CardOrigin::Root || card->isBuild() || card->asks)
        return;
    const bool expanding = !card->expanded.value_or(false);
    m_seams.open().runAnimated(Motion::spring(0.45, 0.86), [&] {
        m_seams.change(
            expanding ? QStringLiteral("Show Whole Card") : QStringLiteral("Show Less"), [&](Project& deck) {
                deck.cards.update(cardID, [&](Card& c) {
                    const double width = expanding ? CardGeometry::expandedWidth : CardGeometry::width;
                    // Moving x by half the change in width keeps the card centred: growing by 120
                    // moves it left by 60.
                    c.x -= (width - c.width) / 2;
                    c.width = width;
                    if (expanding)
                        c.expanded = true;
                    else
                        c.expanded.reset();
                    m_seams.open().edits().measureEdited(c, false);
                });
            });
    });
    // Tidying and making room follow the animated change. Only an expansion then scrolls the card,
    // with 24 on every side, into view.
    m_seams.tidy(true);
    m_seams.makeRoom();
    if (!expanding)
        return;
    if (const Card* shown = m_seams.project().cards.find(cardID))
        m_seams.open().navigator().ensureVisible(shown->frame().adjusted(-24, -24, 24, 24), true);
}

} // namespace qh

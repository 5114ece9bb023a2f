/*
 * Runs the AI requests that expand one card (say more, web look-up) or turn several cards into new
 * ones (make sense), and handles showing a card whole and settling overlaps after cards grow. Each
 * request takes a copy of the project and a Dealer, does the work through the host's task runner
 * or runOffThread, and has its answer applied back on the session by landElaboration or
 * finishSynthesis. Those apply it only if the session still exists, is not discarded, and the
 * cards are still present. The busy, researching and web-researching sets, and the synthesis
 * slots, gathering and count, tell the views what is in progress; every path out clears them
 * again.
 */
#include "Session/ProjectSession.h"

#include "Context/StalenessCheck.h"
#include "Session/DealtCard.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

// Say more, look it up, showing a card whole, making room after cards grew, and making
// sense of several cards.

namespace {

// Shown when the answer's receipt no longer matches the current project.
const QString contextChangedForMore = QStringLiteral(
    "The context changed while expanding this card. Say more again to use your current thinking.");
// Placeholder size for each pending synthesis card; four are asked for and placed above the source
// cards by synthesisLift.
const QSizeF synthesisSlotSize { CardGeometry::width, 236 };
constexpr int synthesisAsked = 4;
constexpr double synthesisLift = 120;

// Runs its action once, however often it is called; copies share the one run.
class Once {
public:
    // The action lives in a shared_ptr, so every copy captured by a lambda points at the one
    // stored function.
    explicit Once(std::function<void()> action)
        : m_action(std::make_shared<std::function<void()>>(std::move(action)))
    {
    }
    void operator()() const
    {
        // std::exchange empties the stored function before calling it, so a later call from any
        // copy, or one made while the action runs, finds it empty and does nothing.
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
    // done runs on every path, including each early return, and at most once.
    const Once done(std::move(then));
    const Card* found = m_project.cards.find(cardID);
    // Skipped for a missing card, an asks card, a card already elaborated unless deep or web is
    // asked for, or a card with a request already in flight.
    if (!found || found->asks || (found->elaboration && !deep && !web) || m_busyCards.contains(cardID)) {
        done();
        return;
    }
    if (const std::optional<AIError> readiness = readinessError()) {
        handle(*readiness, false);
        done();
        return;
    }
    // Copied so the worker and the callback carry the card's values rather than a pointer into the
    // live project.
    const Card card = *found;
    const DealingSettings settings = m_host.dealingSettings();
    // Searches only when web is available and either this call asked for it or the settings search
    // always.
    const bool searches = settings.webAvailable && (web || settings.webAlways);
    setBusyCards(m_busyCards + QSet<QUuid> { cardID });
    setResearching(m_researching + QSet<QUuid> { cardID });
    QSet<QUuid> webCards = m_webResearching;
    // An earlier web mark for this card is cleared when this request won't search.
    if (searches)
        webCards.insert(cardID);
    else
        webCards.remove(cardID);
    setWebResearching(std::move(webCards));

    const Dealer dealer = makeDealer(deep);
    const Project snapshot = m_project;
    // The callback lands the answer only if the session still exists; done is called either way.
    QPointer<ProjectSession> self(this);
    // Not tracked: the slot and cancel actions never reach a say-more request.
    m_host.taskRunner().run([self, dealer, snapshot, card, searches, done] {
        Expected<Elaboration, AIError> answer = dealer.elaborate(snapshot, card.id, searches);
        // Queued onto the application object, so landing happens in that object's thread's event
        // loop, not on the worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, card, searches, done, answer] {
                if (self)
                    self->landElaboration(card, searches, answer);
                done();
            },
            Qt::QueuedConnection);
    });
}

void ProjectSession::landElaboration(
    const Card& card, bool searched, const Expected<Elaboration, AIError>& answer)
{
    // Clears only the researching mark; finish clears busy and web marks and runs on every path.
    const auto unmark = [this, &card] {
        QSet<QUuid> researching = m_researching;
        researching.remove(card.id);
        setResearching(std::move(researching));
    };
    const auto finish = [this, &card] {
        QSet<QUuid> busy = m_busyCards;
        busy.remove(card.id);
        setBusyCards(std::move(busy));
        QSet<QUuid> webCards = m_webResearching;
        webCards.remove(card.id);
        setWebResearching(std::move(webCards));
    };
    // On failure the notice prefix depends on whether the user wrote the card; nothing on the card
    // changes.
    if (!answer) {
        unmark();
        const QString prefix = card.origin == CardOrigin::User
            ? QStringLiteral("Couldn't answer your card — ")
            : QStringLiteral("Couldn't say more — ");
        notify(prefix + answer.error().headline().toLower() + u'.');
        finish();
        return;
    }
    // A discarded session or a deleted card drops the answer silently; finish still clears the
    // marks.
    if (!m_discarded && m_project.cards.contains(card.id)) {
        // A receipt with any stale entries means the context moved on, so the answer is thrown
        // away with a notice.
        if (answer->receipt && !StalenessCheck(m_project).of(*answer->receipt).isEmpty()) {
            notify(contextChangedForMore);
            unmark();
        } else {
            // No undo entry. Sources are replaced only when this request searched; otherwise
            // earlier sources stay.
            mutateWithoutUndo([&](Project& deck) {
                deck.cards.update(card.id, [&](Card& c) {
                    c.elaboration = answer->text;
                    if (searched)
                        c.elaborationSources = answer->sources;
                    measureEdited(c, false);
                });
            });
            unmark();
            // The card has been re-measured and may be taller, so overlapping cards are settled.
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
    // Three outcomes: web off gives a notice with a Turn on action, web available opens the card's
    // front and elaborates with web, and otherwise a notice points to Thinking settings.
    if (settings.webSwitchedOff) {
        notify(QStringLiteral("Web search is off."), QStringLiteral("Turn on"), noticeSeconds, [self] {
            if (self)
                self->m_host.turnOnWebSearch();
        });
        return;
    }
    if (settings.webAvailable) {
        if (m_openSide == OpenSide::Back)
            setOpenSide(OpenSide::Front);
        setOpenCardID(cardID);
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
    // Root, build and asks cards can't be shown whole.
    if (!card || card->origin == CardOrigin::Root || card->isBuild() || card->asks)
        return;
    const bool expanding = !card->expanded.value_or(false);
    animate(Motion::spring(0.45, 0.86), [&] {
        mutate(
            expanding ? QStringLiteral("Show Whole Card") : QStringLiteral("Show Less"), [&](Project& deck) {
                deck.cards.update(cardID, [&](Card& c) {
                    const double width = expanding ? CardGeometry::expandedWidth : CardGeometry::width;
                    // Shifts x by half the width change so the card stays centred; e.g. growing
                    // from 300 to 500 wide moves x left by 100.
                    c.x -= (width - c.width) / 2;
                    c.width = width;
                    if (expanding)
                        c.expanded = true;
                    else
                        c.expanded.reset();
                    measureEdited(c, false);
                });
            });
    });
    // Tidy and settle after the size change so neighbours make room.
    tidy(true);
    makeRoom();
    if (!expanding)
        return;
    if (const Card* shown = m_project.cards.find(cardID))
        ensureVisible(shown->frame().adjusted(-24, -24, 24, 24), true);
}

void ProjectSession::makeRoom()
{
    // Settles a copy and commits only if it differs, with no undo name, so an already settled
    // table costs nothing.
    Project settled = m_project;
    CardLayout::settle(settled, settleGap, settlePasses);
    if (settled == m_project)
        return;
    animate(Motion::spring(0.45, 0.86), [&] { commitChange(m_project, std::move(settled), std::nullopt); });
}

// MARK: Make sense

void ProjectSession::synthesize(const QList<QUuid>& ids)
{
    // Unknown ids and cards hidden under folded branches are left out; at least two must remain
    // and no other synthesis may be running.
    const QSet<QUuid> hidden = m_project.hiddenByCollapse();
    QList<Card> chosen;
    for (const QUuid& id : ids) {
        const Card* card = m_project.cards.find(id);
        if (card && !hidden.contains(id))
            chosen.append(*card);
    }
    if (chosen.size() < 2 || m_synthesizing)
        return;
    if (const std::optional<AIError> readiness = readinessError()) {
        handle(*readiness, false);
        setSynthesisError(readiness);
        // A missing key also opens the Model settings page.
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_host.openSettings(SessionHost::SettingsPage::Model);
        return;
    }
    setSynthesizing(true);
    setSynthesisError(std::nullopt);
    const Project snapshot = m_project;
    const Dealer dealer = makeDealer(false);
    QList<QUuid> chosenIDs;
    QRectF bounds;
    // Sum of the chosen cards' centres; divided by the count below to give the point they gather
    // to.
    QPointF centres;
    for (const Card& card : std::as_const(chosen)) {
        chosenIDs.append(card.id);
        // The first card's frame seeds the null rectangle; later frames are united into it.
        bounds = bounds.isNull() ? card.frame() : bounds.united(card.frame());
        centres += card.center();
    }
    const DealingSettings settings = m_host.dealingSettings();
    const bool web = settings.webAvailable && settings.webAlways;
    const bool deckWasOpen = m_deckOpen;
    // An open deck is closed first, and the gathering below waits longer (0.45 instead of 0.15) to
    // follow it.
    if (deckWasOpen)
        animate(Motion::easeOut(0.2), [&] { setDeckOpen(false); });

    const QList<QSizeF> sizes(synthesisAsked, synthesisSlotSize);
    // Aims above the chosen cards: e.g. a top edge at 1000 gives y = 1000 − 120 − 236 / 2 = 762.
    const QPointF aim(bounds.center().x(), bounds.top() - synthesisLift - synthesisSlotSize.height() / 2);
    QList<QRectF> slots;
    for (const QPointF& corner :
        CardLayout::placeGroup(sizes, aim, m_project, pendingRects(), synthesisAsked))
        slots.append(QRectF(corner, synthesisSlotSize));
    setSynthesisCount(int(chosen.size()));
    animate(Motion::easeOut(0.3), [&] { setSynthesisSlots(slots); });
    notify(QStringLiteral("Making sense of %1 cards…").arg(chosen.size()), std::nullopt, 180);
    QRectF shown = bounds;
    for (const QRectF& slot : std::as_const(slots))
        shown = shown.united(slot);
    fit(shown.adjusted(-60, -60, 60, 60), true, 1.0);

    const QPointF gatherAt = centres / double(chosen.size());
    // Checks m_synthesizing so an answer or error that already ended the run doesn't start the
    // gathering afterwards.
    later(deckWasOpen ? 0.45 : 0.15, [this, gatherAt, chosenIDs] {
        if (!m_synthesizing)
            return;
        setGatherCenter(gatherAt);
        animate(Motion::spring(0.55, 0.78), [&] { setGathering(chosenIDs); });
    });

    // The worker returns a closure that is then applied to the session with the answer.
    runOffThread([dealer, snapshot, chosenIDs, web]() -> std::function<void(ProjectSession&)> {
        Expected<QList<GeneratedCard>, AIError> answer
            = dealer.synthesize(snapshot, chosenIDs, synthesisAsked, web);
        return [chosenIDs, answer](ProjectSession& session) {
            if (answer) {
                session.finishSynthesis(*answer, chosenIDs);
            } else {
                const AIError error = answer.error();
                session.setSynthesisError(error);
                session.handle(error, false);
                session.animate(Motion::spring(0.45, 0.8), [&] {
                    session.setGathering({});
                    session.setSynthesisSlots({});
                });
                // Cancelled requests get no failure notice.
                if (error.kind() != AIError::Kind::Cancelled)
                    session.notify(QStringLiteral("Couldn't make sense of these — ")
                        + error.headline().toLower() + u'.');
            }
            // Both outcomes end the run and clear the slots.
            session.setSynthesizing(false);
            session.setSynthesisSlots({});
        };
    });
}

void ProjectSession::finishSynthesis(const QList<GeneratedCard>& generated, const QList<QUuid>& sources)
{
    // Sources are looked up again; any deleted while the request ran are dropped.
    QList<Card> found;
    for (const QUuid& id : sources) {
        if (const Card* card = m_project.cards.find(id))
            found.append(*card);
    }
    animate(Motion::easeOut(0.2), [&] { setSynthesisSlots({}); });
    // Discarded sessions, empty answers and vanished sources end with no new cards and no undo
    // entry.
    if (m_discarded || generated.isEmpty() || found.isEmpty()) {
        setGathering({});
        return;
    }
    const QDateTime now = m_clock.now();
    const QString dealerName = profile().name;
    QList<QSizeF> sizes;
    double tallest = 0;
    for (const GeneratedCard& g : generated) {
        // A measuring pass with a null id only finds each card's height for placement.
        Card measured = DealtCard::make(g, QUuid(), CardOrigin::Synthesis, now, dealerName);
        measured.branch = -1;
        measureEdited(measured, false);
        sizes.append(QSizeF(CardGeometry::width, measured.height));
        tallest = std::max(tallest, measured.height);
    }
    QRectF bounds;
    for (const Card& card : std::as_const(found))
        bounds = bounds.isNull() ? card.frame() : bounds.united(card.frame());
    // Half the estimated group height; 236 is used when no card has height, and it doubles at five
    // or more cards. E.g. tallest 200: three cards give 100, six give 200.
    const double half = (tallest > 0 ? tallest : 236) * (generated.size() >= 5 ? 2 : 1) * 0.5;
    const QList<QPointF> corners
        = CardLayout::placeGroup(sizes, QPointF(bounds.center().x(), bounds.top() - synthesisLift - half),
            m_project, pendingRects(), int(std::min<qsizetype>(generated.size(), synthesisAsked)));

    Project after = m_project;
    // Staleness is checked against the project being built, before the new cards are added.
    StalenessCheck check(after);
    QList<QUuid> placed;
    QRectF shown = bounds;
    for (qsizetype i = 0; i < generated.size(); ++i) {
        Card card
            = DealtCard::make(generated[i], QUuid::createUuid(), CardOrigin::Synthesis, now, dealerName);
        card.serial = after.allocateSerial();
        card.branch = -1;
        card.depth = 1;
        DealtCard::markStale(card, check);
        measureEdited(card, false);
        // QList::value yields a default point for an index past the end of corners.
        card.x = corners.value(i).x();
        card.y = corners.value(i).y();
        card.model = m_host.dealingSettings().modelID(false);
        after.cards.insert(card.id, card);
        // Only the source cards still on the table are linked.
        for (const Card& source : std::as_const(found))
            after.links.append(Link { QUuid::createUuid(), source.id, card.id, LinkKind::Synthesis });
        placed.append(card.id);
        shown = shown.united(card.frame());
    }
    // All new cards and links form one undo entry.
    commitChange(m_project, std::move(after), QStringLiteral("Make Sense"));

    // New cards fly out from where the sources gathered, each delayed 0.3 + 0.12 × index; the
    // third starts at 0.54.
    const QPointF from = m_gatherCenter;
    animate(Motion::spring(0.45, 0.8), [&] { setGathering({}); });
    QHash<QUuid, FreshInfo> fresh = m_fresh;
    for (qsizetype i = 0; i < placed.size(); ++i)
        fresh.insert(
            placed[i], FreshInfo { from, 0.3 + 0.12 * double(i), false, false, int(i), int(placed.size()) });
    setFresh(std::move(fresh));
    clearFreshLater(placed);
    setSelection({});
    setFocusID(std::nullopt);
    fit(shown.adjusted(-40, -40, 40, 40), true, 1.0);
    // Counts placed cards and the sources that were still present, not the ones first chosen.
    notify(QStringLiteral("%1 cards from %2 of yours").arg(placed.size()).arg(found.size()));
}

} // namespace qh

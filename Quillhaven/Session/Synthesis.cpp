/*
 * Turns two or more chosen cards into new cards from the model, shown through DealingState.
 * synthesize() filters the choice and sets the synthesizing flag. It opens placeholder slots above
 * the chosen cards and fits the view to them. It schedules the gathering animation and runs the
 * dealer on a copy of the deck through the task runner. When the answer arrives, finish() places
 * the model's cards above whichever sources remain, links them and commits them as one undo step.
 * An error or cancellation instead clears the slots and the gathering. Both paths end by clearing
 * the synthesizing flag, which keeps a second synthesis from starting meanwhile.
 */
#include "Session/Synthesis.h"

#include "Dealing/Dealer.h"
#include "Layout/CardLayout.h"
#include "Session/DealingState.h"
#include "Session/DealtCard.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Support/TaskRunner.h"

namespace qh {

Synthesis::Synthesis(SessionSeams& seams)
    : m_seams(seams)
{
}

namespace {

const QSizeF synthesisSlotSize { CardGeometry::width, 236 };
constexpr int synthesisAsked = 4;
constexpr double synthesisLift = 120;

} // namespace

void Synthesis::synthesize(const QList<QUuid>& ids)
{
    const Project& deck = m_seams.project();
    DealingState& dealing = m_seams.dealingState();
    // Ids that are not on the deck, or are hidden under a collapsed card, are dropped from the
    // choice.
    const QSet<QUuid> hidden = deck.hiddenByCollapse();
    QList<Card> chosen;
    for (const QUuid& id : ids) {
        const Card* card = deck.cards.find(id);
        if (card && !hidden.contains(id))
            chosen.append(*card);
    }
    // The synthesizing flag set below is cleared only when the answer arrives, so a call made
    // meanwhile returns here.
    if (chosen.size() < 2 || dealing.synthesizing())
        return;
    // A refusal is recorded as the synthesis error and nothing else changes; the flag stays unset.
    if (const std::optional<AIError> refused = m_seams.refuseUnready()) {
        dealing.setSynthesisError(refused);
        return;
    }
    dealing.setSynthesizing(true);
    dealing.setSynthesisError(std::nullopt);
    // The background work reads this copy, so edits made while waiting do not reach the dealer.
    const Project snapshot = deck;
    const Dealer dealer = m_seams.makeDealer(false);
    QList<QUuid> chosenIDs;
    QRectF bounds;
    QPointF centres;
    for (const Card& card : std::as_const(chosen)) {
        chosenIDs.append(card.id);
        // The bounds start null and are seeded by the first card's frame. The centres are summed
        // here and averaged into the gather point below.
        bounds = bounds.isNull() ? card.frame() : bounds.united(card.frame());
        centres += card.center();
    }
    const DealingSettings settings = m_seams.host().dealingSettings();
    // The web is used only when it is both available and set to always.
    const bool web = settings.webAvailable && settings.webAlways;
    OpenDeck& open = m_seams.open();
    const bool deckWasOpen = m_seams.panelState().deckOpen();
    // The panel closes first; the gather then waits 450 ms instead of 150 ms so the two motions
    // don't overlap.
    if (deckWasOpen)
        open.runAnimated(Motion::easeOut(0.2), [&] { m_seams.panelState().setDeckOpen(false); });

    const QList<QSizeF> sizes(synthesisAsked, synthesisSlotSize);
    // The aim is centred over the chosen cards, with the slots' centre 120 + 118 = 238 above the
    // top of their bounds.
    const QPointF aim(bounds.center().x(), bounds.top() - synthesisLift - synthesisSlotSize.height() / 2);
    QList<QRectF> slots;
    for (const QPointF& corner :
        CardLayout::placeGroup(sizes, aim, snapshot, m_seams.pendingRects(), synthesisAsked))
        slots.append(QRectF(corner, synthesisSlotSize));
    dealing.setSynthesisCount(int(chosen.size()));
    open.runAnimated(Motion::easeOut(0.3), [&] { dealing.setSynthesisSlots(slots); });
    m_seams.notify(QStringLiteral("Making sense of %1 cards…").arg(chosen.size()), std::nullopt, 180);
    QRectF shown = bounds;
    for (const QRectF& slot : std::as_const(slots))
        shown = shown.united(slot);
    // The view is fitted to the chosen cards and the slots together, with a 60-point margin on
    // each side.
    open.navigator().fit(shown.adjusted(-60, -60, 60, 60), true, 1.0);

    // This is the mean of the chosen centres: cards at (0,0) and (200,100) gather at (100,50).
    const QPointF gatherAt = centres / double(chosen.size());
    // The delayed step checks the flag again, so an answer or error that came first leaves no
    // gathering behind.
    m_gather = m_seams.clock().after(
        std::chrono::milliseconds(deckWasOpen ? 450 : 150), [this, gatherAt, chosenIDs] {
            DealingState& dealing = m_seams.dealingState();
            if (!dealing.synthesizing())
                return;
            dealing.setGatherCenter(gatherAt);
            m_seams.open().runAnimated(Motion::spring(0.55, 0.78), [&] { dealing.setGathering(chosenIDs); });
        });

    // The work lambda captures only values: the dealer, the snapshot, the ids and the web flag.
    // Only the answer handler touches the session.
    m_seams.host().taskRunner().runFor(
        open.lifetime(),
        [dealer, snapshot, chosenIDs, web] {
            return dealer.synthesize(snapshot, chosenIDs, synthesisAsked, web);
        },
        [this, chosenIDs](const Expected<QList<GeneratedCard>, AIError>& answer) {
            DealingState& dealing = m_seams.dealingState();
            if (answer) {
                finish(*answer, chosenIDs);
            } else {
                // On failure, the slots and the gathering are cleared together with one spring. A
                // cancellation gets no notice.
                const AIError error = answer.error();
                dealing.setSynthesisError(error);
                m_seams.reactToError(error, false);
                m_seams.open().runAnimated(Motion::spring(0.45, 0.8), [&] {
                    dealing.setGathering({});
                    dealing.setSynthesisSlots({});
                });
                if (error.kind() != AIError::Kind::Cancelled)
                    m_seams.notify(QStringLiteral("Couldn't make sense of these — ")
                        + error.headline().toLower() + u'.');
            }
            // On success, finish() has already cleared the slots; clearing them again here covers
            // the error path and leaves both paths in the same end state.
            dealing.setSynthesizing(false);
            dealing.setSynthesisSlots({});
        });
}

void Synthesis::finish(const QList<GeneratedCard>& generated, const QList<QUuid>& sources)
{
    const Project& deck = m_seams.project();
    DealingState& dealing = m_seams.dealingState();
    OpenDeck& open = m_seams.open();
    QList<Card> found;
    // The sources are looked up in the deck as it stands now, and any that are gone are skipped.
    for (const QUuid& id : sources) {
        if (const Card* card = deck.cards.find(id))
            found.append(*card);
    }
    open.runAnimated(Motion::easeOut(0.2), [&] { dealing.setSynthesisSlots({}); });
    // A discarded session, an empty answer, or no remaining source commits nothing and only undoes
    // the gathering.
    if (m_seams.discarded() || generated.isEmpty() || found.isEmpty()) {
        dealing.setGathering({});
        return;
    }
    const QDateTime now = m_seams.clock().now();
    const QString dealerName = open.profile().name;
    QList<QSizeF> sizes;
    double tallest = 0;
    // This first pass only measures heights for the layout; the real cards, with fresh ids, are
    // made again below.
    for (const GeneratedCard& g : generated) {
        Card measured = DealtCard::make(g, QUuid(), CardOrigin::Synthesis, now, dealerName);
        measured.branch = -1;
        open.edits().measureEdited(measured, false);
        sizes.append(QSizeF(CardGeometry::width, measured.height));
        tallest = std::max(tallest, measured.height);
    }
    QRectF bounds;
    for (const Card& card : std::as_const(found))
        bounds = bounds.isNull() ? card.frame() : bounds.united(card.frame());
    // Half the tallest height, doubled for five or more cards: a tallest of 300 gives 150, or 300
    // with six cards. The fallback is 236 when nothing measured taller than zero.
    const double half = (tallest > 0 ? tallest : 236) * (generated.size() >= 5 ? 2 : 1) * 0.5;
    const QList<QPointF> corners
        = CardLayout::placeGroup(sizes, QPointF(bounds.center().x(), bounds.top() - synthesisLift - half),
            deck, m_seams.pendingRects(), int(std::min<qsizetype>(generated.size(), synthesisAsked)));

    // All cards and links are built on one copy and committed once, so the whole synthesis is a
    // single "Make Sense" step.
    Project after = deck;
    QList<QUuid> placed;
    QRectF shown = bounds;
    for (qsizetype i = 0; i < generated.size(); ++i) {
        Card card
            = DealtCard::make(generated[i], QUuid::createUuid(), CardOrigin::Synthesis, now, dealerName);
        card.serial = after.allocateSerial();
        card.branch = -1;
        card.depth = 1;
        open.edits().measureEdited(card, false);
        // corners.value() yields (0,0) for any index past the corners returned.
        card.x = corners.value(i).x();
        card.y = corners.value(i).y();
        card.model = m_seams.host().dealingSettings().modelID(false);
        after.cards.insert(card.id, card);
        // Only the source cards still on the table are linked.
        for (const Card& source : std::as_const(found))
            after.links.append(Link { QUuid::createUuid(), source.id, card.id, LinkKind::Synthesis });
        placed.append(card.id);
        shown = shown.united(card.frame());
    }
    m_seams.commit(std::move(after), QStringLiteral("Make Sense"));

    // The gather centre is read before the gathering is cleared; the entrances start from it.
    const QPointF from = dealing.gatherCenter();
    open.runAnimated(Motion::spring(0.45, 0.8), [&] { dealing.setGathering({}); });
    // New entrances are added to the existing ones, staggered by 0.12 from 0.3: 0.3, 0.42, 0.54
    // for the first three.
    QHash<QUuid, CardEntrance> fresh = dealing.fresh();
    for (qsizetype i = 0; i < placed.size(); ++i)
        fresh.insert(placed[i],
            CardEntrance { from, 0.3 + 0.12 * double(i), false, false, int(i), int(placed.size()) });
    dealing.setFresh(std::move(fresh));
    m_seams.clearFreshLater(placed);
    m_seams.viewState().setSelection({});
    m_seams.viewState().setFocusID(std::nullopt);
    open.navigator().fit(shown.adjusted(-40, -40, 40, 40), true, 1.0);
    m_seams.notify(QStringLiteral("%1 cards from %2 of yours").arg(placed.size()).arg(found.size()));
}

} // namespace qh

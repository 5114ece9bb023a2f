// ProjectSession's members for making sense of chosen cards.
#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Session/DealtCard.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"

#include <QCoreApplication>
#include <QPointer>

namespace qh {

// Making sense of several cards: slots above them, the model's cards landing in them.

namespace {

// Synthesis slots are standard card width and 236 tall.
const QSizeF synthesisSlotSize { CardGeometry::width, 236 };
// How many cards the model is asked for, and how many slots are laid out for them.
constexpr int synthesisAsked = 4;
// Gap between the top of the chosen cards and the slots above them.
constexpr double synthesisLift = 120;

} // namespace

// MARK: Make sense

void ProjectSession::synthesize(const QList<QUuid>& ids)
{
    // Ids missing from the deck and cards hidden by a collapse are left out.
    const QSet<QUuid> hidden = m_project.hiddenByCollapse();
    QList<Card> chosen;
    for (const QUuid& id : ids) {
        const Card* card = m_project.cards.find(id);
        if (card && !hidden.contains(id))
            chosen.append(*card);
    }
    // Needs at least two usable cards and no synthesis already running.
    if (chosen.size() < 2 || m_dealingController.state().synthesizing())
        return;
    // A readiness error is also kept as the synthesis error; a missing key opens the Model
    // settings page.
    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        m_dealingController.state().setSynthesisError(readiness);
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_host.openSettings(SessionHost::SettingsPage::Model);
        return;
    }
    m_dealingController.state().setSynthesizing(true);
    m_dealingController.state().setSynthesisError(std::nullopt);
    const Project snapshot = m_project;
    const Dealer dealer = makeDealer(false);
    QList<QUuid> chosenIDs;
    QRectF bounds;
    QPointF centres;
    for (const Card& card : std::as_const(chosen)) {
        chosenIDs.append(card.id);
        // bounds becomes the union of the chosen frames, starting from the first one; centres sums
        // their centres for the mean used by gatherAt.
        bounds = bounds.isNull() ? card.frame() : bounds.united(card.frame());
        centres += card.center();
    }
    const DealingSettings settings = m_host.dealingSettings();
    const bool web = settings.webAvailable && settings.webAlways;
    // Closing an open deck makes the gathering wait 0.45 instead of 0.15.
    const bool deckWasOpen = m_panels.deckOpen();
    if (deckWasOpen)
        animate(Motion::easeOut(0.2), [&] { m_panels.setDeckOpen(false); });

    const QList<QSizeF> sizes(synthesisAsked, synthesisSlotSize);
    // Centred above the chosen cards: with their top at 1000, the aim's y is 1000 − 120 − 118 =
    // 762.
    const QPointF aim(bounds.center().x(), bounds.top() - synthesisLift - synthesisSlotSize.height() / 2);
    QList<QRectF> slots;
    // Existing pending rects are passed so this placement can take the other waiting slots into
    // account.
    for (const QPointF& corner :
        CardLayout::placeGroup(sizes, aim, m_project, m_dealingController.pendingRects(), synthesisAsked))
        slots.append(QRectF(corner, synthesisSlotSize));
    m_dealingController.state().setSynthesisCount(int(chosen.size()));
    animate(Motion::easeOut(0.3), [&] { m_dealingController.state().setSynthesisSlots(slots); });
    notify(QStringLiteral("Making sense of %1 cards…").arg(chosen.size()), std::nullopt, 180);
    QRectF shown = bounds;
    for (const QRectF& slot : std::as_const(slots))
        shown = shown.united(slot);
    // Frames the chosen cards together with the new slots, with a 60-unit margin.
    navigator().fit(shown.adjusted(-60, -60, 60, 60), true, 1.0);

    const QPointF gatherAt = centres / double(chosen.size());
    // If the answer or an error already ended the synthesis, the gathering never starts.
    runAfter(deckWasOpen ? 0.45 : 0.15, [this, gatherAt, chosenIDs] {
        if (!m_dealingController.state().synthesizing())
            return;
        m_dealingController.state().setGatherCenter(gatherAt);
        animate(Motion::spring(0.55, 0.78), [&] { m_dealingController.state().setGathering(chosenIDs); });
    });

    // The worker reads the snapshot. The landing it returns finishes or reports the result, then
    // clears synthesizing and the slots in every case.
    runOffThread([dealer, snapshot, chosenIDs, web]() -> std::function<void(ProjectSession&)> {
        Expected<QList<GeneratedCard>, AIError> answer
            = dealer.synthesize(snapshot, chosenIDs, synthesisAsked, web);
        return [chosenIDs, answer](ProjectSession& session) {
            if (answer) {
                session.finishSynthesis(*answer, chosenIDs);
            } else {
                const AIError error = answer.error();
                session.m_dealingController.state().setSynthesisError(error);
                session.reactToError(error, false);
                session.animate(Motion::spring(0.45, 0.8), [&] {
                    session.m_dealingController.state().setGathering({});
                    session.m_dealingController.state().setSynthesisSlots({});
                });
                // A cancelled synthesis ends silently.
                if (error.kind() != AIError::Kind::Cancelled)
                    session.notify(QStringLiteral("Couldn't make sense of these — ")
                        + error.headline().toLower() + u'.');
            }
            session.m_dealingController.state().setSynthesizing(false);
            session.m_dealingController.state().setSynthesisSlots({});
        };
    });
}

void ProjectSession::finishSynthesis(const QList<GeneratedCard>& generated, const QList<QUuid>& sources)
{
    // Only source cards still in the deck count; the rest were deleted while the model worked.
    QList<Card> found;
    for (const QUuid& id : sources) {
        if (const Card* card = m_project.cards.find(id))
            found.append(*card);
    }
    animate(Motion::easeOut(0.2), [&] { m_dealingController.state().setSynthesisSlots({}); });
    // Nothing is placed if the session was discarded, the model gave no cards, or no source card
    // remains; the gathered cards are released either way.
    if (m_discarded || generated.isEmpty() || found.isEmpty()) {
        m_dealingController.state().setGathering({});
        return;
    }
    const QDateTime now = m_clock.now();
    const QString dealerName = profile().name;
    QList<QSizeF> sizes;
    double tallest = 0;
    // A first pass measures throwaway cards only to learn their heights for placement.
    for (const GeneratedCard& g : generated) {
        Card measured = DealtCard::make(g, QUuid(), CardOrigin::Synthesis, now, dealerName);
        measured.branch = -1;
        edits().measureEdited(measured, false);
        sizes.append(QSizeF(CardGeometry::width, measured.height));
        tallest = std::max(tallest, measured.height);
    }
    QRectF bounds;
    for (const Card& card : std::as_const(found))
        bounds = bounds.isNull() ? card.frame() : bounds.united(card.frame());
    // Half the expected group height, using 236 when nothing was measured and doubled from five
    // cards up. For example, tallest 200 gives 100 for three cards and 200 for six.
    const double half = (tallest > 0 ? tallest : 236) * (generated.size() >= 5 ? 2 : 1) * 0.5;
    const QList<QPointF> corners = CardLayout::placeGroup(sizes,
        QPointF(bounds.center().x(), bounds.top() - synthesisLift - half), m_project,
        m_dealingController.pendingRects(), int(std::min<qsizetype>(generated.size(), synthesisAsked)));

    Project after = m_project;
    QList<QUuid> placed;
    QRectF shown = bounds;
    // When placeGroup returns fewer corners than cards, QList::value gives the later cards (0, 0).
    for (qsizetype i = 0; i < generated.size(); ++i) {
        Card card
            = DealtCard::make(generated[i], QUuid::createUuid(), CardOrigin::Synthesis, now, dealerName);
        card.serial = after.allocateSerial();
        card.branch = -1;
        card.depth = 1;
        edits().measureEdited(card, false);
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
    // All new cards and their links go in as one undoable step.
    changeTo(std::move(after), QStringLiteral("Make Sense"));

    // The gather centre is read before the gathering is cleared; the cards enter from there.
    const QPointF from = m_dealingController.state().gatherCenter();
    animate(Motion::spring(0.45, 0.8), [&] { m_dealingController.state().setGathering({}); });
    QHash<QUuid, CardEntrance> fresh = m_dealingController.state().fresh();
    for (qsizetype i = 0; i < placed.size(); ++i)
        fresh.insert(placed[i],
            CardEntrance { from, 0.3 + 0.12 * double(i), false, false, int(i), int(placed.size()) });
    m_dealingController.state().setFresh(std::move(fresh));
    clearFreshLater(placed);
    m_view.setSelection({});
    m_view.setFocusID(std::nullopt);
    navigator().fit(shown.adjusted(-40, -40, 40, 40), true, 1.0);
    // For example, "4 cards from 3 of yours".
    notify(QStringLiteral("%1 cards from %2 of yours").arg(placed.size()).arg(found.size()));
}

} // namespace qh

#include "BigDeck.h"
#include "Dealing/ResponseParser.h"
#include "Session/PreparedDeck.h"
#include "Session/PreviewFeed.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "support/ManualClock.h"
#include "support/MockProvider.h"
#include "support/OnDemandRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <memory>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

using bench::bigDeck;

// No library; the offline model answers when the benchmark runs the work.
class LandingHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return provider; }
    TaskRunner& taskRunner() const override { return runner; }

    std::shared_ptr<const AIProvider> provider = std::make_shared<MockProvider>(
        0, [](std::chrono::nanoseconds, const CancellationToken&) { return true; });
    mutable OnDemandRunner runner;
};

// Cards whose stored value is no longer the one shared with `before`.
int copiedCards(const Project& before, const Project& after)
{
    int copied = 0;
    for (auto it = before.cards.begin(); it != before.cards.end(); ++it) {
        if (after.cards.find(it.key()) != &*it)
            ++copied;
    }
    return copied;
}

// A settled deck of `count` cards: measured and placed by hand, so neither measuring nor
// the tidy touches it while an answer lands.
Project measuredDeck(int count)
{
    Project deck = bigDeck(count);
    for (const QUuid& id : deck.cards.keys()) {
        deck.cards.update(id, [](Card& card) {
            card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
            card.metrics = Card::currentMetrics;
            card.userPositioned = card.origin != CardOrigin::Root;
        });
    }
    return deck;
}

// The least time of `rounds` landings in `session`, each started by `start` and timed
// from the answer reaching the GUI thread until it is placed.
template<class Start>
double leastLanding(ProjectSession& session, LandingHost& host, Start start, int rounds)
{
    double least = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        start(session);
        host.runner.runAll();
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        least = std::min(least, timer.nsecsElapsed() / 1e9);
        host.runner.runAll();
        QCoreApplication::processEvents();
    }
    return least;
}

// The time of `rounds` rounds of copying a card table of the deck's cards, a shared
// pointer for each as the deck keeps them, and inserting `newCards` cards: each insertion
// into the shared copy copies the whole table. This is what copying the deck and
// inserting the cards cost before a deck's cards were shared in buckets.
double wholeTableCopy(const Project& deck, int newCards, int rounds)
{
    QHash<QUuid, std::shared_ptr<const Card>> table;
    table.reserve(deck.cards.size());
    for (const Card& card : deck.cards)
        table.insert(card.id, std::make_shared<const Card>(card));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        QHash<QUuid, std::shared_ptr<const Card>> copy = table;
        for (int c = 0; c < newCards; ++c) {
            Card card;
            card.id = QUuid::createUuid();
            copy.insert(card.id, std::make_shared<const Card>(card));
        }
        benchmark::DoNotOptimize(copy);
    }
    return timer.nsecsElapsed() / 1e9 / rounds;
}

// Landing the answer of a deal in a 10,000-card deck, from the moment it reaches the GUI
// thread until it is placed (the model's work is not timed). Reported with the cards
// copied besides the new ones: 0 for a hand, 1 (the parent whose door was walked) for an
// explored card. Target: `ratio` <= 10, over the floor it was set on: copying the deck's
// card table whole and inserting the new cards, measured in the same run on a table as
// the deck kept its cards then (wholeTableCopy). Copying the deck itself now shares its
// buckets, a few microseconds at any size: `shared_copy_ratio` is the landing over that.
// How the landing grows with the deck shows in `small_deck_ratio`: the least of the
// landings on 10,000 cards against the least of as many on a deck of 12, same run.
template<class Start>
void landOn(benchmark::State& state, Start start, int newCards)
{
    LandingHost host;
    ManualClock clock;
    ProjectSession session(measuredDeck(10'000), host, clock);
    QCoreApplication::processEvents();

    QElapsedTimer floorTimer;
    floorTimer.start();
    constexpr int floorRounds = 50;
    for (int i = 0; i < floorRounds; ++i) {
        Project copy = session.project();
        for (int c = 0; c < newCards; ++c) {
            Card card;
            card.id = QUuid::createUuid();
            copy.cards.insert(card.id, card);
        }
        benchmark::DoNotOptimize(copy);
    }
    const double sharedCopySeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;
    const double floorSeconds = wholeTableCopy(session.project(), newCards, floorRounds);

    double landed = 0;
    int copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        start(session);
        host.runner.runAll();
        const Project before = session.project();
        QElapsedTimer timer;
        state.ResumeTiming();
        timer.start();
        QCoreApplication::processEvents();
        landed += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        copied = copiedCards(before, session.project());
        host.runner.runAll(); // follow-up work (doors, bridges) out of the timing
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double seconds = landed / double(state.iterations());
    state.counters["land_ms"] = seconds * 1e3;
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["shared_copy_floor_ms"] = sharedCopySeconds * 1e3;
    state.counters["copied_cards"] = copied;
    state.counters["ratio"] = seconds / floorSeconds;
    state.counters["shared_copy_ratio"] = seconds / sharedCopySeconds;

    const int rounds = int(state.iterations());
    const double large = leastLanding(session, host, start, rounds);
    ProjectSession small(measuredDeck(12), host, clock);
    QCoreApplication::processEvents();
    const double smallLeast = leastLanding(small, host, start, rounds);
    state.counters["least_land_ms_12"] = smallLeast * 1e3;
    state.counters["least_land_ms_10000"] = large * 1e3;
    state.counters["small_deck_ratio"] = large / smallLeast;
}

void BM_LandAHandInTenThousandCards(benchmark::State& state)
{
    landOn(
        state, [](ProjectSession& session) { session.dealOpening(); }, 3);
}
BENCHMARK(BM_LandAHandInTenThousandCards)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LandAnExploredCardInTenThousandCards(benchmark::State& state)
{
    landOn(
        state,
        [](ProjectSession& session) {
            // A door not walked yet, on the newest card.
            const QList<Card> cards = session.project().sortedCards();
            for (auto it = cards.crbegin(); it != cards.crend(); ++it) {
                for (const Door& door : it->doors) {
                    if (!door.isExplored()) {
                        session.choose(door.id, it->id, false, false);
                        return;
                    }
                }
            }
        },
        1);
}
BENCHMARK(BM_LandAnExploredCardInTenThousandCards)->Iterations(20)->Unit(benchmark::kMillisecond);

// An opening-deal reply of about 4,000 tokens (12,000 bytes): three cards with long
// bodies and four doors each.
QString longOpeningReply()
{
    QJsonArray cards;
    for (int i = 0; i < 3; ++i) {
        QString body;
        while (body.size() < 3700)
            body += QStringLiteral(
                "Neighbours who share a \"weekly\" dinner learn each other's names;\n- the host "
                "keeps two seats open and the building fills them. ");
        QJsonArray doors;
        for (int d = 0; d < 4; ++d)
            doors.append(QJsonObject {
                { "label", QStringLiteral("What happens when guest %1 brings a friend?").arg(d) },
                { "op", "example" } });
        cards.append(
            QJsonObject { { "type", "idea" }, { "title", QStringLiteral("Keep two seats open %1").arg(i) },
                { "body", body }, { "kicker", QJsonValue() }, { "source", QJsonValue() }, { "doors", doors },
                { "ends", false }, { "sources", QJsonArray() } });
    }
    const QJsonObject reply { { "deckTitle", "Neighbours at the table" }, { "cards", cards } };
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// A deal's reply streamed in 8-character pieces with the previews on: each piece is read
// by the feed (the worker's part) and the posting it makes is run at once (the GUI
// thread's part: the slots take the cards drawn so far), an upper bound, since a running
// program folds postings that wait. Floor, in the same run: one full reading of the
// finished reply. Target: ratio (both parts against the floor) <= 10; the GUI thread's
// time per piece and its share of the whole are reported.
void BM_DealStreamedWithPreviewsInEightCharacterPieces(benchmark::State& state)
{
    const QString reply = longOpeningReply();
    constexpr int floorRounds = 200;
    QElapsedTimer floorTimer;
    floorTimer.start();
    for (int i = 0; i < floorRounds; ++i) {
        auto cards = ResponseParser::partialCards(reply);
        benchmark::DoNotOptimize(cards);
    }
    const double floorSeconds = floorTimer.nsecsElapsed() / 1e9 / floorRounds;

    LandingHost host;
    ManualClock clock;
    double worker = 0;
    double gui = 0;
    qint64 pieces = 0;
    for (auto _ : state) {
        ProjectSession session(bigDeck(1), host, clock);
        session.dealOpening();
        QList<QUuid> slotIDs;
        for (const PendingSlot& slot : session.dealing().pending())
            slotIDs.append(slot.id);
        if (slotIDs.size() != 3)
            state.SkipWithError("the deal made no three slots");
        QCoreApplication::processEvents();
        const std::shared_ptr<PreviewFeed> feed = PreviewFeed::make(session, slotIDs);

        double round = 0;
        QElapsedTimer timer;
        for (qsizetype end = 8;; end += 8) {
            timer.start();
            feed->read(reply.left(std::min(end, reply.size())));
            const double read = timer.nsecsElapsed() / 1e9;
            // Only the queued postings run: polling the desktop for events is not the
            // previews' work.
            timer.start();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            const double shown = timer.nsecsElapsed() / 1e9;
            worker += read;
            gui += shown;
            round += read + shown;
            ++pieces;
            if (end >= reply.size())
                break;
        }
        const QList<PendingSlot>& shown = session.dealing().pending();
        if (std::none_of(
                shown.begin(), shown.end(), [](const PendingSlot& slot) { return slot.preview.has_value(); }))
            state.SkipWithError("no slot showed its card");
        state.SetIterationTime(round);
    }
    const double rounds = double(state.iterations());
    state.counters["floor_us"] = floorSeconds * 1e6;
    state.counters["ratio"] = (worker + gui) / rounds / floorSeconds;
    state.counters["gui_us_per_piece"] = gui / double(pieces) * 1e6;
    state.counters["worker_us_per_piece"] = worker / double(pieces) * 1e6;
    state.counters["gui_share"] = gui / (worker + gui);
}
BENCHMARK(BM_DealStreamedWithPreviewsInEightCharacterPieces)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

/*
 * Benchmarks a ProjectStore on a SQLite file in a temporary folder, each measure set against a
 * bare floor timed in the same run: saving one changed card, loading a deck, searching across
 * projects, and importing a deck file with fresh identities, plus an unfloored project list.
 * libraryDeck deals decks with random ids from a seeded Dice and skewedSentence words. Each
 * measured loop records its timings, the floor then runs as many times, on a second connection
 * where it queries the file, and the ratio counter divides the two medians.
 */
#include "Context/CardRevision.h"
#include "Context/PolicyRevision.h"
#include "Dice.h"
#include "Store/Exchange.h"
#include "Store/ProjectStore.h"
#include "Store/SearchTerms.h"
#include "Support/Json.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qh {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template<class F>
double timed(F&& work)
{
    const auto start = Clock::now();
    work();
    return secondsSince(start);
}

// Takes a copy so sorting leaves the caller's vector alone; with an even count it takes the upper
// middle, so {1, 2, 3, 4} gives 3, and an empty vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

using bench::Dice;

// Words of uneven frequency, as in real writing: low numbers come up far more often.
QString skewedSentence(Dice& dice, int words)
{
    // Thirty common words followed by 3,000 rare ones, 3,030 in all, built once.
    static const QStringList vocabulary = [] {
        QStringList list
            = QStringLiteral("price team seat budget growth buyer risk trial churn renewal discount "
                             "annual usage value onboarding contract finance support feature roadmap "
                             "market rival margin customer signal pilot invoice tier plan adoption")
                  .split(QLatin1Char(' '));
        for (int i = 0; i < 3000; ++i)
            list << QStringLiteral("term%1").arg(i);
        return list;
    }();
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        // The inner roll sets the bound of the outer one, so index 0 can come up under every bound
        // while the last index needs the largest; with rolls below their bounds, low ranks, the
        // common words, dominate.
        const quint32 rank = dice.roll(dice.roll(vocabulary.size()) + 1);
        text += vocabulary[rank];
    }
    return text;
}

Project libraryDeck(Dice& dice, int cardCount, const QString& name)
{
    // Each deck starts at its own rolled moment, so decks made in a row differ in their times.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'765'640'000 + dice.roll(1'000'000), Qt::UTC);
    Project project = Project::create(QUuid::createUuid(), name, start);
    QList<QUuid> ids;
    for (int serial = 0; serial < cardCount; ++serial) {
        Card card;
        card.id = QUuid::createUuid();
        card.serial = serial;
        card.origin = serial == 0 ? CardOrigin::Root : CardOrigin::Ai;
        card.title = skewedSentence(dice, 4 + int(dice.roll(6)));
        card.body = skewedSentence(dice, 40 + int(dice.roll(60)));
        if (serial > 0) {
            // ids keeps insertion order, so, with a roll below its bound, the parent is a card
            // dealt before this one; depth stays 1 whatever the parent's.
            card.parentID = ids[dice.roll(serial)];
            card.depth = 1;
            card.branch = dice.roll(6);
        } else {
            card.branch = -1;
        }
        for (int d = 0; d < 3; ++d)
            card.doors.append(
                Door { QUuid::createUuid(), skewedSentence(dice, 8), std::nullopt, false, std::nullopt });
        card.kept = dice.roll(10) == 0;
        card.x = serial * 340.0;
        card.y = dice.roll(4000);
        card.createdAt = start.addSecs(serial);
        ids.append(card.id);
        project.cards.insert(card.id, card);
    }
    project.nextSerial = cardCount;
    return project;
}

struct Library {
    // Declared before store, so the folder exists when the constructor opens the file in it and,
    // destroyed in reverse order, outlives the store.
    QTemporaryDir folder;
    std::unique_ptr<ProjectStore> store;

    Library()
    {
        auto opened = ProjectStore::open(folder.filePath(QStringLiteral("Library.sqlite")));
        if (!opened)
            qFatal("%s", qPrintable(opened.error().description()));
        store = std::move(*opened);
    }
    QString path() const { return folder.filePath(QStringLiteral("Library.sqlite")); }
    // A second, plain connection to the same file, used by the floors.
    SQLiteDB connection() const { return SQLiteDB::open(path()).value(); }
};

// Saving a 10,000-card deck in which one card changed, against one transaction that
// updates one card row of the same library with its full-text triggers. Target ratio <= 3.
void BM_SaveOneChangedCard(benchmark::State& state)
{
    Library library;
    Dice dice { 7 };
    Project deck = libraryDeck(dice, 10'000, QStringLiteral("Big deck"));
    if (!library.store->save(deck))
        qFatal("setup save failed");
    const QList<QUuid> ids = deck.cards.keys();
    std::vector<double> saves;
    int round = 0;
    for (auto _ : state) {
        // Rotates through the cards and puts the round in the title, so each save carries a title
        // differing from what the file already holds.
        deck.cards.update(ids[round % ids.size()],
            [&](Card& card) { card.title = QStringLiteral("Changed %1").arg(round); });
        ++round;
        const double seconds = timed([&] { benchmark::DoNotOptimize(library.store->save(deck)); });
        saves.push_back(seconds);
        state.SetIterationTime(seconds);
    }

    SQLiteDB db = library.connection();
    // The floor runs after the saves and as many times: one UPDATE of one row in an explicit
    // transaction, where BEGIN IMMEDIATE takes the write lock before the statement runs.
    auto update = db.prepare("UPDATE cards SET title = ?, payload = ? WHERE id = ?");
    // Every floor writes the same payload, that of the first card, under a changing id and title.
    const QByteArray payload = *Json::encode(*deck.cards.find(ids[0]));
    std::vector<double> floors;
    for (size_t i = 0; i < saves.size(); ++i) {
        floors.push_back(timed([&] {
            (void)db.exec("BEGIN IMMEDIATE;");
            (void)update->bind({ QStringLiteral("Floor %1").arg(i), payload, idText(ids[i % ids.size()]) })
                .run();
            (void)db.exec("COMMIT;");
        }));
    }
    state.counters["floor_ms"] = median(floors) * 1000;
    // Medians of two lists, each as long as the 60 iterations, so a few slow saves or floors do
    // not set the ratio.
    state.counters["ratio"] = median(saves) / median(floors);
}
BENCHMARK(BM_SaveOneChangedCard)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// Loading a 10,000-card deck, against a bare SELECT of the same payloads with
// QJsonDocument::fromJson of each. Target ratio <= 2.
void BM_LoadDeck(benchmark::State& state)
{
    Library library;
    Dice dice { 7 };
    const Project deck = libraryDeck(dice, 10'000, QStringLiteral("Big deck"));
    if (!library.store->save(deck))
        qFatal("setup save failed");
    std::vector<double> loads;
    for (auto _ : state) {
        const double seconds = timed([&] { benchmark::DoNotOptimize(library.store->load(deck.id)); });
        loads.push_back(seconds);
        state.SetIterationTime(seconds);
    }

    SQLiteDB db = library.connection();
    std::vector<double> floors;
    for (size_t i = 0; i < loads.size(); ++i) {
        floors.push_back(timed([&] {
            // Prepared inside the timed span, so the floor pays for preparing as well as stepping
            // and parsing each payload.
            auto rows = db.prepare("SELECT id, payload FROM cards WHERE project_id = ?");
            rows->bind({ idText(deck.id) });
            while (rows->step() == SQLiteDB::Statement::Row)
                benchmark::DoNotOptimize(QJsonDocument::fromJson(*rows->blob(1)));
        }));
    }
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(loads) / median(floors);
}
BENCHMARK(BM_LoadDeck)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// Searching 100,000 cards in 200 projects, against a bare FTS5 MATCH of the same terms.
// Target ratio <= 2 at the median over the queries.
void BM_SearchAcrossProjects(benchmark::State& state)
{
    Library library;
    Dice dice { 7 };
    // 200 decks of 500 cards make the 100,000 searched; the dice keeps rolling through them, so
    // every deck differs.
    for (int p = 0; p < 200; ++p) {
        if (!library.store->save(libraryDeck(dice, 500, QStringLiteral("Deck %1").arg(p))))
            qFatal("setup save failed");
    }
    QStringList queries;
    // One or two skewed words each, so queries lean on the common words.
    for (int i = 0; i < 40; ++i)
        queries << skewedSentence(dice, 1 + int(dice.roll(2)));

    std::vector<double> searches;
    qsizetype hits = 0;
    for (auto _ : state) {
        for (const QString& query : queries) {
            const double seconds = timed([&] { hits += library.store->search(query, 40).size(); });
            searches.push_back(seconds);
        }
        // searches grows across iterations, so each iteration's time is the median of every query
        // timed so far.
        state.SetIterationTime(median(searches));
    }

    SQLiteDB db = library.connection();
    std::vector<double> floors;
    // Runs the same queries for as many rounds as the searches had, turning each into the store's
    // MATCH expression outside the timed span.
    for (int round = 0; round < int(state.iterations()); ++round) {
        for (const QString& query : queries) {
            const QString match = SearchTerms::matchExpression(query);
            floors.push_back(timed([&] {
                auto rows = db.prepare("SELECT card_id FROM cards_memory_fts WHERE cards_memory_fts MATCH ?");
                rows->bind({ match });
                while (rows->step() == SQLiteDB::Statement::Row)
                    benchmark::DoNotOptimize(rows->text(0));
            }));
        }
    }
    state.counters["hits_per_query"] = double(hits) / double(searches.size());
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(searches) / median(floors);
}
BENCHMARK(BM_SearchAcrossProjects)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The project list of a library of 1,000 projects.
void BM_Summaries(benchmark::State& state)
{
    Library library;
    Dice dice { 7 };
    for (int p = 0; p < 1000; ++p) {
        Project deck = libraryDeck(dice, 5, QStringLiteral("Deck %1").arg(p));
        // Starts the optional landings list empty, then adds two memos of 200 words, so each
        // project carries long memos besides its five cards.
        deck.landings = QList<Landing> {};
        for (int l = 0; l < 2; ++l)
            deck.landings->append(Landing { QUuid::createUuid(), QStringLiteral("Memo"),
                QStringLiteral("memo"), skewedSentence(dice, 200), {}, deck.createdAt, std::nullopt });
        if (!library.store->save(deck))
            qFatal("setup save failed");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(library.store->summaries());
}
BENCHMARK(BM_Summaries)->Unit(benchmark::kMillisecond);

// A deck as the thinking leaves it: every answer carries the receipt of the step that
// made it, naming its parent card with that card's revision and the policy it ran
// under, and a few cards bind the rest as ground rules and decisions.
Project deckWithReceipts(Dice& dice, int cardCount)
{
    Project deck = libraryDeck(dice, cardCount, QStringLiteral("Receipts"));
    const QList<QUuid> ids = deck.cards.keys();
    for (const QUuid& id : ids) {
        // A roll of 0 against 50 marks the card; a second roll makes it a ground rule or a
        // decision, never both.
        if (dice.roll(50) == 0)
            deck.cards.update(id, [&](Card& card) {
                card.groundRule = dice.roll(2) == 0;
                card.decided = !card.groundRule;
            });
    }
    // A copy frozen after the marks: the index and every revision read from it, so receipts
    // written into deck never feed into other cards' revisions.
    const Project plain = deck;
    const DeckIndex index(plain);
    for (const QUuid& id : ids) {
        const Card& card = *plain.cards.find(id);
        if (!card.parentID)
            continue;
        ContextReceipt receipt;
        receipt.operation = ContextOperation::Explore;
        receipt.inputCardIDs = { *card.parentID };
        // Pairs the parent with its revision as read from the copy.
        receipt.dependencies = { { *card.parentID, CardRevision::of(*plain.cards.find(*card.parentID)) } };
        receipt.promptVersion = QStringLiteral("cards-context-v2");
        receipt.policyRevision
            = PolicyRevision::of(index, receipt.inputCardIDs, receipt.operation, std::nullopt);
        receipt.createdAt = card.createdAt;
        deck.cards.update(id, [&](Card& changed) { changed.contextReceipt = receipt; });
    }
    return deck;
}

// Importing a 10,000-card deck file with fresh identities, against reading the same file
// as it is. Target ratio <= 3.
void BM_ImportWithFreshIdentities(benchmark::State& state)
{
    Dice dice { 7 };
    // Encoded once outside the loop; only decoding is timed.
    const QByteArray file = *Exchange::encode(deckWithReceipts(dice, 10'000));
    std::vector<double> imports;
    for (auto _ : state) {
        // true asks decode for fresh identities; the floor below passes false to read the file as
        // it is, as many times as imports ran.
        const double seconds = timed([&] { benchmark::DoNotOptimize(Exchange::decode(file, true)); });
        imports.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::vector<double> floors;
    for (size_t i = 0; i < imports.size(); ++i)
        floors.push_back(timed([&] { benchmark::DoNotOptimize(Exchange::decode(file, false)); }));
    state.counters["floor_ms"] = median(floors) * 1000;
    state.counters["ratio"] = median(imports) / median(floors);
}
BENCHMARK(BM_ImportWithFreshIdentities)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

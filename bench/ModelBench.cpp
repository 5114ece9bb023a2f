/*
 * Benchmarks reading, writing and copying a typed Project dealt from a seeded Dice. filledDeck
 * builds the deck from idFor ids and capitalisedSentence text, and deckBytes encodes a 10,000-card
 * deck once for the decode and encode benchmarks to share. Decoding is timed by hand against a
 * bare QJsonDocument parse of the same bytes and reported as the ratio counter; copying is
 * measured at 1,000 and 10,000 cards.
 */
#include "Dice.h"
#include "Model/Project.h"
#include "Support/Json.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace qh {
namespace {

using bench::Dice;

QString capitalisedSentence(Dice& dice, int words)
{
    // Built once on first call and shared by every later call; each word is picked by rolling
    // against the list's size.
    static const QStringList vocabulary = QStringLiteral(
        "price team seat budget growth buyer risk trial churn renewal discount annual monthly usage "
        "value onboarding contract finance support feature roadmap market rival margin customer "
        "signal pilot invoice tier plan adoption retention expansion forecast decision evidence")
                                              .split(QLatin1Char(' '));
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += vocabulary[dice.roll(vocabulary.size())];
    }
    // Only the first letter is raised, so "price team seat" becomes "Price team seat".
    text[0] = text[0].toUpper();
    return text;
}

QUuid idFor(quint32 n)
{
    // Only the first field varies, so the same n always gives the same id; a card can name its
    // parent by serial alone, and callers keep ranges apart: cards use their serials, the project
    // 0xFFFFFF, doors 0x1000000 and up.
    return QUuid(n, 0x4a2b, 0x4c3d, 0x8e, 0x4f, 0x50, 0x61, 0x72, 0x83, 0x94, 0xa5);
}

BuildRun buildRunFor(Dice& dice, const QDateTime& at)
{
    BuildRun run = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/home/ada/site"),
        capitalisedSentence(dice, 14), BuildRun::Status::Done, at, std::nullopt, std::nullopt,
        BuildAccess::Edit);
    run.endedAt = at.addSecs(240);
    run.before = QStringLiteral("4f1c2a9e0b7d");
    run.after = QStringLiteral("9e0b7d4f1c2a");
    for (int i = 0; i < 40; ++i) {
        BuildStep step;
        step.id = QStringLiteral("step-%1").arg(i);
        // Steps 0, 3, 6 and so on up to 39 are commands and the rest edits: 14 commands and 26
        // edits among the 40.
        step.kind = i % 3 == 0 ? BuildStep::Kind::Command : BuildStep::Kind::Edit;
        step.title = capitalisedSentence(dice, 6);
        step.detail = capitalisedSentence(dice, 20);
        step.at = at.addSecs(i * 5);
        run.steps.append(step);
    }
    run.notes = { capitalisedSentence(dice, 12) };
    return run;
}

// A deck grown like a real one: a root, branches of dealt cards with doors, some kept,
// some cited, and a few build cards.
Project filledDeck(int cardCount)
{
    // A fixed seed makes every call with the same count deal the same deck, so runs compare like
    // with like.
    Dice dice { 11 };
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'765'640'000, Qt::UTC);
    Project project = Project::create(idFor(0xFFFFFF), QStringLiteral("Pricing for teams"), start);
    for (int serial = 0; serial < cardCount; ++serial) {
        Card card;
        card.id = idFor(serial);
        card.serial = serial;
        card.origin = serial == 0 ? CardOrigin::Root : CardOrigin::Ai;
        card.kind = allCardKinds[dice.roll(allCardKinds.size())];
        card.title = capitalisedSentence(dice, 4 + dice.roll(6));
        card.body = capitalisedSentence(dice, 40 + dice.roll(60));
        if (serial > 0) {
            // The roll's bound is serial, so, with a roll below its bound, the parent is a card
            // dealt earlier in this loop.
            card.parentID = idFor(dice.roll(serial));
            card.branch = dice.roll(6);
            card.depth = 1 + dice.roll(12);
        } else {
            card.branch = -1;
        }
        for (int d = 0; d < 3; ++d) {
            Door door;
            // Three door ids per card: serial 5 takes 0x100000F, 0x1000010 and 0x1000011, clear of
            // the card ids dealt here.
            door.id = idFor(0x1000000 + serial * 3 + d);
            door.label = capitalisedSentence(dice, 8) + QLatin1Char('?');
            door.byUser = false;
            card.doors.append(door);
        }
        card.x = dice.roll(40000) - 20000.0;
        card.y = dice.roll(40000) - 20000.0;
        card.height = 180 + dice.roll(120);
        card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
        card.metrics = Card::currentMetrics;
        card.createdAt = start.addSecs(serial * 30);
        card.kept = dice.roll(4) == 0;
        if (card.kept)
            card.keptAt = card.createdAt.addSecs(600);
        if (dice.roll(5) == 0) {
            WebSource cite;
            cite.url = QStringLiteral("https://example.com/%1").arg(serial);
            cite.title = capitalisedSentence(dice, 5);
            cite.domain = QStringLiteral("example.com");
            cite.snippet = capitalisedSentence(dice, 20);
            cite.claim = capitalisedSentence(dice, 8);
            card.webSources = QList { cite };
        }
        // Serials ending in 999 become build cards: a 10,000-card deck holds ten, at 999, 1999 and
        // so on up to 9999.
        if (serial % 1000 == 999) {
            card.origin = CardOrigin::Build;
            card.build = buildRunFor(dice, card.createdAt);
        }
        project.cards.insert(card.id, card);
    }
    project.nextSerial = cardCount;
    return project;
}

const QByteArray& deckBytes()
{
    // Encoded on first use and kept for the process, so decode and encode work on the same bytes
    // and the encoding cost stays out of their loops.
    static const QByteArray bytes = *Json::encode(filledDeck(10'000));
    return bytes;
}

double secondsPerBareParse(const QByteArray& bytes)
{
    constexpr int rounds = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Floor: QJsonDocument::fromJson of the same bytes, with no typed reading at all.
// Target: reading the whole typed deck costs at most twice that (ratio <= 2).
void BM_DecodeProject10k(benchmark::State& state)
{
    const QByteArray& bytes = deckBytes();
    const double floor = secondsPerBareParse(bytes);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto project = Json::decode<Project>(bytes);
        benchmark::DoNotOptimize(project);
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        // Manual time makes the reported time the decode alone; the floor parse above stays out of
        // it.
        state.SetIterationTime(seconds);
    }
    // Mean decode time over the floor: 60 ms per decode against a 30 ms parse gives 2, the
    // target's limit.
    state.counters["ratio"] = total / double(state.iterations()) / floor;
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodeProject10k)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EncodeProject10k(benchmark::State& state)
{
    const Project project = *Json::decode<Project>(deckBytes());
    for (auto _ : state) {
        auto bytes = Json::encode(project);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeProject10k)->Unit(benchmark::kMillisecond);

// Every edit copies the deck and changes one card; undo keeps the copies.
void BM_CopyProjectAndChangeOneCard(benchmark::State& state)
{
    const Project project = filledDeck(int(state.range(0)));
    // The middle card: for 10,000 cards, the one with serial 5000.
    const QUuid target = idFor(quint32(state.range(0) / 2));
    for (auto _ : state) {
        // The copy is made inside the loop, so each iteration pays for copying the whole deck
        // before its single change.
        Project copy = project;
        copy.cards.update(target, [](Card& card) { card.notes = QStringLiteral("edited"); });
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyProjectAndChangeOneCard)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qh

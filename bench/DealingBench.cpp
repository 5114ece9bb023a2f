/*
 * Times reading a streamed opening-deal reply of three long cards with PartialReplyReader, and
 * times splitting 10,000 card bodies of four shapes with splitForCard. The streaming case first
 * measures a floor, the mean of 200 full readings of the finished reply by
 * ResponseParser::partialCards. It then feeds the reader ever longer prefixes of that reply and
 * reports the streamed time against the floor. Time is measured manually with steady_clock, so
 * only the reading loop counts.
 */
#include "Support/CardTextSplit.h"
#include "Dealing/PartialJson.h"
#include "Dealing/PartialReplyReader.h"
#include "Dealing/ResponseParser.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace {

// An opening-deal reply of about 4,000 tokens (12,000 bytes): three cards with long
// bodies and four doors each.
QString openingDealReply()
{
    QJsonArray cards;
    for (int i = 0; i < 3; ++i) {
        QString body;
        // The repeated sentence holds quotes and a newline, which JSON escapes, so each body takes
        // more bytes in the reply than its 3,700-plus characters.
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

double secondsPerFullReading(const QString& reply)
{
    // Averaging 200 readings steadies the floor the ratio divides by.
    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        auto cards = qh::ResponseParser::partialCards(reply);
        benchmark::DoNotOptimize(cards);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Floor: one full reading of the finished reply. Target: following the whole stream in
// 8-character pieces costs at most 10 times that (ratio <= 10), so nothing is rescanned.
void BM_PartialReplyStreamedInEightCharacterPieces(benchmark::State& state)
{
    const QString reply = openingDealReply();
    const double floor = secondsPerFullReading(reply);
    double streamed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qh::PartialReplyReader reader;
        // Every call passes the whole prefix so far, not just the new eight characters. A
        // 12,000-character reply takes 1,500 calls, and the last one is clipped to the full reply
        // before the loop stops.
        for (qsizetype end = 8;; end += 8) {
            reader.read(reply.left(std::min(end, reply.size())));
            auto cards = reader.cards();
            benchmark::DoNotOptimize(cards);
            if (end >= reply.size())
                break;
        }
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        streamed += seconds;
        // With UseManualTime this seconds figure, not the wall clock around the loop body, becomes
        // the reported iteration time.
        state.SetIterationTime(seconds);
    }
    // Mean streamed time per iteration over the floor. For example, 2 ms against 0.25 ms gives 8,
    // within the limit of 10.
    state.counters["ratio"] = streamed / double(state.iterations()) / floor;
    // Size in UTF-8 bytes, which can exceed the QString length.
    state.counters["bytes"] = double(reply.toUtf8().size());
}
BENCHMARK(BM_PartialReplyStreamedInEightCharacterPieces)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reported, no target: splitting 10,000 card bodies of mixed shapes (prose, lists, code,
// short texts) as the card faces of a large deck do.
void BM_SplitForCardOverTenThousandBodies(benchmark::State& state)
{
    QList<QString> bodies;
    for (int i = 0; i < 10000; ++i) {
        QString body;
        // The index modulo 4 picks the shape, giving 2,500 bodies each of prose, lists, code and
        // short text.
        switch (i % 4) {
        case 0:
            for (int s = 0; s < 6; ++s)
                body += QStringLiteral("Sentence %1 of card %2 says a little more about the dinner plan. ")
                            .arg(s)
                            .arg(i);
            break;
        case 1:
            body = QStringLiteral("Here are the steps:\n");
            for (int s = 0; s < 8; ++s)
                body += QStringLiteral("- Step %1: invite two neighbours and keep the door open\n").arg(s);
            break;
        case 2:
            // The code body opens a fence and adds twenty lines with no closing fence.
            body = QStringLiteral("```\n");
            for (int s = 0; s < 20; ++s)
                body += QStringLiteral("let seat%1 = table.open(%1) // keep it free\n").arg(s);
            break;
        default:
            body = QStringLiteral("A short body of card %1.").arg(i);
        }
        bodies.append(body);
    }
    for (auto _ : state) {
        for (const QString& body : bodies) {
            // Every body is split with the same cardWords limit.
            auto split = qh::Text::splitForCard(body, qh::Text::cardWords);
            benchmark::DoNotOptimize(split);
        }
    }
    state.counters["bodies"] = double(bodies.size());
}
BENCHMARK(BM_SplitForCardOverTenThousandBodies)->Unit(benchmark::kMillisecond);

} // namespace

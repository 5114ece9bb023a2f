#include "Dealing/PartialJson.h"
#include "Dealing/PartialReplyReader.h"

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
    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        auto cards = qh::PartialJson::parse(reply);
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
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = streamed / double(state.iterations()) / floor;
    state.counters["bytes"] = double(reply.toUtf8().size());
}
BENCHMARK(BM_PartialReplyStreamedInEightCharacterPieces)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

#include "Sources/EchoFinder.h"
#include "Sources/SourceReader.h"

#include <benchmark/benchmark.h>

#include <QUuid>

#include <chrono>

namespace {

constexpr qsizetype twoMegabytes = 2 * 1024 * 1024;

// An ordinary page: paragraphs, links and a closed script, about 2 MB.
QString ordinaryPage()
{
    QString page
        = QStringLiteral("<html><head><title>Harbour</title><script>var x = 1;</script></head><body>");
    while (page.size() < twoMegabytes)
        page += QStringLiteral("<p>The harbour gates close <a href=\"/tides\">before the tide</a> turns, "
                               "and the pier lamps are lit at dusk.</p><div>Notes &amp; tables</div>\n");
    return page + QStringLiteral("</body></html>");
}

// The worst the lazy patterns meet: unclosed scripts and stray "<", about 2 MB.
QString hostilePage()
{
    QString page;
    while (page.size() < twoMegabytes)
        page += QStringLiteral("<script <style < a < <nav x <title <br <");
    return page;
}

double secondsFor(const QString& page)
{
    const auto start = std::chrono::steady_clock::now();
    auto text = qh::SourceReader::htmlToText(page);
    benchmark::DoNotOptimize(text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Floor: the ordinary 2 MB page. Target: 2 MB of unclosed elements and stray "<" costs at
// most twice as much (ratio <= 2), as the page steps scan each text once.
void BM_HtmlToTextOfUnclosedTagsAgainstAnOrdinaryPage(benchmark::State& state)
{
    const QString ordinary = ordinaryPage();
    const QString hostile = hostilePage();
    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        floor += secondsFor(ordinary);
        const double seconds = secondsFor(hostile);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_HtmlToTextOfUnclosedTagsAgainstAnOrdinaryPage)->UseManualTime()->Unit(benchmark::kMillisecond);

QList<qh::EchoFinder::Candidate> candidates(int count)
{
    const QStringList words { "harbour", "tide", "storm", "gate", "pier", "lamp", "boat", "anchor", "rope",
        "weather", "sailor", "chart", "lighthouse", "current", "dock", "crane", "cargo", "ferry" };
    QList<qh::EchoFinder::Candidate> result;
    for (int i = 0; i < count; ++i) {
        qh::Card card;
        card.id = QUuid::createUuid();
        card.title = words[i % words.size()] + QStringLiteral(" plan ") + QString::number(i);
        for (int w = 0; w < 40; ++w)
            card.body += words[(i * 7 + w * 3) % words.size()] + u' ';
        card.notes = QStringLiteral("Noted on day %1").arg(i);
        result.append({ QUuid::createUuid(), QStringLiteral("Deck %1").arg(i % 12), card });
    }
    return result;
}

double shortlistSeconds(const QList<qh::EchoFinder::Candidate>& pool, bool cold)
{
    if (cold)
        qh::EchoFinder::clearCorpusCache();
    const auto start = std::chrono::steady_clock::now();
    auto found = qh::EchoFinder::shortlist(QStringLiteral("harbour storm gates at the pier"), pool, 10, 0.06);
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Floor: a shortlist over 2,000 candidates that builds their corpus. Target: the same
// shortlist with the corpus cached costs at most a quarter of that (ratio <= 0.25).
void BM_EchoShortlistWarmCorpusAgainstCold(benchmark::State& state)
{
    const QList<qh::EchoFinder::Candidate> pool = candidates(2000);
    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        floor += shortlistSeconds(pool, true);
        const double seconds = shortlistSeconds(pool, false);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_EchoShortlistWarmCorpusAgainstCold)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

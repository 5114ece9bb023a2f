#include "../ThreadClock.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"
#include "Design/Theme/FontSpec.h"
#include "Design/Theme/InstalledFaces.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using qh::FontWeight;

constexpr int fontCount = 10000;

struct Request {
    qreal size;
    FontWeight weight;
    bool italic;
};

// The mix the interface asks for: sizes 8.5 to 16 in half steps, the weights from light
// to bold most often, a few italics.
std::vector<Request> requests()
{
    const FontWeight weights[] = { FontWeight::Regular, FontWeight::Medium, FontWeight::Semibold,
        FontWeight::Regular, FontWeight::Bold, FontWeight::Light, FontWeight::Medium, FontWeight::Heavy };
    std::vector<Request> list;
    list.reserve(fontCount);
    for (int i = 0; i < fontCount; ++i)
        list.push_back({ 8.5 + (i * 7 % 16) * 0.5, weights[i % 8], i % 11 == 0 });
    return list;
}

// The same font made by hand: the family and weight the resolution gives, set directly.
QFont direct(const QString& family, const Request& r, QFont::Weight weight)
{
    QFont font(family);
    font.setPixelSize(qRound(r.size));
    font.setWeight(weight);
    font.setItalic(r.italic);
    return font;
}

using qh::bench::threadSeconds;

template<class Make>
double secondsFor(const std::vector<Request>& list, Make make)
{
    const double start = threadSeconds();
    for (const Request& r : list) {
        QFont font = make(r);
        benchmark::DoNotOptimize(font);
    }
    return threadSeconds() - start;
}

template<class Make, class Direct>
void compare(benchmark::State& state, Make make, Direct made)
{
    const std::vector<Request> list = requests();
    secondsFor(list, make); // the first resolution of each font is not what views pay
    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        floor += secondsFor(list, made);
        const double seconds = secondsFor(list, make);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = measured / floor;
    state.counters["floorUs"] = floor / double(state.iterations()) * 1e6;
}

// Floor: 10,000 QFonts of Lato made directly at the same sizes, weights and slants.
// Target: the same fonts through Brand::text cost at most twice that (ratio <= 2).
void BM_BrandText10000(benchmark::State& state)
{
    compare(
        state, [](const Request& r) { return qh::Brand::text(r.size, r.weight, r.italic); },
        [](const Request& r) {
            return direct(QStringLiteral("Lato"), r,
                r.weight == FontWeight::Light ? QFont::Normal : qh::qtWeight(r.weight));
        });
}
BENCHMARK(BM_BrandText10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Floor as above, for the same requests as font descriptions of the body face.
// Target: FontSpec::font() costs at most twice that (ratio <= 2).
void BM_FontSpecFont10000(benchmark::State& state)
{
    compare(
        state,
        [](const Request& r) {
            qh::FontSpec spec = qh::DeckTheme::readableBody();
            spec.size = r.size;
            spec.weight = r.weight;
            spec.italic = r.italic;
            return spec.font();
        },
        [](const Request& r) {
            // Light is Lato's Thin face for a description, as AvenirNext-UltraLight.
            return direct(QStringLiteral("Lato"), r,
                r.weight == FontWeight::Light ? QFont::ExtraLight : qh::qtWeight(r.weight));
        });
}
BENCHMARK(BM_FontSpecFont10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

/*
 * Google Benchmark cases for card faces. One compares CardMeasurer::measureFace over a thousand
 * distinct cards with a floor of bare FaceLayout passes over the same themes. Three report on
 * CardImage: rendering against drawing, byte size at three scales, and tilted against flat
 * drawing. Each phase is timed with std::chrono::steady_clock, summed across iterations and turned
 * into per-iteration milliseconds or ratios in state.counters. The image cases build one
 * CanvasCard from fullCard through inputsOf with a ManualClock, then render it or draw it into an
 * 800 by 800 premultiplied target at device pixel ratio 2.
 */
#include "Faces/CanvasCard.h"
#include "Faces/CardImage.h"
#include "Faces/CardMeasurer.h"
#include "Faces/FaceLayout.h"
#include "Model/Card.h"
#include "support/ManualClock.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace qh;

// Returns the elapsed seconds as a double, so phases of a few microseconds still add up without
// rounding to whole ticks.
double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A thousand new cards, each with its own words, so no layout repeats another.
QList<Card> newCards()
{
    QList<Card> cards;
    // Each card gets a fresh QUuid and its index in every text; branch cycles 0 to 5, so card 7
    // has branch 1.
    for (int i = 0; i < 1000; ++i) {
        Card card;
        card.id = QUuid::createUuid();
        card.branch = i % 6;
        card.title = QStringLiteral("Card %1: what would change if the first minute were softer").arg(i);
        card.body
            = QStringLiteral("The %1th reason is that people leave at the wall before they see anything "
                             "worth staying for, and **trying first** changes that.")
                  .arg(i);
        card.kicker = QStringLiteral("Angle %1").arg(i);
        for (int d = 0; d < 3; ++d)
            card.doors.append(Door { QUuid::createUuid(),
                QStringLiteral("Door %1 of card %2: and then what?").arg(d).arg(i), {}, false, {} });
        cards.append(card);
    }
    return cards;
}

Card fullCard()
{
    // Keeps the first new card's id, title, kicker and three doors; only body and source are
    // replaced.
    Card card = newCards().first();
    card.body
        = QStringLiteral("A body of a few lines that wraps over the width of the card, with **strong** words "
                         "and a second sentence to fill the space.");
    card.source = QStringLiteral("Interviews, page 4");
    return card;
}

// Floor: five bare face layouts of each card (the five measured themes). Target: the
// measurer, which lays the same five out and reads their heights, costs at most 1.2
// times that (ratio <= 1.2).
void BM_CardMeasurerNewCards(benchmark::State& state)
{
    const QList<Card> cards = newCards();
    const QList<DeckTheme>& themes = CardMeasurer::themes();
    // Measuring one card before timing loads the fonts, so neither phase pays for their first use.
    CardMeasurer::measureFace(cards.first(), false); // fonts warm
    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const Card& card : cards) {
            // FaceData is built once per card and shared by every theme's layout, as the measurer
            // is given the card alone.
            const FaceData data(card);
            for (const DeckTheme& theme : themes)
                benchmark::DoNotOptimize(FaceLayout(data, theme).height());
        }
        floor += since(start);
        start = std::chrono::steady_clock::now();
        for (const Card& card : cards)
            benchmark::DoNotOptimize(CardMeasurer::measureFace(card, false).height);
        const double seconds = since(start);
        measured += seconds;
        // Only the measurer's time becomes the iteration time, so the reported time excludes the
        // floor, which enters only the ratio.
        state.SetIterationTime(seconds);
    }
    // Ratio of times summed over all iterations: 36 ms measured against a 30 ms floor gives 1.2,
    // the stated limit.
    state.counters["ratio"] = measured / floor;
    state.counters["floorMs"] = floor / double(state.iterations()) * 1000;
}
BENCHMARK(BM_CardMeasurerNewCards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

CanvasCard::Inputs inputsOf(const Card& card)
{
    // Origin position, default render state, no optional value, paperLight theme and Gentle deal
    // style; the height comes from the measurer.
    return { FaceData(card), QPointF(), CardMeasurer::measureFace(card, false).height, CardRenderState(),
        std::nullopt, DeckTheme::paperLight(), DealStyle::Gentle };
}

// Report: rendering a full card's image at scale 1 × device pixel ratio 2, against
// drawing that image once it is kept.
void BM_CardImageRenderVersusDraw(benchmark::State& state)
{
    ManualClock clock;
    const CanvasCard card(inputsOf(fullCard()), clock);
    QImage target(800, 800, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    double render = 0;
    double draw = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Render is timed alone, with first argument 0 and pixel ratio 2, before the painter is
        // opened.
        const CardImage image = CardImage::render(card, 0, 2);
        render += since(start);
        // The painter is opened outside the draw timer but ended inside it, so the draw time
        // includes ending the painter.
        QPainter painter(&target);
        start = std::chrono::steady_clock::now();
        image.draw(painter);
        painter.end();
        draw += since(start);
    }
    state.counters["renderMs"] = render / double(state.iterations()) * 1000;
    state.counters["drawMs"] = draw / double(state.iterations()) * 1000;
    // For example, 4 ms to render against 0.2 ms to draw gives 20.
    state.counters["renderOverDraw"] = render / draw;
}
BENCHMARK(BM_CardImageRenderVersusDraw)->Unit(benchmark::kMillisecond);

// Report: the bytes of a full card's image at scales 0.5, 1 and 2 × device pixel ratio 2,
// for the canvas's image budget.
void BM_CardImageBytes(benchmark::State& state)
{
    ManualClock clock;
    const CanvasCard card(inputsOf(fullCard()), clock);
    for (auto _ : state) {
        for (auto [name, scale] :
            { std::pair("bytesAtHalf", 0.5), std::pair("bytesAtOne", 1.0), std::pair("bytesAtTwo", 2.0) })
            state.counters[name] = double(CardImage::render(card, CardImage::bucketFor(scale), 2).bytes());
    }
}
// A single iteration, since only the byte counters are read.
BENCHMARK(BM_CardImageBytes)->Iterations(1);

// Report: a cached card drawn tilted (the pointer over it) against drawn flat.
void BM_CardImageTiltedVersusFlat(benchmark::State& state)
{
    ManualClock clock;
    const CanvasCard card(inputsOf(fullCard()), clock);
    const CardImage image = CardImage::render(card, 0, 2);
    QImage target(800, 800, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    // Rotating about X and Y around the point 150,150 makes a perspective transform, not an affine
    // one.
    QTransform tilt;
    tilt.translate(150, 150);
    tilt.rotate(1.2, Qt::XAxis);
    tilt.rotate(1.6, Qt::YAxis);
    tilt.translate(-150, -150);
    double flat = 0;
    double tilted = 0;
    for (auto _ : state) {
        // A new painter starts each iteration at the identity, so the first draw is flat;
        // setTransform with combine true then adds the tilt for the second draw.
        QPainter painter(&target);
        auto start = std::chrono::steady_clock::now();
        image.draw(painter);
        flat += since(start);
        painter.setTransform(tilt, true);
        start = std::chrono::steady_clock::now();
        image.draw(painter);
        tilted += since(start);
    }
    state.counters["flatMs"] = flat / double(state.iterations()) * 1000;
    state.counters["tiltedMs"] = tilted / double(state.iterations()) * 1000;
    state.counters["tiltedOverFlat"] = tilted / flat;
}
BENCHMARK(BM_CardImageTiltedVersusFlat)->Unit(benchmark::kMillisecond);

} // namespace

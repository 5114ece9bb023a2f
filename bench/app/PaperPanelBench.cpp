#include "Controls/PaperPanel.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Theme/DeckTheme.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int repaints = 50;
const QSize paperSize(600, 400);

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The panel's picture: the paper with room for its shadows.
QImage canvas()
{
    QImage image(paperSize.grownBy(qh::PaperPanel::shadowMargins()), QImage::Format_ARGB32_Premultiplied);
    image.fill(qh::DeckTheme::paperLight().canvas);
    return image;
}

template<class Paint>
double timed(QImage& image, Paint paint)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repaints; ++i) {
        QPainter painter(&image);
        paint(painter);
    }
    return seconds(start);
}

// Floor: filling the panel's 600 × 400 continuous-corner shape (radius 14) in the card
// colour. Target: repainting a PaperPanel of that size (fill, sheen, grain, edge and two
// shadows, grain 0.06 and shadow strength 1 of the light paper theme) costs at most
// twice that (ratio <= 2): the paper is painted once and kept until its size, scale or
// theme changes. `firstPaintRatio` is the paper painted from nothing, as after a resize.
void BM_PaperPanelRepaint600x400(benchmark::State& state)
{
    const qh::DeckTheme& theme = qh::DeckTheme::paperLight();
    auto* content = new QWidget;
    content->setFixedSize(paperSize);
    qh::PaperPanel panel(theme, 14, content);
    panel.resize(panel.sizeHint());
    const QMargins room = qh::PaperPanel::shadowMargins();
    const QRectF paper(QPointF(room.left(), room.top()), paperSize);
    const QPainterPath shape = qh::SmoothRect::path(paper, 14);

    QImage image = canvas();
    panel.render(&image); // the kept paper and the shadows' blur are made once
    double floor = 0, measured = 0, first = 0;
    for (auto _ : state) {
        floor += timed(image, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(shape, theme.card);
        });
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repaints; ++i)
            panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const double taken = seconds(start);
        measured += taken;
        state.SetIterationTime(taken);
        first += timed(image, [&](QPainter& painter) { qh::PaperPanel::paint(painter, paper, theme, 14); });
    }
    benchmark::DoNotOptimize(image.constBits());
    state.counters["ratio"] = measured / floor;
    state.counters["firstPaintRatio"] = first / floor;
    state.counters["floorUs"] = floor / double(state.iterations() * repaints) * 1e6;
    state.counters["repaintUs"] = measured / double(state.iterations() * repaints) * 1e6;
    state.counters["firstPaintUs"] = first / double(state.iterations() * repaints) * 1e6;
}
BENCHMARK(BM_PaperPanelRepaint600x400)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace

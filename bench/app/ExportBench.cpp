// The film and the picture of big decks: a film frame with its encoding against painting
// it alone, a card's entrance in a big deck against the same entrance in a small one, the
// picture in bands against its faces rendered one by one, a face against its texts alone,
// and the one-off costs (first images, a whole film, the whole-table picture).
#include "BigDeck.h"

#include "DeckExport/BandedPicture.h"
#include "DeckExport/DeckPainter.h"
#include "DeckExport/ExportCanvas.h"
#include "DeckExport/ExportCommands.h"
#include "DeckExport/FilmPainter.h"
#include "DeckExport/ReplayPlan.h"
#include "DeckExport/ReplayVideo.h"
#include "Design/Theme/DeckTheme.h"
#include "Export/FilmWriter.h"
#include "Faces/CardMeasurer.h"
#include "Faces/CardPaper.h"
#include "Faces/FaceLayout.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <limits>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// The big deck as the program shows it: each card measured as its face lays out (the
// generated deck keeps the default height, shorter than its faces), its rows of a
// hundred cards as far apart as the tallest card and the generated deck's gap.
Project measured(Project deck)
{
    CardMeasurer().remeasure(deck, HeightMeasurer::cardsToMeasure(deck));
    constexpr double gap = 40;
    double tallest = 0;
    for (const Card& card : deck.cards)
        tallest = std::max(tallest, card.height);
    const QList<QUuid> ids = deck.cards.keys();
    for (const QUuid& id : ids)
        deck.cards.update(id, [&](Card& card) { card.y = (card.serial / 100) * (tallest + gap); });
    return deck;
}

const Project& tenThousand()
{
    static const Project deck = measured(bench::bigDeck(10000));
    return deck;
}

// The deck of the first `count` cards of another.
Project firstCards(const Project& deck, int count)
{
    Project part = deck;
    part.cards = {};
    for (const Card& card : deck.cards)
        if (card.serial < count)
            part.cards.insert(card.id, card);
    return part;
}

// The entrance steps of the card at `index` in the order.
QList<ReplayPlan::Step> entranceOf(const ReplayPlan& plan, int index)
{
    QList<ReplayPlan::Step> steps;
    for (const ReplayPlan::Step& step : plan.steps)
        if (step.entering && step.card == index)
            steps.append(step);
    return steps;
}

// A painter whose images hold every card shown before the entrance of `index`.
FilmPainter warmPainter(const Project& deck, int index)
{
    FilmPainter painter(deck, ReplayPlan::make(deck), DeckTheme::paperLight(), ConnectionStyle::Pencil);
    const QList<ReplayPlan::Step> steps = entranceOf(painter.plan(), index);
    painter.paint(steps.first());
    return painter;
}

double secondsPer(const std::function<void()>& work, int times)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        work();
    return timer.nsecsElapsed() / 1e9 / times;
}

// One frame of the 10,000-card film with the last card entering, warm images: painted,
// converted and encoded, over painting it alone (the floor, same run). ratio <= 6.
void BM_FilmFrameBigDeck(benchmark::State& state)
{
    const Project& deck = tenThousand();
    FilmPainter painter = warmPainter(deck, int(deck.cards.size()) - 1);
    const QList<ReplayPlan::Step> steps = entranceOf(painter.plan(), int(deck.cards.size()) - 1);
    QTemporaryDir folder;
    FilmWriter writer(folder.filePath(QStringLiteral("bench.mp4")));
    if (auto error = writer.start()) {
        state.SkipWithError(error->toStdString().c_str());
        return;
    }
    int f = 0;
    for (auto _ : state) {
        const QImage frame = painter.paint(steps.at(f++ % steps.size()));
        benchmark::DoNotOptimize(writer.append(frame));
    }
    const double measured = secondsPer(
        [&] { benchmark::DoNotOptimize(writer.append(painter.paint(steps.at(f++ % steps.size())))); }, 20);
    const double floor
        = secondsPer([&] { benchmark::DoNotOptimize(painter.paint(steps.at(f++ % steps.size()))); }, 20);
    state.counters["paint_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_FilmFrameBigDeck)->Unit(benchmark::kMillisecond)->Iterations(20);

// The 100th card's entrance in the 10,000-card deck over the same entrance in a deck of
// its first 100 cards: no frame walks the deck. ratio <= 1.5.
void BM_FilmEntranceBigDeck(benchmark::State& state)
{
    const Project& deck = tenThousand();
    FilmPainter big = warmPainter(deck, 99);
    FilmPainter small = warmPainter(firstCards(deck, 100), 99);
    const QList<ReplayPlan::Step> bigSteps = entranceOf(big.plan(), 99);
    const QList<ReplayPlan::Step> smallSteps = entranceOf(small.plan(), 99);
    int f = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(big.paint(bigSteps.at(f++ % bigSteps.size())));
    const double measured
        = secondsPer([&] { benchmark::DoNotOptimize(big.paint(bigSteps.at(f++ % bigSteps.size()))); }, 20);
    const double floor = secondsPer(
        [&] { benchmark::DoNotOptimize(small.paint(smallSteps.at(f++ % smallSteps.size()))); }, 20);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_FilmEntranceBigDeck)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first frame of the last card's entrance from cold: the images of 9,999 cards.
void BM_FilmFirstImagesBigDeck(benchmark::State& state)
{
    const Project& deck = tenThousand();
    const ReplayPlan plan = ReplayPlan::make(deck);
    const ReplayPlan::Step step = entranceOf(plan, int(deck.cards.size()) - 1).first();
    for (auto _ : state) {
        FilmPainter painter(deck, plan, DeckTheme::paperLight(), ConnectionStyle::Pencil);
        benchmark::DoNotOptimize(painter.paint(step));
    }
}
BENCHMARK(BM_FilmFirstImagesBigDeck)->Unit(benchmark::kMillisecond)->Iterations(1);

// A whole film of 100 cards (2,433 frames), written to a file.
void BM_FilmWhole100Cards(benchmark::State& state)
{
    const Project deck = firstCards(tenThousand(), 100);
    QTemporaryDir folder;
    for (auto _ : state) {
        const auto error = ReplayVideo::render(deck, DeckTheme::paperLight(), ConnectionStyle::Pencil,
            folder.filePath(QStringLiteral("whole.mp4")), CancellationToken());
        if (error)
            state.SkipWithError(error->toStdString().c_str());
    }
    state.counters["frames"] = double(ReplayPlan::make(deck).frameCount());
}
BENCHMARK(BM_FilmWhole100Cards)->Unit(benchmark::kMillisecond)->Iterations(1);

// The picture of the whole 10,000-card table as the export makes it: painted in bands on
// every core, each band made into the PNG's strips on its thread. The floor is the same
// picture painted whole in bands and written by QImageWriter on one thread, as the export
// once made it; `ratio` is the export's time over it.
void BM_PictureBigDeck(benchmark::State& state)
{
    const Project& deck = tenThousand();
    const QRectF bounds = *ExportCanvas::pictureBounds(deck);
    double exporting = 0;
    double floor = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Exporter::Bytes bytes
            = Exporter::picture(deck, DeckTheme::paperLight(), QStringLiteral("pencil"));
        exporting = timer.nsecsElapsed() / 1e9;
        state.counters["png_mb"] = double(bytes.data.size()) / 1e6;
        state.PauseTiming();
        timer.restart();
        const QImage image
            = BandedPicture(ExportCanvas { deck, DeckTheme::paperLight(), ConnectionStyle::Pencil, bounds })
                  .render(ExportCanvas::pictureScale(bounds), CancellationToken());
        state.counters["floor_painting_s"] = timer.nsecsElapsed() / 1e9;
        QByteArray plain;
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
        floor = timer.nsecsElapsed() / 1e9;
        state.counters["pixels_wide"] = image.width();
        state.counters["floor_png_mb"] = double(plain.size()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["export_s"] = exporting;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = exporting / floor;
}
BENCHMARK(BM_PictureBigDeck)->Unit(benchmark::kMillisecond)->Iterations(1);

// A card's rendering into an image of its own at `scale`: its paper and its face, as the
// picture and the film paint it.
void renderFace(QImage& target, const Card& card, const DeckTheme& theme, double scale)
{
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.translate(CardPaper::reach - card.x, CardPaper::reach - card.y);
    DeckPainter::paintCard(painter, card, theme);
}

QSize faceSize(const Card& card, const DeckTheme& theme, double scale)
{
    const QRectF frame = DeckPainter::frame(card, theme);
    return QSize(int(std::ceil((frame.width() + 2 * CardPaper::reach) * scale)),
        int(std::ceil((frame.height() + 2 * CardPaper::reach) * scale)));
}

// The picture of the 10,000-card table painted in bands on every core as the export
// paints it, each thread into the rows of one band of its own (run it on 4:
// taskset -c 2-5), over rendering the same faces one after another on one thread (the
// floor, same run), each the least of three rounds. ratio <= 0.4 on 4 or more cores.
void BM_PictureBandsOverFacesOneByOne(benchmark::State& state)
{
    const Project& deck = tenThousand();
    const DeckTheme& theme = DeckTheme::paperLight();
    const QRectF bounds = *ExportCanvas::pictureBounds(deck);
    const double scale = ExportCanvas::pictureScale(bounds);
    const BandedPicture picture(ExportCanvas { deck, theme, ConnectionStyle::Pencil, bounds });
    const int threads = QThread::idealThreadCount();
    // Every thread's fonts and the kept papers, marks and shadows at this scale warmed on
    // the picture of the first hundred cards, as the floor below finds them warm.
    const Project first = firstCards(deck, 100);
    BandedPicture(ExportCanvas { first, theme, ConnectionStyle::Pencil, *ExportCanvas::pictureBounds(first) })
        .render(scale, CancellationToken(), {}, threads);
    // Both sides are the least of their rounds: on a machine shared with others either
    // one alone may take twice its time.
    double painting = std::numeric_limits<double>::max();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        picture.paintBands(
            scale, CancellationToken(),
            [](const BandedPicture::Band& band) { benchmark::DoNotOptimize(band.top); }, threads);
        painting = std::min(painting, timer.nsecsElapsed() / 1e9);
    }
    // The floor on one thread of the global pool, where Qt's raster engine doesn't spread
    // its own work over the pool either.
    double floor = std::numeric_limits<double>::max();
    for (qint64 round = 0; round < state.iterations(); ++round) {
        QThreadPool::globalInstance()->start([&] {
            const QList<Card> cards = deck.sortedCards();
            // Each face in an image as large as its own paper, made anew only when the
            // size changes: a face drawn past the image's edge would cost nothing.
            QImage target;
            QElapsedTimer timer;
            timer.start();
            for (const Card& card : cards) {
                const QSize size = faceSize(card, theme, scale);
                if (target.size() != size)
                    target = QImage(size, QImage::Format_ARGB32_Premultiplied);
                renderFace(target, card, theme, scale);
            }
            floor = std::min(floor, timer.nsecsElapsed() / 1e9);
        });
        QThreadPool::globalInstance()->waitForDone();
    }
    state.counters["threads"] = threads;
    state.counters["painting_s"] = painting;
    state.counters["faces_s"] = floor;
    state.counters["ratio"] = painting / floor;
}
BENCHMARK(BM_PictureBandsOverFacesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every text a face shows, laid out as the face lays it out, drawn where it stands.
void paintTexts(QPainter& painter, const FaceLayout& layout, const DeckTheme& theme)
{
    const FaceLayout::Parts& parts = layout.parts();
    if (parts.strip) {
        const FaceLayout::Strip& strip = *parts.strip;
        if (strip.mark)
            strip.mark->paint(painter, *strip.markAt, theme.muted);
        if (strip.separatorAt)
            strip.separator.paint(painter, *strip.separatorAt, theme.muted);
        if (strip.scope)
            strip.scope->paint(painter, *strip.scopeAt, theme.muted);
    }
    if (parts.kicker)
        parts.kicker->text.paint(painter, parts.kicker->textAt, theme.ink);
    parts.title.text.paint(painter, parts.title.at, theme.ink);
    if (parts.body)
        parts.body->markdown.paint(painter, parts.body->at);
    if (parts.more)
        parts.more->markdown.paint(painter, parts.more->at);
    if (parts.toggle)
        parts.toggle->text.paint(painter, parts.toggle->textAt, theme.ink);
    if (parts.sourceLine)
        parts.sourceLine->text.paint(painter, parts.sourceLine->textAt, theme.muted);
    for (const FaceLayout::DoorRow& row : parts.doors)
        row.label.paint(painter, row.labelAt, theme.ink);
    if (parts.ownDoor)
        parts.ownDoor->label.paint(painter, parts.ownDoor->labelAt, theme.body);
}

// One card's face rendered (paper and face, at two pixels a point), over laying out its
// face and drawing its texts alone (the floor, same run). Both on a thread of the global
// pool, as the picture paints. ratio <= 3.
void BM_FaceRenderOverItsTexts(benchmark::State& state)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    QList<Card> cards;
    for (const Card& card : tenThousand().sortedCards()) {
        if (cards.size() == 200)
            break;
        if (card.origin != CardOrigin::Root)
            cards.append(card);
    }
    constexpr double scale = 2;
    // Each card in an image of its own size, made anew only when the size changes: a
    // taller card's door would otherwise fall past the image.
    QImage target;
    const auto targetFor = [&](const Card& card) -> QImage& {
        const QSize size = faceSize(card, theme, scale);
        if (target.size() != size)
            target = QImage(size, QImage::Format_ARGB32_Premultiplied);
        return target;
    };
    double rendering = 0;
    double texts = 0;
    const auto onPool = [](const std::function<void()>& work) {
        QThreadPool::globalInstance()->start(work);
        QThreadPool::globalInstance()->waitForDone();
    };
    for (auto _ : state) {
        onPool([&] {
            QElapsedTimer timer;
            timer.start();
            for (const Card& card : cards)
                renderFace(targetFor(card), card, theme, scale);
            rendering += timer.nsecsElapsed() / 1e9;
        });
        onPool([&] {
            QElapsedTimer timer;
            timer.start();
            for (const Card& card : cards) {
                QImage& image = targetFor(card);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::TextAntialiasing);
                painter.scale(scale, scale);
                painter.translate(CardPaper::reach, CardPaper::reach);
                const FaceData data(card);
                const DeckTheme look = FaceLayout::cardTheme(data, theme);
                paintTexts(painter, FaceLayout(data, look), look);
            }
            texts += timer.nsecsElapsed() / 1e9;
        });
    }
    state.counters["face_ms"] = rendering / double(state.iterations() * cards.size()) * 1e3;
    state.counters["texts_ms"] = texts / double(state.iterations() * cards.size()) * 1e3;
    state.counters["ratio"] = rendering / texts;
}
BENCHMARK(BM_FaceRenderOverItsTexts)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace qh

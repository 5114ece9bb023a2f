#include "DeckExport/BandedPicture.h"

#include "DeckExport/ConnectorRaster.h"
#include "DeckExport/ConnectorRuns.h"
#include "DeckExport/DeckPainter.h"
#include "Export/PoolWorkers.h"
#include "Faces/CardPaper.h"

#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace qh {

namespace {

// Beyond the curve's hull: the thread style's sag below it, and the pencil's jitter, the
// widest pen and the start dot on every side.
constexpr double pictureEdgeSag = 26;
constexpr double pictureEdgeSlack = 8;
// Rows beyond a card's drawing that its antialiasing may still touch.
constexpr int cardRowSlack = 2;
// The brand line's rows from the picture's top: its margin and the tallest of its items.
constexpr double pictureBrandRows = ExportCanvas::brandMargin + 40;

// What a thread paints bands with, kept from picture to picture for as long as the thread
// lives: the global pool ends a thread idle for half a minute, and with it these. Rows
// asked of the system anew for every picture came back each time as fresh pages, and the
// first touch of a fresh page costs more than painting it (on a virtual machine several
// seconds a gigabyte).
struct ThreadRows {
    ConnectorRuns runs;
    std::unique_ptr<QRgb[]> pixels;
    size_t room = 0; // pixels
};
thread_local ThreadRows threadRows;

} // namespace

BandedPicture::BandedPicture(ExportCanvas canvas)
    : m_canvas(std::move(canvas))
{
    m_cards = m_canvas.project.sortedCards();
    m_cardFrames.reserve(m_cards.size());
    for (const Card& card : std::as_const(m_cards))
        m_cardFrames.append(DeckPainter::frame(card, m_canvas.theme));
    if (m_canvas.style == ConnectionStyle::None)
        return;
    const QList<EdgeData> edges = m_canvas.edges();
    m_edges.reserve(edges.size());
    for (const EdgeData& edge : edges)
        m_edges.append({ edge, reachOf(edge) });
}

QRectF BandedPicture::reachOf(const EdgeData& edge)
{
    // The thread style bows its handles out by 1.35 of theirs; every style stays inside
    // the hull of these points.
    const QPointF a = edge.p0 + 1.35 * (edge.c1 - edge.p0);
    const QPointF b = edge.p3 + 1.35 * (edge.c2 - edge.p3);
    const std::initializer_list<double> xs { edge.p0.x(), edge.c1.x(), edge.c2.x(), edge.p3.x(), a.x(),
        b.x() };
    const std::initializer_list<double> ys { edge.p0.y(), edge.c1.y(), edge.c2.y(), edge.p3.y(), a.y(),
        b.y() };
    return QRectF(QPointF(std::min(xs), std::min(ys)), QPointF(std::max(xs), std::max(ys)))
        .adjusted(-pictureEdgeSlack, -pictureEdgeSlack, pictureEdgeSlack, pictureEdgeSag + pictureEdgeSlack);
}

int BandedPicture::bandRows(int height, int threads)
{
    const double wanted = std::ceil(double(height) / (8.0 * std::max(threads, 1)));
    return std::clamp(int(wanted), 64, 1024);
}

// Each connector in pixels of the picture, made by the first band that meets it and then
// read by every band it crosses.
class BandedPicture::Rasters {
public:
    Rasters(const BandedPicture& picture, double scale)
        : m_picture(picture)
        , m_scale(scale)
        , m_rasters(size_t(picture.m_edges.size()))
        , m_states(new std::atomic<int>[size_t(picture.m_edges.size())])
    {
        for (qsizetype i = 0; i < picture.m_edges.size(); ++i)
            m_states[size_t(i)].store(unmade, std::memory_order_relaxed);
    }

    const ConnectorRaster& at(qsizetype index)
    {
        std::atomic<int>& state = m_states[size_t(index)];
        if (state.load(std::memory_order_acquire) == made)
            return *m_rasters[size_t(index)];
        int expected = unmade;
        if (state.compare_exchange_strong(expected, making, std::memory_order_acq_rel)) {
            const ExportCanvas& canvas = m_picture.m_canvas;
            m_rasters[size_t(index)].emplace(m_picture.m_edges.at(index).edge, canvas.style,
                canvas.theme.isDark, m_scale, canvas.bounds.topLeft());
            state.store(made, std::memory_order_release);
        } else {
            // Another band is making it, a microsecond's work.
            while (state.load(std::memory_order_acquire) != made)
                std::this_thread::yield();
        }
        return *m_rasters[size_t(index)];
    }

private:
    static constexpr int unmade = 0;
    static constexpr int making = 1;
    static constexpr int made = 2;

    const BandedPicture& m_picture;
    double m_scale;
    std::vector<std::optional<ConnectorRaster>> m_rasters;
    std::unique_ptr<std::atomic<int>[]> m_states;
};

QList<int> BandedPicture::cuts(const QList<QPair<double, double>>& drawings, int height, int rows, int count)
{
    // crossing[y]: the drawings that have rows both above and below the row y.
    std::vector<int> crossing(size_t(std::max(height, 0)) + 1, 0);
    for (const auto& [top, bottom] : drawings) {
        const int first = std::max(int(std::floor(top)) + 1, 0);
        const int last = std::min(int(std::ceil(bottom)), height);
        if (first < last) {
            ++crossing[size_t(first)];
            --crossing[size_t(last)];
        }
    }
    for (size_t y = 1; y < crossing.size(); ++y)
        crossing[y] += crossing[y - 1];
    QList<int> result { 0 };
    const int slack = rows / 4;
    for (int band = 1; band < count; ++band) {
        const int wanted = band * rows;
        int best = wanted;
        for (int y = std::max(wanted - slack, result.last() + 1); y <= std::min(wanted + slack, height - 1);
             ++y) {
            const int fewer = crossing[size_t(y)] - crossing[size_t(best)];
            if (fewer < 0 || (fewer == 0 && std::abs(y - wanted) < std::abs(best - wanted)))
                best = y;
        }
        result.append(best);
    }
    result.append(height);
    return result;
}

void BandedPicture::paintBand(QImage& part, int top, int bottom, double scale, const QList<QRectF>& cardReach,
    Rasters& rasters, ConnectorRuns& runs) const
{
    const ExportCanvas& canvas = m_canvas;
    const QRectF& bounds = canvas.bounds;
    const QRectF region(bounds.left(), bounds.top() + top / scale, bounds.width(), (bottom - top) / scale);
    // The same steps as ExportCanvas::render, leaving out what can't reach the band.
    const QRgb table = 0xff000000u | canvas.theme.canvas.rgb();
    std::vector<float> coverage(size_t(part.width()) + 1, 0.0f);
    // A connector's antialiasing reaches a pixel beyond its pen, however small the scale.
    const QRectF nearby = region.adjusted(-2 / scale, -2 / scale, 2 / scale, 2 / scale);
    // The table's colour, then all the connectors, a few rows at a time, in their order on
    // every pixel: rows still in the cache from one to the next.
    constexpr int rowsAtATime = 24;
    runs.reset(top, bottom, part.width(), rowsAtATime);
    // The cards in their order, each as soon as the rows it may draw on have their
    // connectors: its rows are then still in the cache. A card waits for those before it.
    std::vector<qsizetype> cards;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (cardReach.at(i).intersects(region))
            cards.push_back(i);
    }
    // Connector pixels that a card's paper will cover whole are left unpainted, with a
    // pixel to spare for the paper's antialiased edge; hidden before the connectors are
    // added, which then leave out what is hidden on all the rows of a group.
    for (const qsizetype card : cards) {
        for (const QRectF& rect : DeckPainter::coversWhole(m_cards.at(card), canvas.theme)) {
            const double left = (rect.left() - bounds.left()) * scale;
            const double right = (rect.right() - bounds.left()) * scale;
            const double upper = (rect.top() - bounds.top()) * scale;
            const double lower = (rect.bottom() - bounds.top()) * scale;
            runs.hide(int(std::ceil(left)) + 1, int(std::ceil(upper)) + 1, int(std::floor(right)) - 2,
                int(std::floor(lower)) - 2);
        }
    }
    for (qsizetype i = 0; i < m_edges.size(); ++i) {
        if (m_edges.at(i).reach.intersects(nearby))
            runs.add(rasters.at(i));
    }
    const auto lastRow = [&](qsizetype card) {
        return int(std::ceil((cardReach.at(card).bottom() - bounds.top()) * scale)) + cardRowSlack;
    };
    uchar* const rows = part.bits();
    const qsizetype stride = part.bytesPerLine();
    QPainter painter(&part);
    painter.translate(0, -top);
    painter.scale(scale, scale);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.left(), -bounds.top());
    auto card = cards.cbegin();
    for (int group = 0; group < runs.groups(); ++group) {
        for (int y = runs.groupTop(group); y < runs.groupBottom(group); ++y) {
            auto* line = reinterpret_cast<QRgb*>(rows + (y - top) * stride);
            std::fill(line, line + part.width(), table);
        }
        runs.paint(group, rows, stride, coverage.data());
        for (; card != cards.cend() && lastRow(*card) < runs.groupBottom(group); ++card)
            DeckPainter::paintCard(painter, m_cards.at(*card), canvas.theme);
    }
    for (; card != cards.cend(); ++card)
        DeckPainter::paintCard(painter, m_cards.at(*card), canvas.theme);
    painter.restore();
    if (region.top() <= bounds.top() + pictureBrandRows)
        ExportCanvas::paintBrandLine(painter, canvas.theme, canvas.project.name);
}

QSize BandedPicture::pixelsAt(double scale) const
{
    const QRectF& bounds = m_canvas.bounds;
    return { int(std::lround(bounds.width() * scale)), int(std::lround(bounds.height() * scale)) };
}

QImage BandedPicture::render(double scale, const CancellationToken& token,
    const std::function<void(double)>& progress, int threads, int rows) const
{
    const QSize pixels = pixelsAt(scale);
    if (pixels.isEmpty() || scale <= 0)
        return {};
    // In ordinary pages: huge ones asked for with madvise have the kernel compact memory
    // for them at the first touch, which on a machine that has been busy for a while costs
    // several times the faults they save.
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    int painted = 0; // behind `told`
    QMutex told;
    const bool whole = paintEach(scale, token, threads, rows, &image, [&](const Band& band) {
        QMutexLocker lock(&told);
        ++painted;
        if (progress)
            progress(double(painted) / band.count);
    });
    return whole ? image : QImage();
}

bool BandedPicture::paintBands(double scale, const CancellationToken& token,
    const std::function<void(const Band&)>& take, int threads, int rows) const
{
    return paintEach(scale, token, threads, rows, nullptr, take);
}

bool BandedPicture::paintEach(double scale, const CancellationToken& token, int threads, int rows,
    QImage* whole, const std::function<void(const Band&)>& take) const
{
    const QRectF& bounds = m_canvas.bounds;
    const QSize pixels = pixelsAt(scale);
    if (pixels.isEmpty() || scale <= 0)
        return false;
    threads = PoolWorkers::threadsFor(threads, pixels.height());
    rows = rows > 0 ? rows : bandRows(pixels.height(), threads);
    const int count = (pixels.height() + rows - 1) / rows;
    threads = std::min(threads, count);
    QList<QRectF> cardReach;
    cardReach.reserve(m_cards.size());
    QList<QPair<double, double>> drawings;
    drawings.reserve(m_cards.size());
    // Above its frame a card's paper reaches much less far than on its other sides: rows
    // of cards leave free rows between them for the cuts.
    const double reach = CardPaper::reach;
    const double above = CardPaper::reachAbove(scale);
    for (const QRectF& frame : m_cardFrames) {
        const QRectF drawing = frame.adjusted(-reach, -above, reach, reach);
        cardReach.append(drawing);
        drawings.append(
            { (drawing.top() - bounds.top()) * scale, (drawing.bottom() - bounds.top()) * scale });
    }
    const QList<int> firstRows = cuts(drawings, pixels.height(), rows, count);
    int tallest = 0;
    for (int band = 0; band < count; ++band)
        tallest = std::max(tallest, firstRows.at(band + 1) - firstRows.at(band));
    Rasters rasters(*this, scale);

    // Each band paints straight into its own rows of the whole picture, or into the rows of
    // its thread's own image, which every band fills anew. The whole picture's rows are
    // taken once here, as asking the image for them from several threads at once is not
    // safe.
    uchar* const bits = whole ? whole->bits() : nullptr;
    const qsizetype stride = whole ? whole->bytesPerLine() : 0;
    std::atomic<int> next { 0 };
    std::atomic<bool> failed { false };
    const auto work = [&] {
        ThreadRows& kept = threadRows;
        const size_t room = size_t(pixels.width()) * size_t(tallest);
        for (int band = next++; band < count && !token.isCancelled() && !failed; band = next++) {
            const int top = firstRows.at(band);
            const int bottom = firstRows.at(band + 1);
            if (!whole && kept.room < room) {
                kept.pixels.reset();
                kept.room = 0;
                kept.pixels.reset(new (std::nothrow) QRgb[room]);
                if (!kept.pixels) {
                    failed = true;
                    break;
                }
                kept.room = room;
            }
            QImage part = whole
                ? QImage(bits + top * stride, pixels.width(), bottom - top, stride, whole->format())
                : QImage(reinterpret_cast<uchar*>(kept.pixels.get()), pixels.width(), bottom - top,
                    qsizetype(pixels.width()) * qsizetype(sizeof(QRgb)), QImage::Format_RGB32);
            paintBand(part, top, bottom, scale, cardReach, rasters, kept.runs);
            take(Band { part, top, band, count });
        }
    };
    // The bands run on the global pool: Qt's raster engine spreads a large fill over that
    // pool unless it is already running on it, and nested it would only contend.
    PoolWorkers::run(threads, work);
    return !token.isCancelled() && !failed;
}

} // namespace qh

#include "DeckExport/BandedPicture.h"

#include "Canvas/ConnectorPainter.h"
#include "DeckExport/ExportCommands.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/CardMeasurer.h"
#include "app/Design/PixelProbe.h"
#include "core/TestDecks.h"

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace qh {
namespace {

// A small table with what the picture draws: the starting card, answers with doors in
// two rows (one kept, one the person's own), a card overlapping another, and user and
// bridge links that cross the rows.
Project smallTable()
{
    QList<Card> cards;
    const auto add = [&](qint64 n, std::optional<qint64> parent, double x, double y) {
        Card card = test::cardAt(n, parent);
        card.x = x;
        card.y = y;
        card.width = 300;
        card.branch = int(n % 3);
        card.origin = parent ? CardOrigin::Ai : CardOrigin::Root;
        card.title = QStringLiteral("Card %1: what would change if the first minute were softer").arg(n);
        card.body
            = QStringLiteral("People leave at the wall before they see anything **worth** staying for.");
        card.doors = { test::doorTo(n) };
        // As the program keeps every card: measured in each theme.
        const CardMeasurer::Result measured = CardMeasurer::measureFace(card, false);
        card.height = measured.height;
        card.themeHeights = measured.perTheme;
        cards.append(card);
        return cards.size() - 1;
    };
    add(1, std::nullopt, 0, 0);
    cards[add(2, 1, 420, -150)].kept = true;
    add(3, 1, 420, 170);
    cards[add(4, 3, 840, 170)].origin = CardOrigin::User;
    add(5, 2, 840, -150);
    add(6, 5, 1000, -40); // over card 5's lower part
    Project deck = test::deckOf({});
    for (const Card& card : std::as_const(cards))
        deck.cards.insert(card.id, card);
    deck.nextSerial = 7;
    deck.name = QStringLiteral("Bands");
    deck.links = { test::linkBetween(1, 1, 4, LinkKind::User), test::linkBetween(2, 6, 3, LinkKind::Bridge) };
    return deck;
}

ExportCanvas canvasOf(const Project& deck, const DeckTheme& theme, ConnectionStyle style)
{
    return ExportCanvas { deck, theme, style, *ExportCanvas::pictureBounds(deck) };
}

// How far two pictures differ: the pixels that differ at all, those that differ by more
// than `tolerance` in a channel, and the largest difference.
struct Difference {
    int pixels = 0;
    int beyond = 0;
    int largest = 0;
};

Difference between(const QImage& a, const QImage& b, int tolerance)
{
    Difference result;
    if (a.size() != b.size())
        return { -1, -1, 255 };
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int most = std::max({ std::abs(qRed(l[x]) - qRed(r[x])),
                std::abs(qGreen(l[x]) - qGreen(r[x])), std::abs(qBlue(l[x]) - qBlue(r[x])) });
            result.pixels += most > 0;
            result.beyond += most > tolerance;
            result.largest = std::max(result.largest, most);
        }
    }
    return result;
}

// The picture in one piece painted where the export paints: on a thread of the global
// pool, where Qt's raster engine doesn't spread its own fills over the pool.
QImage onePiece(const ExportCanvas& canvas, double scale)
{
    QImage image;
    QThreadPool::globalInstance()->start([&] { image = canvas.render(scale); });
    QThreadPool::globalInstance()->waitForDone();
    return image;
}

TEST(BandedPicture, BandsOnSeveralThreadsGiveThePictureOfOnePieceUpToRimsAtTheCuts)
{
    const Project deck = smallTable();
    const struct {
        const char* name;
        DeckTheme theme;
        ConnectionStyle style;
        double scale;
        int threads;
        int rows;
    } cases[] = {
        // Thin bands cut through every card, its text, paper, fold and badge.
        { "light pencil, 4 threads, 37 rows", DeckTheme::paperLight(), ConnectionStyle::Pencil, 2, 4, 37 },
        { "dark thread, 3 threads, 64 rows", DeckTheme::make(ThemeID::Midnight, true),
            ConnectionStyle::Thread, 2, 3, 64 },
        { "index ink, one thread, 100 rows", DeckTheme::make(ThemeID::Index, false), ConnectionStyle::Ink, 1,
            1, 100 },
        { "play, no connectors, the default bands", DeckTheme::make(ThemeID::Play, false),
            ConnectionStyle::None, 2, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportCanvas canvas = canvasOf(deck, c.theme, c.style);
        const QImage whole = onePiece(canvas, c.scale);
        const QImage banded
            = BandedPicture(canvas).render(c.scale, CancellationToken(), {}, c.threads, c.rows);
        ASSERT_FALSE(banded.isNull());
        // The raster engine strokes an outline that a band cuts off a hair differently
        // from one it draws whole: a few rows of antialiased rim where a card's edge meets a
        // band's cut may differ. A card, text or connector missed or misplaced by a band
        // would differ in thousands of pixels by far more.
        const Difference difference = between(whole, banded, 2);
        // One band the picture's height paints exactly what one piece does. On one thread
        // the band paints on the caller's thread, so it is called from the pool too: the
        // test's own thread keeps glyphs that views pressed under a spring's scale left in
        // its font caches, which draw a slanted face's text a shade differently.
        QImage one;
        QThreadPool::globalInstance()->start(
            [&] { one = BandedPicture(canvas).render(c.scale, CancellationToken(), {}, 1, whole.height()); });
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(between(whole, one, 0).pixels, 0);
        const int pixels = whole.width() * whole.height();
        EXPECT_LT(difference.beyond, pixels / 500)
            << difference.pixels << " of " << pixels << " pixels differ, by up to " << difference.largest;
    }
}

// Two cards far apart, so that their connector crosses a wide stretch of bare table.
Project twoCardsApart()
{
    Card root = test::cardAt(1, std::nullopt);
    root.origin = CardOrigin::Root;
    Card child = test::cardAt(2, 1);
    child.x = 1000;
    child.y = 600;
    child.branch = 1;
    for (Card* card : { &root, &child }) {
        card->width = 300;
        card->height = 200;
    }
    return test::deckOf({ root, child });
}

// Each pixel's difference from the table added up over the picture's pixels whose
// points lie in `area`: how much ink lies there.
long inkIn(const QImage& image, const QRectF& area, const QRectF& bounds, double scale, QRgb table)
{
    long ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (area.contains(bounds.topLeft() + QPointF(x + 0.5, y + 0.5) / scale))
                ink += test::distance(image.pixel(x, y), table);
    return ink;
}

TEST(BandedPicture, AConnectorShowsInItsPensColourAlongItsCurveAndNowhereBeyond)
{
    const Project deck = twoCardsApart();
    const DeckTheme& theme = DeckTheme::paperLight();
    const QRgb table = theme.canvas.rgb();
    const struct {
        const char* name;
        ConnectionStyle style;
        double scale;
        int rows;
    } cases[] = {
        // A pen thinner than a pixel, as on a big deck's picture, and pens several wide.
        { "pencil hairlines at a quarter pixel a point", ConnectionStyle::Pencil, 0.28, 16 },
        { "ink at two pixels a point", ConnectionStyle::Ink, 2, 37 },
        { "thread at one pixel a point", ConnectionStyle::Thread, 1, 50 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportCanvas canvas = canvasOf(deck, theme, c.style);
        const EdgeData edge = canvas.edges().at(0);
        const QRgb pen = edge.color.rgb();
        const QImage image = BandedPicture(canvas).render(c.scale, CancellationToken(), {}, 3, c.rows);
        ASSERT_FALSE(image.isNull());
        const auto pixelAt = [&](QPointF point) {
            const QPointF pixel = (point - canvas.bounds.topLeft()) * c.scale;
            return QPoint(int(std::floor(pixel.x())), int(std::floor(pixel.y())));
        };
        // Along the middle of the curve, clear of both cards: within the pencil's wobble
        // and a pixel of the curve, a pixel taken towards the pen's colour.
        const QPainterPath curve = ConnectorPainter::path(edge, c.style);
        for (double share = 0.3; share <= 0.71; share += 0.1) {
            const QPoint centre = pixelAt(curve.pointAtPercent(share));
            const int around = int(std::ceil(1.5 * c.scale)) + 1;
            QRgb strongest = table;
            for (int y = centre.y() - around; y <= centre.y() + around; ++y)
                for (int x = centre.x() - around; x <= centre.x() + around; ++x)
                    if (test::distance(image.pixel(x, y), table) > test::distance(strongest, table))
                        strongest = image.pixel(x, y);
            EXPECT_GT(test::distance(strongest, table), 12) << share;
            EXPECT_LT(test::distance(strongest, pen), test::distance(table, pen)) << share;
            // Beyond the pen, the wobble and a pixel of antialiasing, either side: the bare
            // table.
            const QPointF along = curve.pointAtPercent(share + 0.01) - curve.pointAtPercent(share - 0.01);
            const QPointF normal = QPointF(-along.y(), along.x()) / std::hypot(along.x(), along.y());
            const double beyond = 1.3 + ConnectorPainter::lineWidth(c.style, edge.kind) + 2 / c.scale;
            for (const double side : { -1.0, 1.0 }) {
                const QPointF point = curve.pointAtPercent(share) + side * beyond * normal;
                EXPECT_EQ(image.pixel(pixelAt(point)), table) << share << " " << side;
            }
        }
        // As much ink between the cards as the painter's stroke of the same connector
        // leaves: the pen's width, opacity and passes kept.
        QImage stroked(image.size(), QImage::Format_RGB32);
        QPainter painter(&stroked);
        painter.scale(c.scale, c.scale);
        canvas.paint(painter);
        painter.end();
        const QRectF gap(340, -60, 620, 900);
        const long ours = inkIn(image, gap, canvas.bounds, c.scale, table);
        const long painters = inkIn(stroked, gap, canvas.bounds, c.scale, table);
        EXPECT_GT(ours, painters * 0.8);
        EXPECT_LT(ours, painters * 1.25);
    }
}

TEST(BandedPicture, BandsCutBetweenRowsOfCardsGiveThePictureExactly)
{
    // Two rows of cards whose drawings leave a gap of 40 points between the rows, and
    // connectors from the upper row down to the lower.
    QList<Card> cards;
    for (qint64 n = 1; n <= 4; ++n) {
        Card card = test::cardAt(n, n == 1 ? std::nullopt : std::optional<qint64>(n <= 2 ? 1 : n - 2));
        card.origin = n == 1 ? CardOrigin::Root : CardOrigin::Ai;
        card.x = n % 2 == 1 ? 0 : 420;
        card.y = n <= 2 ? 0 : 360;
        card.width = 300;
        card.height = 200;
        cards.append(card);
    }
    Project deck = test::deckOf({});
    for (const Card& card : std::as_const(cards))
        deck.cards.insert(card.id, card);
    deck.nextSerial = 5;
    for (const auto& [style, scale] :
        { std::pair(ConnectionStyle::Pencil, 0.5), std::pair(ConnectionStyle::Ink, 1.0) }) {
        SCOPED_TRACE(scale);
        const ExportCanvas canvas = canvasOf(deck, DeckTheme::paperLight(), style);
        // The wanted cut lies 10 points into the lower row's cards, less than a quarter
        // band below the gap, where it moves.
        const int rows = int((360 + 10 - canvas.bounds.top()) * scale);
        const QImage banded = BandedPicture(canvas).render(scale, CancellationToken(), {}, 2, rows);
        ASSERT_FALSE(banded.isNull());
        EXPECT_EQ(between(onePiece(canvas, scale), banded, 0).pixels, 0);
    }
}

TEST(BandedPicture, CutsMoveUpToAQuarterBandToWhereTheFewestDrawingsCross)
{
    using Drawings = QList<QPair<double, double>>;
    const struct {
        const char* name;
        Drawings drawings;
        int height;
        int rows;
        int count;
        QList<int> cuts;
    } cases[] = {
        { "nothing drawn: every band its rows", {}, 250, 100, 3, { 0, 100, 200, 250 } },
        { "a drawing over the cut: the nearest free row above", { { 80.5, 130.5 } }, 250, 100, 3,
            { 0, 80, 200, 250 } },
        { "one ending on a row leaves it free", { { 90, 130.5 } }, 250, 100, 3, { 0, 90, 200, 250 } },
        { "free rows beyond a quarter band: the cut stays", { { 60, 140 } }, 250, 100, 3,
            { 0, 100, 200, 250 } },
        { "two over the cut, one ending sooner: across the one only", { { 60, 140 }, { 80, 110.2 } }, 250,
            100, 3, { 0, 111, 200, 250 } },
        { "each cut moves on its own", { { 80.5, 130.5 }, { 180, 210 } }, 250, 100, 3, { 0, 80, 210, 250 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BandedPicture::cuts(c.drawings, c.height, c.rows, c.count), c.cuts);
    }
}

TEST(BandedPicture, ProgressClimbsToTheEndOneBandAtATime)
{
    const BandedPicture picture(canvasOf(smallTable(), DeckTheme::paperLight(), ConnectionStyle::Ink));
    QList<double> heard;
    const QImage image = picture.render(
        1, CancellationToken(), [&](double share) { heard.append(share); }, 4, 50);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(heard.size(), (image.height() + 49) / 50);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_GT(heard.first(), 0);
    EXPECT_DOUBLE_EQ(heard.last(), 1);
}

TEST(BandedPicture, StoppingEndsThePaintingWithoutAPicture)
{
    const BandedPicture picture(canvasOf(smallTable(), DeckTheme::paperLight(), ConnectionStyle::Ink));
    CancellationToken stopped;
    stopped.cancel();
    int bands = 0;
    EXPECT_TRUE(picture
                    .render(
                        1, stopped, [&](double) { ++bands; }, 2, 20)
                    .isNull());
    EXPECT_EQ(bands, 0);

    // Stopped after the third band: the threads take no new band, and nothing comes back.
    CancellationToken midway;
    std::atomic<int> painted = 0;
    const QImage image = picture.render(
        1, midway,
        [&](double) {
            if (++painted == 3)
                midway.cancel();
        },
        2, 20);
    EXPECT_TRUE(image.isNull());
    EXPECT_LT(painted.load(), 6);

    // Through the export's bytes: a reason and no PNG.
    CancellationToken before;
    before.cancel();
    const Exporter::Bytes bytes
        = Exporter::picture(smallTable(), DeckTheme::paperLight(), QStringLiteral("ink"), before);
    EXPECT_TRUE(bytes.data.isEmpty());
    EXPECT_EQ(bytes.error, Exporter::pictureStopped.toString());
}

// Each thread keeps its band's rows from picture to picture: a picture after a larger
// one paints into rows wider and taller than its own, one after a smaller one into rows
// made anew, and every band still fills all its rows.
TEST(BandedPicture, PicturesOneAfterAnotherOnTheSameThreadsGiveTheirWholePictures)
{
    const ExportCanvas canvas = canvasOf(smallTable(), DeckTheme::paperLight(), ConnectionStyle::Pencil);
    const BandedPicture picture(canvas);
    for (const double scale : { 1.0, 2.0, 0.5, 1.0 }) {
        SCOPED_TRACE(scale);
        QImage assembled(picture.pixelsAt(scale), QImage::Format_RGB32);
        assembled.fill(Qt::magenta);
        QMutex lock;
        ASSERT_TRUE(picture.paintBands(
            scale, CancellationToken(),
            [&](const BandedPicture::Band& band) {
                const QMutexLocker locked(&lock);
                QPainter(&assembled).drawImage(0, band.top, band.rows);
            },
            2, 64));
        EXPECT_EQ(between(picture.render(scale, CancellationToken(), {}, 2, 64), assembled, 0).pixels, 0);
    }
}

TEST(BandedPicture, BandsKeepAboutEightAThreadWithinBounds)
{
    EXPECT_EQ(BandedPicture::bandRows(7200, 4), 225);
    EXPECT_EQ(BandedPicture::bandRows(100, 8), 64);
    EXPECT_EQ(BandedPicture::bandRows(90000, 2), 1024);
}

} // namespace
} // namespace qh

#include "DeckExport/ConnectorRuns.h"

#include "DeckExport/ExportCanvas.h"
#include "Design/Theme/DeckTheme.h"
#include "core/TestDecks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qh {
namespace {

// Connectors every way a pen runs: steep and flat stretches of curves between cards
// spread over the table, a start dot on every parent line, and a dashed bridge and a user
// link crossing the others.
ExportCanvas crossingConnectors(ConnectionStyle style)
{
    QList<Card> cards;
    for (qint64 n = 1; n <= 9; ++n) {
        Card card = test::cardAt(n, n == 1 ? std::nullopt : std::optional<qint64>((n - 2) / 3 + 1));
        card.origin = n == 1 ? CardOrigin::Root : CardOrigin::Ai;
        card.x = double((n * 370) % 1300);
        card.y = double(n * 130 + (n % 3) * 90);
        card.width = 300;
        card.height = 200;
        card.branch = int(n % 3);
        cards.append(card);
    }
    Project deck = test::deckOf({});
    for (const Card& card : std::as_const(cards))
        deck.cards.insert(card.id, card);
    deck.links = { test::linkBetween(1, 9, 2, LinkKind::Bridge), test::linkBetween(2, 3, 8, LinkKind::User) };
    return ExportCanvas { deck, DeckTheme::paperLight(), style, *ExportCanvas::pictureBounds(deck) };
}

TEST(ConnectorRuns, BandsAndGroupsOfAnySizeGiveTheConnectorsPaintedWholeExactly)
{
    const struct {
        const char* name;
        ConnectionStyle style;
        double scale;
        int bandRows;
        int groupRows;
    } cases[] = {
        // Hairlines, as on a big deck's picture: steep and flat runs cut at every group.
        { "pencil at a quarter pixel a point", ConnectionStyle::Pencil, 0.28, 53, 7 },
        { "minimal hairlines, one row a group", ConnectionStyle::Minimal, 0.5, 31, 1 },
        // Pens wider than a pixel, walked group after group.
        { "thread at one pixel a point", ConnectionStyle::Thread, 1, 64, 24 },
        { "ink at two pixels a point, groups past the band", ConnectionStyle::Ink, 2, 37, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportCanvas canvas = crossingConnectors(c.style);
        const QList<EdgeData> edges = canvas.edges();
        ASSERT_EQ(edges.size(), 10);
        const QSize size(int(std::lround(canvas.bounds.width() * c.scale)),
            int(std::lround(canvas.bounds.height() * c.scale)));
        std::vector<ConnectorRaster> rasters;
        for (const EdgeData& edge : edges)
            rasters.emplace_back(edge, c.style, false, c.scale, canvas.bounds.topLeft());

        QImage whole(size, QImage::Format_RGB32);
        whole.fill(canvas.theme.canvas.rgb());
        for (const ConnectorRaster& raster : rasters)
            raster.paint(whole);

        QImage banded(size, QImage::Format_RGB32);
        banded.fill(canvas.theme.canvas.rgb());
        std::vector<float> coverage(size_t(size.width()) + 1, 0.0f);
        ConnectorRuns runs; // kept from band to band, as a painting thread keeps it
        for (int top = 0; top < size.height(); top += c.bandRows) {
            const int bottom = std::min(top + c.bandRows, size.height());
            runs.reset(top, bottom, size.width(), c.groupRows);
            for (const ConnectorRaster& raster : rasters)
                runs.add(raster);
            for (int group = 0; group < runs.groups(); ++group)
                runs.paint(group, banded.scanLine(top), banded.bytesPerLine(), coverage.data());
        }
        EXPECT_TRUE(std::all_of(coverage.begin(), coverage.end(), [](float share) { return share == 0; }));
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                differing += whole.pixel(x, y) != banded.pixel(x, y);
                inked += whole.pixel(x, y) != canvas.theme.canvas.rgb();
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 500); // the connectors are there to compare
    }
}

TEST(ConnectorRuns, HairlinesLeaveHiddenPixelsAsTheyAreAndPaintTheRestAsWhole)
{
    // Hidden before the connectors are added, as the picture hides its cards, whole
    // groups' columns are left out as the runs are made; hidden after, only as they paint.
    const struct {
        const char* name;
        ConnectionStyle style;
        double scale;
        bool hiddenFirst;
    } cases[] = {
        { "pencil at a quarter pixel a point", ConnectionStyle::Pencil, 0.28, false },
        { "minimal hairlines at half a pixel a point", ConnectionStyle::Minimal, 0.5, false },
        { "pencil, hidden before it is added", ConnectionStyle::Pencil, 0.28, true },
        { "minimal hairlines, hidden before they are added", ConnectionStyle::Minimal, 0.5, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportCanvas canvas = crossingConnectors(c.style);
        const QSize size(int(std::lround(canvas.bounds.width() * c.scale)),
            int(std::lround(canvas.bounds.height() * c.scale)));
        std::vector<ConnectorRaster> rasters;
        for (const EdgeData& edge : canvas.edges())
            rasters.emplace_back(edge, c.style, false, c.scale, canvas.bounds.topLeft());
        const QRgb table = canvas.theme.canvas.rgb();
        QImage whole(size, QImage::Format_RGB32);
        whole.fill(table);
        for (const ConnectorRaster& raster : rasters)
            raster.paint(whole);

        // Rectangles across the band cuts and past the picture's edges, and stripes, hidden in every
        // band they reach but the last; one ConnectorRuns for all the bands, as a thread
        // keeps it.
        QList<QRect> hidden { QRect(QPoint(-5, 10), QPoint(size.width() / 2, size.height() / 3)),
            QRect(QPoint(size.width() / 3, size.height() / 2), QPoint(size.width() + 9, size.height() - 20)),
            QRect(QPoint(size.width() - 1, 0), QPoint(size.width() - 1, size.height() - 1)) };
        // Narrow stripes, whose edges every steep stretch through them crosses, ending on
        // every row of a group of rows.
        for (int x = 0; x < size.width(); x += 7)
            hidden.append(QRect(x, size.height() / 3 + 5, 3, size.height() / 6 + x / 7 % 7));
        // Rows hidden across the whole picture, ending on every row of a group of rows:
        // the row after them takes every connector crossing it.
        for (int k = 0; k < 7; ++k)
            hidden.append(QRect(0, size.height() * 3 / 5 + k * 16, size.width(), 4 + k));
        constexpr int bandRows = 53;
        QImage banded(size, QImage::Format_RGB32);
        banded.fill(table);
        std::vector<float> coverage(size_t(size.width()) + 1, 0.0f);
        ConnectorRuns runs;
        for (int top = 0; top < size.height(); top += bandRows) {
            const int bottom = std::min(top + bandRows, size.height());
            runs.reset(top, bottom, size.width(), 7);
            if (!c.hiddenFirst) {
                for (const ConnectorRaster& raster : rasters)
                    runs.add(raster);
            }
            // The last band hides nothing: what the others hid goes with the reset.
            if (bottom < size.height()) {
                for (const QRect& rect : hidden)
                    runs.hide(rect.left(), rect.top(), rect.right(), rect.bottom());
            }
            if (c.hiddenFirst) {
                for (const ConnectorRaster& raster : rasters)
                    runs.add(raster);
            }
            for (int group = 0; group < runs.groups(); ++group)
                runs.paint(group, banded.scanLine(top), banded.bytesPerLine(), coverage.data());
        }
        // A hidden pixel beside one that isn't may still take a hairline's step over the
        // two: what it holds then is left to what is painted over it.
        const int lastBand = (size.height() - 1) / bandRows * bandRows;
        const auto hiddenAt = [&](int x, int y) {
            return y < lastBand && std::any_of(hidden.begin(), hidden.end(), [&](const QRect& r) {
                return r.contains(x, y);
            });
        };
        int differing = 0;
        int inkHidden = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb pixel = banded.pixel(x, y);
                if (!hiddenAt(x, y)) {
                    differing += pixel != whole.pixel(x, y);
                } else if (hiddenAt(x - 1, y) && hiddenAt(x + 1, y)) {
                    differing += pixel != table;
                    inkHidden += whole.pixel(x, y) != table;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inkHidden, 200); // the connectors run through what is hidden
    }
}

TEST(ConnectorRuns, AHairlineSharesItsInkBetweenThePixelsItPassesBetweenMoreToTheNearer)
{
    // Straight hairlines a quarter of a pixel from the centre of one column (row) towards
    // the next, each pixel of its two in its own colour channel's worth of the table: the
    // nearer takes three times the ink of the other, the rest none.
    const struct {
        const char* name;
        QPointF from;
        QPointF to;
        bool steep;
    } cases[] = {
        { "steep, between columns 10 and 11", { 21.5, 6 }, { 21.5, 74 }, true },
        { "flat, between rows 20 and 21", { 6, 41.5 }, { 74, 41.5 }, false },
    };
    constexpr double scale = 0.5; // a pixel every two points: the pen is narrower than a pixel
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeData edge;
        edge.p0 = c.from;
        edge.c1 = c.from + (c.to - c.from) / 3;
        edge.c2 = c.from + (c.to - c.from) * 2 / 3;
        edge.p3 = c.to;
        edge.color = QColor(20, 90, 200);
        edge.kind = EdgeData::Kind::Path;
        const ConnectorRaster raster(edge, ConnectionStyle::Straight, false, scale, QPointF(0, 0));
        // Each pixel in a colour of its own, so one taking the other's share shows.
        QImage image(40, 40, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(250 - x, 240 - y, 230 - (x + y) % 7));
        const QImage table = image;
        raster.paint(image);
        const auto inkAt = [&](int x, int y) {
            // How far the pixel went towards the pen, in 256ths, by its red channel.
            const int before = qRed(table.pixel(x, y));
            return (before - qRed(image.pixel(x, y))) * 256.0 / (before - edge.color.red());
        };
        for (int along = 8; along < 32; ++along) {
            const int x = c.steep ? 10 : along;
            const int y = c.steep ? along : 20;
            const int dx = c.steep ? 1 : 0;
            const int dy = c.steep ? 0 : 1;
            const double nearer = inkAt(x, y);
            const double farther = inkAt(x + dx, y + dy);
            EXPECT_NEAR(nearer, 3 * farther, 6) << along;
            EXPECT_GT(farther, 10) << along;
            EXPECT_EQ(image.pixel(x - dx, y - dy), table.pixel(x - dx, y - dy)) << along;
            EXPECT_EQ(image.pixel(x + 2 * dx, y + 2 * dy), table.pixel(x + 2 * dx, y + 2 * dy)) << along;
            // The other channels go the same way as the red.
            for (const int shift : { 8, 0 }) { // green and blue
                const auto channel = [&](QRgb rgb) { return int(rgb >> shift & 0xff); };
                const QRgb pen = edge.color.rgb();
                const double share = nearer / 256;
                const double expected = channel(table.pixel(x, y)) * (1 - share) + channel(pen) * share;
                EXPECT_NEAR(channel(image.pixel(x, y)), expected, 2) << along;
            }
        }
    }
}

} // namespace
} // namespace qh

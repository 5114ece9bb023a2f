#include "Export/StripedPng.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <zlib.h>

namespace qh {
namespace {

// Noise deflates worst and makes every filter's pick differ from its neighbours'; a band of
// flat colour across the middle gives the long matches a picture of cards has.
QImage sample(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool flat = y > size.height() / 3 && y < 2 * size.height() / 3;
            image.setPixel(x, y, flat ? qRgba(240, 236, 228, 255) : random.generate());
        }
    return image;
}

// Whether every chunk's CRC holds and the IDAT chunks' stream inflates whole to `size`
// bytes with its Adler-32: libpng only warns of a wrong Adler-32, and reads on.
bool strictlyWhole(const QByteArray& png, size_t size)
{
    QByteArray stream;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray typed = png.mid(at + 4, 4 + qsizetype(length));
        const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        if (crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())) != crc)
            return false;
        if (typed.startsWith("IDAT"))
            stream += typed.mid(4);
        at += 12 + qsizetype(length);
    }
    std::vector<Bytef> rows(size + 1);
    uLongf inflated = uLongf(rows.size());
    return uncompress(rows.data(), &inflated, reinterpret_cast<const Bytef*>(stream.constData()),
               uLong(stream.size()))
        == Z_OK
        && inflated == size;
}

TEST(StripedPng, ReadsBackAsTheSameColoursInEveryShape)
{
    const struct {
        const char* name;
        QSize size;
        QImage::Format format;
        int threads;
    } cases[] = {
        { "one pixel", { 1, 1 }, QImage::Format_RGB32, 0 },
        { "one row", { 301, 1 }, QImage::Format_RGB32, 4 },
        { "one column", { 1, 300 }, QImage::Format_RGB32, 4 },
        { "exactly one strip", { 64, StripedPng::stripRows }, QImage::Format_RGB32, 4 },
        { "one row past a strip", { 63, StripedPng::stripRows + 1 }, QImage::Format_RGB32, 4 },
        { "several strips and a short last", { 97, 5 * StripedPng::stripRows + 17 }, QImage::Format_RGB32,
            3 },
        { "several strips on one thread", { 50, 3 * StripedPng::stripRows }, QImage::Format_RGB32, 1 },
        { "an alpha channel, dropped", { 40, 2 * StripedPng::stripRows + 3 }, QImage::Format_ARGB32, 2 },
        { "premultiplied alpha", { 33, 140 }, QImage::Format_ARGB32_Premultiplied, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = sample(c.size, c.format, quint32(c.size.width() * 7919 + c.size.height()));
        const std::optional<QByteArray> png = StripedPng::encode(image, CancellationToken(), {}, c.threads);
        ASSERT_TRUE(png);
        EXPECT_TRUE(strictlyWhole(*png, size_t(c.size.height()) * (1 + 3 * size_t(c.size.width()))));
        // libpng checks every chunk's CRC and the stream's Adler-32 as it reads.
        const QImage back = QImage::fromData(*png, "png");
        ASSERT_FALSE(back.isNull());
        EXPECT_FALSE(back.hasAlphaChannel());
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
        // The same bytes however many threads made the strips.
        EXPECT_EQ(StripedPng::encode(image, CancellationToken(), {}, 1), png);
    }
    EXPECT_FALSE(StripedPng::encode(QImage(), CancellationToken()));
}

TEST(StripedPng, StripsOfPiecesCutAnywhereJoinIntoThePicture)
{
    // As the picture's bands hand on their rows: pieces of any height, each in an image of
    // its own, their strips joined in order.
    const QImage image = sample({ 77, 700 }, QImage::Format_RGB32, 11);
    const QList<int> cuts { 0, 1, 130, 131, 400, 699, 700 };
    QList<StripedPng::Strip> strips;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const QImage piece = image.copy(0, cuts.at(i), image.width(), cuts.at(i + 1) - cuts.at(i));
        const std::optional<QList<StripedPng::Strip>> made = StripedPng::strips(piece, 0, piece.height());
        ASSERT_TRUE(made);
        strips.append(*made);
    }
    const QByteArray png = StripedPng::join(image.size(), strips);
    EXPECT_TRUE(strictlyWhole(png, 700 * (1 + 3 * 77)));
    EXPECT_EQ(QImage::fromData(png, "png").convertToFormat(QImage::Format_RGB32), image);

    CancellationToken stopped;
    stopped.cancel();
    EXPECT_FALSE(StripedPng::strips(image, 0, image.height(), stopped));
}

TEST(StripedPng, ProgressClimbsAStripAtATimeAndStoppingLeavesNoPng)
{
    const QImage image = sample({ 120, 6 * StripedPng::stripRows }, QImage::Format_RGB32, 7);
    QList<double> heard;
    ASSERT_TRUE(StripedPng::encode(
        image, CancellationToken(), [&](double share) { heard.append(share); }, 3));
    ASSERT_EQ(heard.size(), 6);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_DOUBLE_EQ(heard.last(), 1);

    CancellationToken before;
    before.cancel();
    int strips = 0;
    EXPECT_FALSE(StripedPng::encode(
        image, before, [&](double) { ++strips; }, 2));
    EXPECT_EQ(strips, 0);

    // Stopped after the second strip: the threads take no new strip, and nothing comes back.
    CancellationToken midway;
    std::atomic<int> made = 0;
    EXPECT_FALSE(StripedPng::encode(
        image, midway,
        [&](double) {
            if (++made == 2)
                midway.cancel();
        },
        2));
    EXPECT_LT(made.load(), 6);
}

} // namespace
} // namespace qh

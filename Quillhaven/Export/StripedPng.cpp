#include "Export/StripedPng.h"

#include "Export/PoolWorkers.h"

#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include <zlib.h>

namespace qh {

namespace {

// zlib's own default: within a few per cent of its smallest for a picture of cards, at
// half the time of the smallest.
constexpr int compression = Z_DEFAULT_COMPRESSION;
// The stream's two header bytes: deflate, a 32 KiB window, the default level.
constexpr char zlibHeader[] = "\x78\x9c";
// An empty last block of fixed codes: every strip ends on a sync flush, and this ends the
// stream.
constexpr char lastBlock[] = "\x03\x00";
constexpr uchar subFilter = 1;
constexpr uchar paethFilter = 4;

void appendBig32(QByteArray& out, quint32 value)
{
    uchar bytes[4];
    qToBigEndian(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

quint32 crcOf(quint32 crc, const void* data, size_t size)
{
    return quint32(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

// A chunk: the length of its data, its type, the data and the CRC of type and data.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBig32(out, quint32(data.size()));
    out.append(type, 4);
    out.append(data);
    appendBig32(out, crcOf(crcOf(0, type, 4), data.constData(), size_t(data.size())));
}

void rgbOf(const QRgb* row, int width, uchar* out)
{
    for (int x = 0; x < width; ++x) {
        out[3 * x] = uchar(qRed(row[x]));
        out[3 * x + 1] = uchar(qGreen(row[x]));
        out[3 * x + 2] = uchar(qBlue(row[x]));
    }
}

// The Paeth predictor's pick of the byte to the left, above, or above and to the left.
inline int paeth(int left, int above, int corner)
{
    const int estimate = left + above - corner;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toCorner = std::abs(estimate - corner);
    if (toLeft <= toAbove && toLeft <= toCorner)
        return left;
    return toAbove <= toCorner ? above : corner;
}

// `row` filtered into `out` after the filter's byte: by Paeth against `above`, or by the
// byte to the left alone where there is no row above.
void filterRow(const uchar* row, const uchar* above, size_t size, uchar* out)
{
    out[0] = above ? paethFilter : subFilter;
    for (size_t i = 0; i < size; ++i) {
        const int left = i >= 3 ? row[i - 3] : 0;
        const int predicted = above ? paeth(left, above[i], i >= 3 ? above[i - 3] : 0) : left;
        out[1 + i] = uchar(row[i] - predicted);
    }
}

// `rows` as raw deflate ending on a byte with a sync flush.
bool deflateRows(const std::vector<uchar>& rows, QByteArray& out)
{
    z_stream stream {};
    if (deflateInit2(&stream, compression, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound is for a finished stream; a sync flush adds an empty block of a few bytes.
    out.resize(qsizetype(deflateBound(&stream, uLong(rows.size())) + 64));
    stream.next_in = const_cast<Bytef*>(rows.data());
    stream.avail_in = uInt(rows.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_SYNC_FLUSH);
    const bool done = result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done;
}

// The strip of rows [from, to) of an image of 32-bit pixels.
std::optional<StripedPng::Strip> stripOf(const QImage& image, int from, int to)
{
    const int width = image.width();
    const size_t rowSize = size_t(width) * 3;
    std::vector<uchar> above(rowSize);
    std::vector<uchar> row(rowSize);
    std::vector<uchar> filtered(size_t(to - from) * (1 + rowSize));
    for (int y = from; y < to; ++y) {
        rgbOf(reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, row.data());
        filterRow(row.data(), y > from ? above.data() : nullptr, rowSize,
            filtered.data() + size_t(y - from) * (1 + rowSize));
        std::swap(above, row);
    }
    StripedPng::Strip strip;
    strip.size = qint64(filtered.size());
    strip.adler = quint32(adler32_z(1, filtered.data(), filtered.size()));
    if (!deflateRows(filtered, strip.deflated))
        return std::nullopt;
    strip.crc = crcOf(0, strip.deflated.constData(), size_t(strip.deflated.size()));
    return strip;
}

QImage thirtyTwoBits(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

std::optional<QList<StripedPng::Strip>> StripedPng::strips(
    const QImage& source, int from, int to, const CancellationToken& token)
{
    const QImage image = thirtyTwoBits(source);
    QList<Strip> strips;
    strips.reserve((to - from + stripRows - 1) / stripRows);
    for (int first = from; first < to; first += stripRows) {
        if (token.isCancelled())
            return std::nullopt;
        std::optional<Strip> strip = stripOf(image, first, std::min(first + stripRows, to));
        if (!strip)
            return std::nullopt;
        strips.append(*std::move(strip));
    }
    return strips;
}

QByteArray StripedPng::join(QSize size, const QList<Strip>& strips)
{
    QByteArray png;
    qsizetype total = 8 + 25 + 12 + 12 + 2 + 4 + 2 + 12;
    for (const Strip& strip : strips)
        total += 12 + strip.deflated.size();
    png.reserve(total);
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBig32(header, quint32(size.width()));
    appendBig32(header, quint32(size.height()));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filters, not interlaced
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", QByteArray(zlibHeader, 2));
    // Each strip an IDAT chunk of its own: together they are the one stream.
    const quint32 idat = crcOf(0, "IDAT", 4);
    quint32 adler = 1;
    for (const Strip& strip : strips) {
        appendBig32(png, quint32(strip.deflated.size()));
        png.append("IDAT", 4);
        png.append(strip.deflated);
        appendBig32(png, quint32(crc32_combine(idat, strip.crc, z_off_t(strip.deflated.size()))));
        adler = quint32(adler32_combine(adler, strip.adler, z_off_t(strip.size)));
    }
    QByteArray end(lastBlock, 2);
    appendBig32(end, adler);
    appendChunk(png, "IDAT", end);
    appendChunk(png, "IEND", {});
    return png;
}

std::optional<QByteArray> StripedPng::encode(const QImage& source, const CancellationToken& token,
    const std::function<void(double)>& progress, int threads)
{
    if (source.isNull())
        return std::nullopt;
    const QImage image = thirtyTwoBits(source);
    const int height = image.height();
    const int count = (height + stripRows - 1) / stripRows;
    std::vector<std::optional<Strip>> made(static_cast<size_t>(count));
    std::atomic<int> next { 0 };
    std::atomic<bool> failed { false };
    int done = 0; // behind `told`
    QMutex told;
    const auto work = [&] {
        for (int index = next++; index < count && !token.isCancelled() && !failed; index = next++) {
            const int first = index * stripRows;
            made[size_t(index)] = stripOf(image, first, std::min(first + stripRows, height));
            if (!made[size_t(index)]) {
                failed = true;
                break;
            }
            QMutexLocker lock(&told);
            ++done;
            if (progress)
                progress(double(done) / count);
        }
    };
    PoolWorkers::run(PoolWorkers::threadsFor(threads, count), work);
    if (token.isCancelled() || failed)
        return std::nullopt;
    QList<Strip> strips;
    strips.reserve(count);
    for (std::optional<Strip>& strip : made)
        strips.append(*std::move(strip));
    return join(image.size(), strips);
}

} // namespace qh

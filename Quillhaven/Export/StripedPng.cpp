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
constexpr uchar zlibHeader[2] = { 0x78, 0x9c };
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

// `row` filtered by Paeth against `above` (zero over the image's first row) into `out`,
// after the filter's byte.
void filterRow(const uchar* row, const uchar* above, size_t size, uchar* out)
{
    out[0] = paethFilter;
    for (size_t i = 0; i < size; ++i) {
        const int left = i >= 3 ? row[i - 3] : 0;
        const int corner = i >= 3 ? above[i - 3] : 0;
        out[1 + i] = uchar(row[i] - paeth(left, above[i], corner));
    }
}

// One strip of rows, filtered and deflated: the raw deflate of its rows, ending on a
// byte (a sync flush) unless it is the last.
struct Strip {
    QByteArray deflated;
    quint32 adler = 1; // of its filtered rows
    size_t size = 0; // of its filtered rows
    quint32 crc = 0; // of its IDAT chunk: the type, the stream's header in the first, the data
};

bool deflateRows(const std::vector<uchar>& rows, bool last, QByteArray& out)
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
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done
        = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done;
}

} // namespace

std::optional<QByteArray> StripedPng::encode(const QImage& source, const CancellationToken& token,
    const std::function<void(double)>& progress, int threads)
{
    if (source.isNull())
        return std::nullopt;
    const QImage image
        = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const size_t rowSize = size_t(width) * 3;
    const int count = (height + stripRows - 1) / stripRows;
    std::vector<Strip> strips(static_cast<size_t>(count));
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const auto rowAt = [&](int y) { return reinterpret_cast<const QRgb*>(bits + y * stride); };

    std::atomic<int> next { 0 };
    std::atomic<bool> failed { false };
    int made = 0; // behind `told`
    QMutex told;
    const auto work = [&] {
        std::vector<uchar> above(rowSize);
        std::vector<uchar> row(rowSize);
        std::vector<uchar> filtered;
        for (int index = next++; index < count && !token.isCancelled() && !failed; index = next++) {
            const int first = index * stripRows;
            const int last = std::min(first + stripRows, height);
            filtered.resize(size_t(last - first) * (1 + rowSize));
            if (first > 0)
                rgbOf(rowAt(first - 1), width, above.data());
            else
                std::fill(above.begin(), above.end(), uchar(0));
            for (int y = first; y < last; ++y) {
                rgbOf(rowAt(y), width, row.data());
                filterRow(
                    row.data(), above.data(), rowSize, filtered.data() + size_t(y - first) * (1 + rowSize));
                std::swap(above, row);
            }
            Strip& strip = strips[size_t(index)];
            strip.size = filtered.size();
            strip.adler = quint32(adler32_z(1, filtered.data(), filtered.size()));
            if (!deflateRows(filtered, index == count - 1, strip.deflated)) {
                failed = true;
                break;
            }
            quint32 crc = crcOf(0, "IDAT", 4);
            if (index == 0)
                crc = crcOf(crc, zlibHeader, sizeof zlibHeader);
            strip.crc = crcOf(crc, strip.deflated.constData(), size_t(strip.deflated.size()));
            QMutexLocker lock(&told);
            ++made;
            if (progress)
                progress(double(made) / count);
        }
    };
    PoolWorkers::run(PoolWorkers::threadsFor(threads, count), work);
    if (token.isCancelled() || failed)
        return std::nullopt;

    QByteArray png;
    qsizetype total = 8 + 25 + 16 + 12;
    for (const Strip& strip : strips)
        total += 12 + strip.deflated.size();
    png.reserve(total + qsizetype(sizeof zlibHeader));
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBig32(header, quint32(width));
    appendBig32(header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filters, not interlaced
    appendChunk(png, "IHDR", header);
    // Each strip its own IDAT chunk: together they are the one stream.
    quint32 adler = 1;
    for (size_t i = 0; i < strips.size(); ++i) {
        const Strip& strip = strips[i];
        const qsizetype size = strip.deflated.size() + (i == 0 ? qsizetype(sizeof zlibHeader) : 0);
        appendBig32(png, quint32(size));
        png.append("IDAT", 4);
        if (i == 0)
            png.append(reinterpret_cast<const char*>(zlibHeader), sizeof zlibHeader);
        png.append(strip.deflated);
        appendBig32(png, strip.crc);
        adler = quint32(adler32_combine(adler, strip.adler, z_off_t(strip.size)));
    }
    QByteArray checksum;
    appendBig32(checksum, adler);
    appendChunk(png, "IDAT", checksum);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace qh

#pragma once

#include "Support/CancellationToken.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <functional>
#include <optional>

namespace qh {

// An opaque image as a PNG of 8-bit RGB, made in strips of rows on several threads at
// once: each strip's rows filtered and deflated on their own, the strips then joined into
// the one zlib stream a PNG holds (each ending on a byte with a sync flush, their checksums
// combined), as pigz joins its blocks. A reader sees an ordinary PNG; the picture of a big
// deck takes a fraction of the seconds QImageWriter spends on it on one thread.
class StripedPng {
public:
    // Rows a strip: a few megabytes of a wide picture, enough to keep the deflate window
    // busy and the strips many.
    static constexpr int stripRows = 128;

    // A run of rows filtered and deflated: a piece of the PNG's stream that needs nothing
    // from the rows before it, its first row being filtered by the pixel to its left alone.
    struct Strip {
        QByteArray deflated; // raw deflate, ending with a sync flush
        quint32 adler = 1; // of the filtered rows
        qint64 size = 0; // of the filtered rows
        quint32 crc = 0; // of `deflated`
    };

    // Rows [from, to) of `image`, strips of up to stripRows rows in order; nothing when
    // `token` was stopped before the last.
    static std::optional<QList<Strip>> strips(
        const QImage& image, int from, int to, const CancellationToken& token = CancellationToken::none());

    // The PNG of an image `size` pixels whose rows the strips hold, in order.
    static QByteArray join(QSize size, const QList<Strip>& strips);

    // The PNG of `image`'s colours (an alpha channel is dropped) on `threads` threads of
    // the global pool (0: one a core). `progress` hears the share of strips made, one call
    // at a time, from the threads. Nothing when stopped, or for a null image.
    static std::optional<QByteArray> encode(const QImage& image, const CancellationToken& token,
        const std::function<void(double)>& progress = {}, int threads = 0);
};

} // namespace qh

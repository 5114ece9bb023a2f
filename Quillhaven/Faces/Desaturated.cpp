/*
 * Moves every pixel of an image toward its luminance grey, in place: amount 0 gives full grey and
 * 1 or more leaves the image untouched.
 */
#include "Faces/Desaturated.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace qh {

void Desaturated::apply(QImage& image) const
{
    if (!enabled || amount >= 1)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Rec. 709 luminance, as a saturation filter keeps it.
            const double grey = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            auto mix = [&](int c) {
                // Premultiplied channels must not exceed alpha, hence the clamp; red 200 over grey
                // 100 at amount 0.5 gives 150.
                return std::clamp(int(std::lround(grey + (c - grey) * amount)), 0, qAlpha(p));
            };
            line[x] = qRgba(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)), qAlpha(p));
        }
    }
}

} // namespace qh

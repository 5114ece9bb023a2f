#pragma once

#include <QFont>

#include <algorithm>
#include <cmath>

namespace qh {

// A font of the unscaled design at the camera's scale, kept in the unit it was made in:
// the design's fonts are sized in pixels, and a pixel size read as points would grow
// with the screen's dots per inch.
inline QFont scaledFont(QFont font, double scale)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * scale));
    return font;
}

} // namespace qh

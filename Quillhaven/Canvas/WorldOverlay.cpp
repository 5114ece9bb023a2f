/*
 * Keeps an overlay widget's camera scale and scales its fonts by it.
 */
#include "Canvas/WorldOverlay.h"

namespace qh {

WorldOverlay::WorldOverlay(QWidget* parent)
    : QWidget(parent)
{
}

void WorldOverlay::setCameraScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    cameraScaleChanged();
    updateGeometry();
    update();
}

QFont WorldOverlay::scaled(QFont font) const
{
    // A font set in pixels reports a point size of -1, so its pixel size is used instead; either
    // way the result is set in points, at least 1.
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    font.setPointSizeF(std::max<qreal>(size * m_scale, 1));
    return font;
}

} // namespace qh

#include "Canvas/CanvasBackground.h"

#include "Design/Paint/GrainTexture.h"

#include <QPainter>
#include <QRadialGradient>

namespace qh {

void CanvasBackground::paint(QPainter& painter, const QRectF& rect, const DeckTheme& theme)
{
    painter.save();
    painter.fillRect(rect, theme.canvas);
    QRadialGradient darkening(rect.center(), deepRadius);
    QColor clear = theme.canvas;
    clear.setAlphaF(0);
    QColor deep = theme.canvasDeep;
    deep.setAlphaF(float(deep.alphaF() * deepOpacity));
    darkening.setColorAt(0, clear);
    darkening.setColorAt(clearRadius / deepRadius, clear);
    darkening.setColorAt(1, deep);
    darkening.setSpread(QGradient::PadSpread);
    painter.fillRect(rect, darkening);
    GrainTexture::overlay(painter, rect, theme.grain, theme.isDark);
    painter.restore();
}

const QImage& CanvasBackground::image(QSize size, qreal devicePixelRatio, const DeckTheme& theme)
{
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (m_image.size() == pixels && m_ratio == devicePixelRatio && m_theme == theme && !m_image.isNull())
        return m_image;
    // The last backdrop drawn by any table: the table a switch of decks makes in place of
    // the last one shares its image instead of drawing the grain again before its first
    // frame. Tables live on the GUI thread only.
    struct Drawn {
        QImage image;
        qreal ratio = 0;
        DeckTheme theme;
    };
    static Drawn drawn;
    if (drawn.image.size() != pixels || drawn.ratio != devicePixelRatio || !(drawn.theme == theme)
        || drawn.image.isNull()) {
        drawn.image = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        drawn.image.setDevicePixelRatio(devicePixelRatio);
        drawn.ratio = devicePixelRatio;
        drawn.theme = theme;
        QPainter painter(&drawn.image);
        paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), theme);
    }
    m_image = drawn.image;
    m_ratio = devicePixelRatio;
    m_theme = theme;
    return m_image;
}

} // namespace qh

#include "Controls/PaperPanel.h"

#include "Controls/PaperLayers.h"
#include "Design/Paint/GrainTexture.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

PaperPanel::PaperPanel(const DeckTheme& theme, qreal radius, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_radius(radius)
    , m_slot(this)
{
    m_slot.layout()->setContentsMargins(shadowMargins());
    setContent(content);
}

void PaperPanel::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    m_kept = QImage();
    update();
}

QRect PaperPanel::paperRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

QMargins PaperPanel::shadowMargins()
{
    // Two deviations of the ambient blur: 14 at the sides, 14 − 8 above, 14 + 8 below.
    return { 14, 6, 14, 22 };
}

void PaperPanel::paint(QPainter& painter, const QRectF& paper, const DeckTheme& theme, qreal radius)
{
    if (paper.isEmpty())
        return;
    const bool dark = theme.isDark;
    const QPainterPath shape = SmoothRect::path(paper, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The ambient shadow is cast by the paper with its contact shadow; at 6 % of a
    // one-point blur the contact shadow adds nothing the eye could tell, so both are
    // cast by the paper's outline.
    const qreal strength = theme.shadowStrength;
    SoftShadow::paint(painter, shape, PaperLayers::faded(theme.shadow, 0.09 * strength), 14, { 0, 8 });
    SoftShadow::paint(painter, shape, PaperLayers::faded(theme.shadow, 0.06 * strength), 1, { 0, 1 });

    painter.fillPath(shape, theme.card);

    // Light at the top, nothing in the middle, shade at the bottom; each half fades to
    // its own colour made clear, so the middle does not turn grey.
    const QColor light = QColor::fromRgbF(1, 1, 1, dark ? 0.035f : 0.4f);
    const QColor shade = PaperLayers::faded(theme.shadow, dark ? 0.08 : 0.025);
    QLinearGradient sheen(paper.center().x(), paper.top(), paper.center().x(), paper.bottom());
    sheen.setColorAt(0, light);
    sheen.setColorAt(0.5, PaperLayers::faded(light, 0));
    sheen.setColorAt(0.5 + 1e-6, PaperLayers::faded(shade, 0));
    sheen.setColorAt(1, shade);
    painter.fillPath(shape, sheen);

    GrainTexture::overlay(painter, shape, theme.grain * (dark ? 0.6 : 0.5), dark);
    PaperLayers::rim(painter, paper, radius, 0.8, theme.cardStroke);
    painter.restore();
}

void PaperPanel::paintEvent(QPaintEvent*)
{
    const qreal scale = devicePixelRatioF();
    const QSize pixels = size() * scale;
    if (m_kept.size() != pixels || m_kept.devicePixelRatio() != scale) {
        m_kept = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_kept.setDevicePixelRatio(scale);
        m_kept.fill(Qt::transparent);
        QPainter painter(&m_kept);
        paint(painter, paperRect(), m_theme, m_radius);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_kept);
}

} // namespace qh

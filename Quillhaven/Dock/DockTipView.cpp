/*
 * Shows one DockTip as a shadowed pill: capsuleSize measures the tip with the style's fonts,
 * sizeHint adds shadowMargin on every side, and paintEvent draws inside capsuleRect at that
 * margin. setTip swaps the text and resizes, so the widget's size follows the current tip.
 */
#include "Dock/DockTipView.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qh {

DockTipView::DockTipView(
    const DockTip& tip, const DeckTheme& theme, const DockTipStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_tip(tip)
    , m_theme(theme)
    , m_style(style)
{
    // The tip takes no clicks or hovers, which go to what lies below; the translucent background
    // lets the shadow margin show through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

void DockTipView::setTip(const DockTip& tip)
{
    m_tip = tip;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSizeF DockTipView::capsuleSize(const DockTip& tip, const DockTipStyle& style)
{
    const QFontMetricsF title(style.title);
    const QFontMetricsF detail(style.detail);
    const qreal width
        = title.horizontalAdvance(tip.title) + style.spacing + detail.horizontalAdvance(tip.detail);
    const qreal height = std::max(title.height(), detail.height());
    return QSizeF(std::ceil(width + 2 * style.pad.width()), std::ceil(height + 2 * style.pad.height()));
}

QSize DockTipView::sizeHint() const
{
    const QSizeF capsule = capsuleSize(m_tip, m_style);
    return QSize(int(capsule.width()) + 2 * shadowMargin, int(capsule.height()) + 2 * shadowMargin);
}

QRectF DockTipView::capsuleRect() const
{
    return QRectF(QPointF(shadowMargin, shadowMargin), capsuleSize(m_tip, m_style));
}

void DockTipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const QPainterPath shape = SmoothRect::path(capsule, capsule.height() / 2);
    SoftShadow::paint(painter, shape, QColor(0, 0, 0, 64), 8, QPointF(0, 4));
    painter.fillPath(shape, Brand::ink);
    const QFontMetricsF title(m_style.title);
    const QRectF text = capsule.adjusted(m_style.pad.width(), 0, -m_style.pad.width(), 0);
    painter.setFont(m_style.title);
    painter.setPen(Brand::cream);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_tip.title);
    painter.setFont(m_style.detail);
    painter.setPen(Brand::crema);
    // The detail starts at the title's measured advance plus the spacing, the same sum capsuleSize
    // used for the width.
    painter.drawText(text.adjusted(title.horizontalAdvance(m_tip.title) + m_style.spacing, 0, 0, 0),
        Qt::AlignLeft | Qt::AlignVCenter, m_tip.detail);
}

} // namespace qh

#include "Dock/DockTipView.h"

#include "Design/Brand.h"
#include "Design/SmoothRect.h"
#include "Design/SoftShadow.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qh {

namespace {

constexpr qreal tipSpacing = 8;
constexpr qreal tipPadX = 14;
constexpr qreal tipPadY = 9;

QFont tipTitleFont()
{
    return Brand::text(12, FontWeight::Bold, false);
}

QFont tipDetailFont()
{
    return Brand::text(11.5, FontWeight::Medium, false);
}

} // namespace

DockTipView::DockTipView(const DockTip& tip, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_tip(tip)
    , m_theme(theme)
{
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

QSizeF DockTipView::capsuleSize(const DockTip& tip)
{
    const QFontMetricsF title(tipTitleFont());
    const QFontMetricsF detail(tipDetailFont());
    const qreal width
        = title.horizontalAdvance(tip.title) + tipSpacing + detail.horizontalAdvance(tip.detail);
    const qreal height = std::max(title.height(), detail.height());
    return QSizeF(std::ceil(width + 2 * tipPadX), std::ceil(height + 2 * tipPadY));
}

QSize DockTipView::sizeHint() const
{
    const QSizeF capsule = capsuleSize(m_tip);
    return QSize(int(capsule.width()) + 2 * shadowMargin, int(capsule.height()) + 2 * shadowMargin);
}

QRectF DockTipView::capsuleRect() const
{
    return QRectF(QPointF(shadowMargin, shadowMargin), capsuleSize(m_tip));
}

void DockTipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const QPainterPath shape = SmoothRect::path(capsule, capsule.height() / 2);
    SoftShadow::paint(painter, shape, QColor(0, 0, 0, 64), 8, QPointF(0, 4));
    painter.fillPath(shape, Brand::ink);
    const QFontMetricsF title(tipTitleFont());
    const QRectF text = capsule.adjusted(tipPadX, 0, -tipPadX, 0);
    painter.setFont(tipTitleFont());
    painter.setPen(Brand::cream);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_tip.title);
    painter.setFont(tipDetailFont());
    painter.setPen(Brand::crema);
    painter.drawText(text.adjusted(title.horizontalAdvance(m_tip.title) + tipSpacing, 0, 0, 0),
        Qt::AlignLeft | Qt::AlignVCenter, m_tip.detail);
}

} // namespace qh

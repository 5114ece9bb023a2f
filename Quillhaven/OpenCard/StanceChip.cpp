#include "OpenCard/StanceChip.h"

#include "Design/Brand.h"
#include "Design/SmoothRect.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {
constexpr qreal stanceChipPadX = 10;
constexpr qreal stanceChipPadY = 6;
constexpr qreal stanceChipRadius = 6;
} // namespace

StanceChip::StanceChip(const QString& label, const QString& hint, bool on, const DeckTheme& theme,
    std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_on(on)
    , m_theme(theme)
{
    setText(label);
    setToolTip(hint.toHtmlEscaped());
    setAccessibleName(label);
    setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QFont StanceChip::font() const
{
    return Brand::text(12, m_on ? FontWeight::Semibold : FontWeight::Regular, false);
}

QSize StanceChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return { int(std::ceil(metrics.horizontalAdvance(text()) + 2 * stanceChipPadX)),
        int(std::ceil(metrics.height() + 2 * stanceChipPadY)) };
}

void StanceChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect());
    if (isDown()) {
        // Pressed: a little smaller about the leading edge, a touch darker.
        box.setWidth(box.width() * 0.975);
        box.setHeight(box.height() * 0.975);
        box.moveTop(box.top() + rect().height() * 0.0125);
    }
    painter.fillPath(SmoothRect::path(box, stanceChipRadius), m_on ? m_theme.ink : m_theme.hover);
    painter.setFont(font());
    painter.setPen(m_on ? m_theme.card : m_theme.ink);
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace qh

/*
 * Draws one theme tile: a scaled preview ground holding a miniature card drawn from the tile's own
 * theme, a rim, and the theme name beneath, coloured from the presenter's theme. The checked state
 * stands for the chosen tile; the hover amount drives the preview's growth and rim darkening only
 * while unchosen. sizeHint() measures the bold name so the tile's size does not change with the
 * choice.
 */
#include "Controls/ThemeSwatch.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// Room around the preview for its hover growth, and between preview and name.
constexpr qreal swatchMargin = 2;
constexpr qreal swatchSpacing = 7;

} // namespace

// The tile's own theme paints the preview and the presenter's theme paints the rim and name.
ThemeSwatch::ThemeSwatch(const DeckTheme& theme, bool selected, const DeckTheme& presenter, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_presenter(presenter)
    , m_hover(this)
{
    setCheckable(true);
    setChecked(selected);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The accessible name is the display name followed by " deck", refreshed whenever the theme
    // changes.
    updateAccessibleName();
}

void ThemeSwatch::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    updateAccessibleName();
    updateGeometry();
    update();
}

void ThemeSwatch::setSelected(bool selected)
{
    setChecked(selected);
    updateGeometry();
    update();
}

void ThemeSwatch::setPresenter(const DeckTheme& presenter)
{
    if (presenter == m_presenter)
        return;
    m_presenter = presenter;
    update();
}

QString ThemeSwatch::displayName(const DeckTheme& theme)
{
    return themeIDLabel(theme.id);
}

QColor ThemeSwatch::accent(const DeckTheme& theme)
{
    // The first branch colour of the theme, or copper when it has none.
    return theme.branches.isEmpty() ? Brand::copper : theme.branches.first();
}

QFont ThemeSwatch::nameFont(bool selected)
{
    return Brand::text(11, selected ? FontWeight::Bold : FontWeight::Medium, false);
}

void ThemeSwatch::updateAccessibleName()
{
    setAccessibleName(displayName(m_theme) + QStringLiteral(" deck"));
}

qreal ThemeSwatch::previewScale() const
{
    // A chosen tile never grows; otherwise the scale runs from 1 to 1.03, so at hover 0.5 it is
    // 1.015.
    return isChecked() ? 1.0 : 1.0 + 0.03 * hoverAmount();
}

QSize ThemeSwatch::sizeHint() const
{
    // The bold name of the chosen tile is the wider one; measure it so choosing never
    // shifts the row.
    const QFontMetricsF metrics(nameFont(true));
    // Width is the wider of the 70-point preview and the name, plus 2 on each side: a 52-wide name
    // gives 74. Height stacks preview, 7-point gap and one line of the name, plus the same
    // margins.
    const qreal width = std::max(previewSize.width(), metrics.horizontalAdvance(displayName(m_theme)));
    const qreal height = previewSize.height() + swatchSpacing + metrics.height();
    return { int(std::ceil(width + 2 * swatchMargin)), int(std::ceil(height + 2 * swatchMargin)) };
}

QRectF ThemeSwatch::previewRect() const
{
    // Horizontally centred, 2 from the top.
    return QRectF(QPointF((width() - previewSize.width()) / 2, swatchMargin), previewSize);
}

void ThemeSwatch::paintMiniature(QPainter& painter, const DeckTheme& theme, QPointF origin)
{
    const QRectF card(origin, miniatureSize);
    const QColor tint = accent(theme);
    const QPainterPath shape = SmoothRect::path(card, 6);
    QColor shadow = theme.shadow;
    // The shadow keeps the theme's shadow colour but weaker: half its alpha on dark paper, 18 % on
    // light.
    shadow.setAlphaF(shadow.alphaF() * (theme.isDark ? 0.5 : 0.18));
    SoftShadow::paint(painter, shape, shadow, 3, QPointF(0, 2));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    painter.fillPath(shape, theme.card);
    // An 18-point wash falls from the accent at 22 % to transparent, topped by a 2.5-point strip
    // of full accent; the clip to the card's shape rounds both at the corners.
    QLinearGradient wash(card.topLeft(), card.topLeft() + QPointF(0, 18));
    QColor top = tint;
    top.setAlphaF(0.22);
    QColor bottom = tint;
    bottom.setAlphaF(0);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillRect(QRectF(card.topLeft(), QSizeF(card.width(), 18)), wash);
    painter.fillRect(QRectF(card.topLeft(), QSizeF(card.width(), 2.5)), tint);
    // Clipping is turned off so the content and rim below are not cut to the card's shape.
    painter.setClipping(false);

    // Content: "Aa" and the accent dot on one row, then two lines of body text.
    const QRectF content = card.adjusted(6, 7, -6, -5);
    QFont aa = theme.title.fontAtSize(12);
    painter.setFont(aa);
    // The Play theme writes its "Aa" in the accent colour, every other theme in its ink.
    painter.setPen(theme.id == ThemeID::Play ? tint : theme.ink);
    const QFontMetricsF metrics(aa);
    const QRectF aaRect(
        content.topLeft(), QSizeF(metrics.horizontalAdvance(QStringLiteral("Aa")), metrics.height()));
    painter.drawText(aaRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Aa"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(content.right() - 8, content.top(), 8, 8));
    // The body lines begin 3 below the taller of the "Aa" line and the 8-point dot.
    qreal y = content.top() + std::max<qreal>(aaRect.height(), 8) + 3;
    QColor line = theme.body;
    line.setAlphaF(line.alphaF() * 0.45);
    painter.setBrush(line);
    // Two 2-point bars, 26 and then 18 wide, 3 apart, the second fainter (45 % then 30 % of the
    // body's alpha).
    painter.drawRoundedRect(QRectF(content.left(), y, 26, 2), 1, 1);
    y += 2 + 3;
    line = theme.body;
    line.setAlphaF(line.alphaF() * 0.3);
    painter.setBrush(line);
    painter.drawRoundedRect(QRectF(content.left(), y, 18, 2), 1, 1);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.cardStroke, 0.6));
    painter.drawPath(SmoothRect::rimPath(card, 6, 0.6));
    painter.restore();
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF preview = previewRect();
    const qreal scale = previewScale();
    const bool selected = isChecked();

    painter.save();
    // Scaling about the preview's centre makes the hover growth spread evenly on all sides.
    painter.translate(preview.center());
    painter.scale(scale, scale);
    painter.translate(-preview.center());
    painter.fillPath(SmoothRect::path(preview, 10), m_theme.canvas);
    // Centres the 48 × 38 card in the 70 × 56 preview, 11 in from the left and 9 from the top.
    paintMiniature(
        painter, m_theme, preview.center() - QPointF(miniatureSize.width(), miniatureSize.height()) / 2);
    if (selected) {
        painter.setPen(QPen(Brand::copper, 2));
        painter.drawPath(SmoothRect::rimPath(preview, 10, 2));
    } else {
        QColor rim = m_presenter.ink;
        // An unchosen rim darkens with hover from 8 % to 18 % of the presenter's ink.
        rim.setAlphaF(0.08 + (0.18 - 0.08) * hoverAmount());
        painter.setPen(QPen(rim, 1));
        painter.drawPath(SmoothRect::rimPath(preview, 10, 1));
    }
    painter.restore();

    const QFont font = nameFont(selected);
    painter.setFont(font);
    painter.setPen(selected ? m_presenter.ink : m_presenter.muted);
    // The name's box spans the full width of the tile, set 7 below the unscaled preview.
    const QRectF name(0, preview.bottom() + swatchSpacing, width(), QFontMetricsF(font).height());
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop, displayName(m_theme));
}

} // namespace qh

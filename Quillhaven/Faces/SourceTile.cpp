/*
 * Implements the source tile widget. layOut() computes the text blocks and the total height for a
 * given width, and both heightForWidth and paintEvent use it, so the size and the painting stay in
 * step. Hover drives a 120 ms eased animation whose value strengthens the wash and the arrow.
 * Press is a plain flag, set on a left press and cleared on release, and the page opens only on a
 * release inside the tile. Favicon arrivals for this tile's domain trigger a repaint, and opening
 * goes through pageAddress, so only http or https pages reach the opener.
 */
#include "Faces/SourceTile.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/DoorPressStyle.h"
#include "Faces/FaceText.h"
#include "Faces/Favicons.h"
#include "Faces/SourceStrip.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

namespace {

constexpr double tileGap = 12; // between the number and the text column
// The vertical gap between the site row, title, claim and snippet.
constexpr double tileRowGap = 5;

QFont tileDomainFont()
{
    return Brand::text(11, FontWeight::Semibold, false);
}
QFont tileArrowFont()
{
    return Brand::text(9.5, FontWeight::Semibold, false);
}
QFont tileTitleFont(const DeckTheme& theme)
{
    FontSpec spec = theme.title;
    spec.size = 14.5;
    spec.weight = FontWeight::Semibold;
    return spec.font();
}
QFont tileSnippetFont(const DeckTheme& theme)
{
    FontSpec spec = theme.bodyFont;
    spec.size = 12.5;
    spec.italic = true;
    return spec.font();
}
const QString tileArrow = QStringLiteral("\u2197");

} // namespace

// What layOut produces for one width: the site row's height, the wrapped text blocks, and the
// total height rounded up.
struct SourceTile::Lines {
    double siteRow = 0;
    FaceText title;
    FaceText claim;
    FaceText snippet;
    double height = 0;
};

SourceTile::SourceTile(int index, const WebSource& source, const DeckTheme& theme, Favicons* favicons,
    QWidget* parent, Opener open)
    : QWidget(parent)
    , m_index(index)
    , m_source(source)
    , m_theme(theme)
    , m_favicons(favicons)
    , m_open(std::move(open))
{
    // Without an opener, the tile hands pages to the desktop's default handler.
    if (!m_open)
        m_open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setToolTip(source.url);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(source.title + QStringLiteral(", ") + source.domain);
    setAccessibleDescription(QStringLiteral("Opens the page in your browser"));
    // The fixed vertical policy with height-for-width lets layouts ask heightForWidth for the
    // height at the width they give.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    m_hover.setDuration(120);
    m_hover.setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the hover animation repaints; qOverload picks the update slot that takes no
    // arguments.
    connect(&m_hover, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (m_favicons) {
        // Favicons announces every arriving domain, but only this tile's domain repaints;
        // paintEvent then asks for the icon again.
        connect(m_favicons, &Favicons::arrived, this, [this](const QString& domain) {
            if (domain == m_source.domain)
                update();
        });
    }
}

std::optional<QUrl> SourceTile::pageAddress(const QString& url)
{
    // StrictMode rejects malformed input instead of fixing it up; surrounding whitespace is
    // trimmed first.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    // The scheme is compared case-insensitively, and a URL without a host, such as "http:foo",
    // yields none.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

void SourceTile::openPage()
{
    if (const std::optional<QUrl> page = pageAddress(m_source.url))
        m_open(*page);
}

void SourceTile::copyLink() const
{
    // Copies the stored URL as it is, not the checked address, so it also copies a link that
    // openPage would refuse.
    QGuiApplication::clipboard()->setText(m_source.url);
}

double SourceTile::hoverAmount() const
{
    return m_hover.currentValue().toDouble();
}

void SourceTile::setHoverNow(bool hover)
{
    m_hover.stop();
    m_hover.setDirection(hover ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // Jumps straight to the animation's end or start: a current time of 120 gives the value 1, and
    // 0 gives 0.
    m_hover.setCurrentTime(hover ? m_hover.duration() : 0);
    update();
}

void SourceTile::setHover(bool hover)
{
    const QAbstractAnimation::Direction direction
        = hover ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    // If it is already easing the same way, restarting would jump it back to the start.
    if (m_hover.direction() == direction && m_hover.state() == QAbstractAnimation::Running)
        return;
    // Restoring the current time after restart lets a reversal ease back from where it was, so
    // leaving halfway through fades from the half value rather than from full.
    const int at = m_hover.currentTime();
    m_hover.stop();
    m_hover.setDirection(direction);
    m_hover.start();
    m_hover.setCurrentTime(at);
}

SourceTile::Lines SourceTile::layOut(double width) const
{
    Lines lines;
    // The text column is the width less both paddings, the number column and the gap, and never
    // below 1: at width 400 it is 400 − 24 − 12 − 12 = 352.
    const double column = std::max(1.0, width - 2 * padding - numberColumn - tileGap);
    // The site row is as tall as the taller of the 14-point icon and the domain font.
    lines.siteRow = std::max(iconSize, QFontMetricsF(tileDomainFont()).height());
    lines.title = FaceText(m_source.title, tileTitleFont(m_theme), column, { 0, 2, true });
    double height = lines.siteRow + tileRowGap + lines.title.height();
    // Claim and snippet each add a row gap only when present, so an empty one takes no space.
    if (!m_source.claim.isEmpty()) {
        lines.claim = FaceText(QStringLiteral("Supports: ") + m_source.claim,
            Brand::text(12, FontWeight::Medium, false), column, { 0, 0, true });
        height += tileRowGap + lines.claim.height();
    }
    if (!m_source.snippet.isEmpty()) {
        lines.snippet = FaceText(QStringLiteral("\u201C") + m_source.snippet + QStringLiteral("\u201D"),
            tileSnippetFont(m_theme), column, { 2, 3, true });
        height += tileRowGap + lines.snippet.height();
    }
    // Rounded up so that the integer height from heightForWidth never cuts off the last line.
    lines.height = std::ceil(height + 2 * padding);
    return lines;
}

int SourceTile::heightForWidth(int width) const
{
    return int(layOut(width).height);
}

QSize SourceTile::sizeHint() const
{
    // Suggests at least 400 points wide, or the current width when it is wider, with the height
    // that width needs.
    const int width = std::max(this->width(), 400);
    return { width, heightForWidth(width) };
}

void SourceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Inset by 0.3 so the 0.6-wide stroke lies fully inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3);
    const double hover = hoverAmount();
    const double press = m_pressed ? 1 : 0;
    DoorPressStyle::transform(painter, box, press);

    // The corners are 3 points tighter than the theme's radius, but never under 4.
    const QPainterPath shape = SmoothRect::path(box, std::max(m_theme.radius - 3, 4.0));
    QColor wash = m_theme.hover;
    // Hover raises the wash's alpha by up to 60%, capped at fully opaque: an alpha of 0.5 reaches
    // 0.8 at full hover.
    wash.setAlphaF(float(std::min(1.0, wash.alphaF() * (1 + 0.6 * hover))));
    painter.fillPath(shape, wash);
    painter.setPen(QPen(m_theme.cardStroke, 0.6));
    painter.drawPath(shape);

    // Lays out again at the current width, which matches what heightForWidth reported for that
    // width.
    const Lines lines = layOut(width());
    const double left = padding;
    double y = padding;
    painter.setFont(Brand::display(11));
    painter.setPen(m_theme.muted);
    // The index is right-aligned in the number column, 2 points below the top padding.
    painter.drawText(QRectF(left, y + 2, numberColumn, QFontMetricsF(Brand::display(11)).height()),
        Qt::AlignRight | Qt::AlignTop, QString::number(m_index));

    const double textLeft = left + numberColumn + tileGap;
    const double textRight = width() - padding;
    const QRectF icon(textLeft, y + (lines.siteRow - iconSize) / 2, iconSize, iconSize);
    const QImage image = m_favicons ? m_favicons->icon(m_source.domain) : QImage();
    SourceStrip::paintIcon(painter, icon, m_source.domain, image, m_theme);
    const QFontMetricsF arrowMetrics(tileArrowFont());
    const double arrowWidth = arrowMetrics.horizontalAdvance(tileArrow);
    const double domainLeft = icon.right() + 6;
    painter.setFont(tileDomainFont());
    painter.setPen(m_theme.muted);
    const QFontMetricsF domainMetrics(tileDomainFont());
    // The domain gets the space between the icon and the arrow, less a 6-point gap, and is elided
    // when it is longer.
    const double domainRoom = std::max(0.0, textRight - arrowWidth - 6 - domainLeft);
    painter.drawText(QRectF(domainLeft, y, domainRoom, lines.siteRow), Qt::AlignLeft | Qt::AlignVCenter,
        domainMetrics.elidedText(m_source.domain, Qt::ElideRight, domainRoom));
    QColor arrow = m_theme.muted;
    // The arrow goes from half its alpha at rest to full alpha under hover.
    arrow.setAlphaF(float(arrow.alphaF() * (0.5 + 0.5 * hover)));
    painter.setFont(tileArrowFont());
    painter.setPen(arrow);
    painter.drawText(QRectF(textRight - arrowWidth, y, arrowWidth, lines.siteRow),
        Qt::AlignRight | Qt::AlignVCenter, tileArrow);
    y += lines.siteRow + tileRowGap;

    lines.title.paint(painter, QPointF(textLeft, y), m_theme.ink);
    y += lines.title.height();
    if (!lines.claim.isEmpty()) {
        y += tileRowGap;
        lines.claim.paint(painter, QPointF(textLeft, y), m_theme.body);
        y += lines.claim.height();
    }
    if (!lines.snippet.isEmpty()) {
        y += tileRowGap;
        lines.snippet.paint(painter, QPointF(textLeft, y), m_theme.muted);
    }
    // Darkening comes last so the press shade lies over all the content.
    DoorPressStyle::darken(painter, box, press);
}

void SourceTile::enterEvent(QEnterEvent*)
{
    setHover(true);
}

void SourceTile::leaveEvent(QEvent*)
{
    setHover(false);
}

void SourceTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void SourceTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release that did not follow a left press on this tile is passed on.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // Releasing outside the tile cancels the click.
    if (rect().contains(event->position().toPoint()))
        openPage();
}

void SourceTile::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Both actions call the same methods as a click does, so opening from the menu goes through
    // the same address check.
    menu.addAction(QStringLiteral("Open in Browser"), this, [this] { openPage(); });
    menu.addAction(QStringLiteral("Copy Link"), this, [this] { copyLink(); });
    menu.exec(event->globalPos());
}

} // namespace qh

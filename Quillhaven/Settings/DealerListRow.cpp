/*
 * Draws one lens row of the Dealers list by hand: a rounded wash for hover or selection, the
 * emblem at the left, then the name, with the DEFAULT mark and the edited dot packed in from the
 * right edge. showLens takes a lens's new state and repaints only when something drawn has
 * changed. sizeHint follows the name font, and the elided name is cached between paints.
 */
#include "Settings/DealerListRow.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/DealerEmblem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

QFont rowNameFont(bool on)
{
    // The selected row's name is bold, which is why a change of selection can change the row's
    // height.
    return Brand::text(13, on ? FontWeight::Bold : FontWeight::Semibold, false);
}

QFont defaultMarkFont()
{
    QFont font = Brand::text(8.5, FontWeight::Bold, false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

} // namespace

DealerListRow::DealerListRow(const DealerProfile& dealer, bool on, bool isDefault, bool edited,
    const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_dealer(dealer)
    , m_on(on)
    , m_default(isDefault)
    , m_edited(edited)
    , m_theme(theme)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(dealer.name);
    if (edited)
        setToolTip(QStringLiteral("Edited"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DealerListRow::showLens(const DealerProfile& dealer, bool on, bool isDefault, bool edited)
{
    // A keystroke changes one lens of a long list: the others keep their row as it is,
    // with no repaint and no new accessible name.
    const bool shownAsBefore = on == m_on && isDefault == m_default && edited == m_edited
        && dealer.name == m_dealer.name && dealer.emblem == m_dealer.emblem;
    // The profile is kept even when nothing drawn changes, so dealer() also carries the fields the
    // row does not show.
    m_dealer = dealer;
    if (shownAsBefore)
        return;
    const bool resized = on != m_on;
    m_on = on;
    m_default = isDefault;
    m_edited = edited;
    setAccessibleName(dealer.name);
    setToolTip(edited ? QStringLiteral("Edited") : QString());
    if (resized)
        updateGeometry();
    update();
}

QSize DealerListRow::sizeHint() const
{
    // With the default style the height is the taller of the name font's line and the 13 emblem,
    // plus 7 above and below; a 17 high line gives 31.
    const qreal line = std::max<qreal>(QFontMetricsF(rowNameFont(m_on)).height(), m_look.emblem);
    return QSize(176, int(std::ceil(line + 2 * m_look.inset.height())));
}

void DealerListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_on || m_hover) {
        QColor wash = m_theme.hover;
        if (m_on)
            wash.setAlphaF(std::min(1.0, wash.alphaF() * 1.6));
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        painter.fillPath(shape, wash);
    }
    const QColor copper = m_theme.isDark ? Brand::copperHi : Brand::copperDeep;
    qreal x = m_look.inset.width();
    const qreal mid = box.center().y();
    DealerEmblem { m_dealer.emblem, m_on ? copper : m_theme.muted, m_look.emblem }.paintKept(
        painter, QRectF(x, mid - m_look.emblem / 2, m_look.emblem, m_look.emblem));
    x += m_look.emblem + m_look.apart;

    // Marks take room from the right edge inward: DEFAULT first, then the dot, each leaving a 9
    // gap before whatever comes next.
    qreal right = box.right() - m_look.inset.width();
    if (m_default) {
        painter.setFont(defaultMarkFont());
        const QString mark = QStringLiteral("DEFAULT");
        const qreal width = QFontMetricsF(painter.font()).horizontalAdvance(mark);
        painter.setPen(copper);
        painter.drawText(
            QRectF(right - width, box.top(), width, box.height()), Qt::AlignVCenter | Qt::AlignRight, mark);
        right -= width + m_look.apart;
    }
    if (m_edited) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::copper);
        painter.drawEllipse(QRectF(right - 5, mid - 2.5, 5, 5));
        right -= 5 + m_look.apart;
    }
    painter.setFont(rowNameFont(m_on));
    painter.setPen(m_theme.ink);
    // On a 176 wide row with no marks, right is 167 and x is 9 + 13 + 9 = 31, so the name gets 167
    // - 4 + 9 - 31 = 141; a negative width is clamped to 0.
    const QRectF nameBox(x, box.top(), std::max<qreal>(0, right - 4 + m_look.apart - x), box.height());
    const QFontMetricsF metrics(painter.font());
    // On the line drawText centres in nameBox: its ascent and descent split the height.
    painter.drawStaticText(QPointF(nameBox.left(), nameBox.top() + (nameBox.height() - metrics.height()) / 2),
        shownName(painter.font(), nameBox.width()));
}

const QStaticText& DealerListRow::shownName(const QFont& font, qreal width)
{
    if (m_shownName.name != m_dealer.name || m_shownName.font != font || m_shownName.width != width) {
        QStaticText text(QFontMetricsF(font).elidedText(m_dealer.name, Qt::ElideRight, width));
        text.setTextFormat(Qt::PlainText);
        m_shownName = { m_dealer.name, font, width, text };
    }
    return m_shownName.text;
}

void DealerListRow::enterEvent(QEnterEvent* event)
{
    // Hover only changes the wash, so a repaint is enough; the base class still sees the event.
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DealerListRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace qh

/*
 * Lays out the More popover as a heading, the card's action rows, a rule and four fixed gesture
 * tips, each row placed by rowRect from the style and m_actionCount. Mouse tracking keeps m_hover
 * on the row under the pointer; a left press records m_pressed, and a release on that same row
 * runs its action, then the dismiss callback. Tip rows carry no action, so they highlight but
 * never run.
 */
#include "Dock/MoreActions.h"

#include "Dock/DockRowStyle.h"
#include "Dock/Hint.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace qh {

MoreActions::MoreActions(const QList<ContextStrip::CardAction>& actions, const DeckTheme& theme,
    const MoreActionsStyle& style, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_style(style)
    , m_dismiss(std::move(dismiss))
{
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("This card"));
    setActions(actions);
}

QList<MoreActions::Row> MoreActions::rowsFor(const QList<ContextStrip::CardAction>& actions)
{
    QList<Row> rows;
    for (const auto& action : actions)
        rows << Row { action.title, action.key, action.on, action.run };
    // The tips follow the actions with an empty run, which titleColor dims and the release handler
    // skips.
    rows << Row { QStringLiteral("Think harder on a door"), QStringLiteral("Alt+click"), false, {} }
         << Row { QStringLiteral("Search the web on a door"), QStringLiteral("Ctrl+click"), false, {} }
         << Row { QStringLiteral("Move between cards"), QStringLiteral("← → ↑ ↓"), false, {} }
         << Row { QStringLiteral("Move a whole branch"), QStringLiteral("Alt+drag"), false, {} };
    return rows;
}

void MoreActions::setActions(const QList<ContextStrip::CardAction>& actions)
{
    m_rows = rowsFor(actions);
    m_actionCount = actions.size();
    // Indices into the old rows could point at the wrong row now, so hover and press are cleared.
    m_hover = -1;
    m_pressed = -1;
    resize(sizeHint());
    updateGeometry();
    update();
}

QColor MoreActions::titleColor(const Row& row, const DeckTheme& theme)
{
    if (row.on)
        return Hint::accent(theme);
    QColor ink = theme.ink;
    ink.setAlphaF(row.run ? 0.9 : 0.6);
    return ink;
}

qreal MoreActions::rowHeight() const
{
    return std::ceil(QFontMetricsF(m_style.title).height()) + 2 * m_style.rowPad.height();
}

qreal MoreActions::headingHeight() const
{
    return std::ceil(QFontMetricsF(m_style.heading).height()) + 4;
}

QRectF MoreActions::rowRect(int i) const
{
    // Rows from m_actionCount on are the tips and sit below the separator block. With pad 10,
    // spacing 2, heading H, row height R and two actions, row 1 starts at 14 + H + R and row 2,
    // the first tip, at 29 + H + 2R.
    qreal y = m_style.pad + headingHeight() + m_style.rowSpacing + i * (rowHeight() + m_style.rowSpacing);
    if (i >= m_actionCount)
        y += m_style.separatorBlock + m_style.rowSpacing;
    return QRectF(m_style.pad, y, width - 2 * m_style.pad, rowHeight());
}

QSize MoreActions::sizeHint() const
{
    const QRectF last = rowRect(int(m_rows.size()) - 1);
    return QSize(width, int(std::ceil(last.bottom() + m_style.pad)));
}

int MoreActions::rowAt(QPointF point) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (rowRect(i).contains(point))
            return i;
    }
    return -1;
}

void MoreActions::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(m_style.heading);
    painter.setPen(m_theme.muted);
    painter.drawText(QRectF(m_style.pad + 10, m_style.pad, width - 2 * m_style.pad - 20, headingHeight() - 4),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("THIS CARD"));
    const DockRowStyle style { m_theme };
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const QRectF r = rowRect(i);
        // The pressed look shows only while the pointer is still over the pressed row.
        style.paint(painter, r, i == m_pressed && i == m_hover, i == m_hover);
        painter.setFont(m_style.title);
        painter.setPen(titleColor(row, m_theme));
        painter.drawText(r.adjusted(m_style.rowPad.width(), 0, -m_style.rowPad.width(), 0),
            Qt::AlignLeft | Qt::AlignVCenter, row.title);
        if (row.key) {
            painter.setFont(m_style.key);
            painter.setPen(m_theme.muted);
            painter.drawText(r.adjusted(m_style.rowPad.width(), 0, -m_style.rowPad.width(), 0),
                Qt::AlignRight | Qt::AlignVCenter, *row.key);
        }
    }
    // The rule lies 5 below the last action's spacing, inside the separator block rowRect leaves
    // before the tips.
    const qreal ruleY = rowRect(int(m_actionCount) - 1).bottom() + m_style.rowSpacing + 5;
    painter.fillRect(QRectF(m_style.pad, ruleY, width - 2 * m_style.pad, 1), m_theme.rule);
}

void MoreActions::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = rowAt(event->position());
    if (hit != m_hover) {
        m_hover = hit;
        update();
    }
}

void MoreActions::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void MoreActions::mousePressEvent(QMouseEvent* event)
{
    // Any other button clears the press, so its release runs nothing.
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position()) : -1;
    update();
}

void MoreActions::mouseReleaseEvent(QMouseEvent* event)
{
    const int hit = rowAt(event->position());
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (hit < 0 || hit != pressed)
        return;
    // Copied out first, since the action may replace m_rows through setActions while it runs.
    const std::function<void()> run = m_rows[hit].run;
    if (!run)
        return;
    run();
    if (m_dismiss)
        m_dismiss();
}

} // namespace qh

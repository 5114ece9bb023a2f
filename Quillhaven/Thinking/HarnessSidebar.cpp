/*
 * Paints the thinking panel's list of pages and turns clicks on it into page choices. rowRect is
 * the one place a row's geometry comes from: paintEvent draws each symbol, title and review badge
 * inside it, and mousePressEvent tests clicks against it, so a layout change there moves drawing
 * and hit area together. setCurrent and setReviewCount only store their value and schedule a
 * repaint. A click emits chosen but leaves m_current alone; the highlight moves only when the
 * owner calls setCurrent.
 */
#include "Thinking/HarnessSidebar.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PanelSymbol.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace qh {

namespace {

// Inset of the heading, rows and footer from the sidebar's edges; each row is this much narrower
// on both sides.
constexpr qreal sidebarPadding = 18;
constexpr qreal sidebarRowHeight = 38; // 11 above and below a 16-point line
constexpr qreal rowGap = 8;

} // namespace

HarnessSidebar::HarnessSidebar(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    // The width is fixed, so every row spans 168 − 2 × 18 = 132 points.
    setFixedWidth(width);
    setCursor(Qt::PointingHandCursor);
}

void HarnessSidebar::setCurrent(HarnessPanel page)
{
    m_current = page;
    update();
}

void HarnessSidebar::setReviewCount(qsizetype count)
{
    m_reviewCount = count;
    update();
}

QRectF HarnessSidebar::rowRect(HarnessPanel page) const
{
    const QFontMetricsF heading(Brand::text(10, FontWeight::Bold, false));
    // Rows begin below the heading, 14 points, and one gap; with a 13-point heading line the first
    // row's top is 18 + 13 + 14 + 8 = 53.
    const qreal top = sidebarPadding + heading.height() + 14 + rowGap;
    const qsizetype index = HarnessPanels::all().indexOf(page);
    // Each later row sits one row height plus one gap lower, so with that top the second row
    // starts at 53 + 46 = 99.
    return QRectF(sidebarPadding, top + qreal(index) * (sidebarRowHeight + rowGap),
        width - 2 * sidebarPadding, sidebarRowHeight);
}

void HarnessSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_theme.canvas);

    QFont heading = Brand::text(10, FontWeight::Bold, false);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter.setFont(heading);
    painter.setPen(m_theme.muted);
    painter.drawText(QPointF(sidebarPadding, sidebarPadding + QFontMetricsF(heading).ascent()),
        QStringLiteral("YOUR THINKING"));

    const QFont title = Brand::text(12, FontWeight::Medium, false);
    const QFont badge = Brand::text(10, FontWeight::Bold, false);
    for (const HarnessPanel page : HarnessPanels::all()) {
        const QRectF row = rowRect(page);
        // Only the current page's row gets the rounded hover wash behind its symbol and title.
        if (page == m_current)
            painter.fillPath(SmoothRect::path(row, 8), m_theme.hover);
        const QRectF symbol(row.left() + 10, row.center().y() - 8, 18, 16);
        PanelSymbol::paint(painter, PanelSymbol::of(page), symbol, m_theme.ink);
        painter.setFont(title);
        painter.setPen(m_theme.ink);
        const QFontMetricsF metrics(title);
        const qreal x = symbol.right() + 9;
        const QString text = PageHelpers::sidebarTitle(page);
        // The baseline is placed so the title's full line height is centred on the row's middle,
        // not just its capitals.
        painter.drawText(QPointF(x, row.center().y() - metrics.height() / 2 + metrics.ascent()), text);
        // A count of zero draws no badge; otherwise the count is drawn 9 points after the title's
        // measured advance.
        if (page == HarnessPanel::Review && m_reviewCount > 0) {
            painter.setFont(badge);
            painter.setPen(m_theme.isDark ? Brand::copperHi : Brand::copperDeep);
            const QFontMetricsF small(badge);
            painter.drawText(QPointF(x + metrics.horizontalAdvance(text) + 9,
                                 row.center().y() - small.height() / 2 + small.ascent()),
                QString::number(m_reviewCount));
        }
    }

    QFont footer = Brand::text(11, FontWeight::Regular, true);
    painter.setFont(footer);
    painter.setPen(m_theme.muted);
    const QFontMetricsF metrics(footer);
    const qreal lineHeight = metrics.height() + 4;
    // The two footer lines are anchored to the bottom edge; with a 14-point line and a 500-point
    // height, lineHeight is 18 and top is 500 − 18 − 36 + 4 = 450.
    const qreal top = height() - sidebarPadding - 2 * lineHeight + 4;
    painter.drawText(
        QPointF(sidebarPadding, top + metrics.ascent()), QStringLiteral("Cards stay the record."));
    painter.drawText(QPointF(sidebarPadding, top + lineHeight + metrics.ascent()),
        QStringLiteral("You choose what matters."));
}

void HarnessSidebar::mousePressEvent(QMouseEvent* event)
{
    for (const HarnessPanel page : HarnessPanels::all()) {
        // The first row containing the point wins; clicks on the heading, on the gaps or on the
        // footer emit nothing.
        if (rowRect(page).contains(event->position())) {
            Q_EMIT chosen(page);
            return;
        }
    }
}

} // namespace qh

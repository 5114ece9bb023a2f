/*
 * Lays out and paints the issue bar from its issue list and two flags: whether the list is open
 * and whether Fix is offered. Every geometry question goes through rows(), which measures the open
 * list at the current width and gives the header row's top. That way height, hit areas and
 * painting agree on where the header sits. Setters repaint only on a real change, and announce a
 * new height when the list or its openness changes. A press on the count toggles the list, and a
 * press on Fix emits fixPressed.
 */
#include "Pages/IssueBar.h"

#include "Design/Brand/Brand.h"
#include "Design/Theme/InstalledFaces.h"
#include "Pages/PaneSymbol.h"
#include "Pages/PaneTip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

IssueBar::IssueBar(QWidget* parent)
    : PaneBand(QColor(162, 58, 34), 0.93, parent)
{
    // Tracking lets mouseMoveEvent see moves with no button held, so the cursor can change over
    // the count and over Fix.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

QString IssueBar::countText(qsizetype count)
{
    // A count of 1 reads "1 problem on the page"; 0 and 7 both get the plural.
    return QStringLiteral("%1 problem%2 on the page")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString IssueBar::line(const PagePreviews::Issue& issue)
{
    // The source is added only when it is present and not empty, as in "x is undefined
    // (app.js:4)".
    if (issue.source && !issue.source->isEmpty())
        return issue.message + QStringLiteral(" (") + *issue.source + u')';
    return issue.message;
}

void IssueBar::setIssues(const QList<PagePreviews::Issue>& issues)
{
    // An equal list returns early, so a repeated report neither repaints nor makes the pane lay
    // out again.
    if (m_issues == issues)
        return;
    m_issues = issues;
    QStringList lines;
    for (const PagePreviews::Issue& issue : issues)
        lines.append(line(issue));
    // The accessible description holds every issue, not only the five the list shows, and the tip
    // over the count reads it too.
    setAccessibleName(countText(issues.size()));
    setAccessibleDescription(lines.join(u'\n'));
    // The height depends on the rows while the list is open, so the pane is told to ask heightFor
    // again.
    Q_EMIT heightChanged();
    update();
}

void IssueBar::setFixOffered(bool offered)
{
    if (m_fix == offered)
        return;
    // Fix sits in the header row, so offering it changes no height and only repaints.
    m_fix = offered;
    update();
}

void IssueBar::setListOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT heightChanged();
    update();
}

QFont IssueBar::countFont() const
{
    return Brand::text(11 * scale(), FontWeight::Semibold, false);
}

QFont IssueBar::fixFont() const
{
    return Brand::text(11 * scale(), FontWeight::Bold, false);
}

QFont IssueBar::rowFont() const
{
    QFont mono = InstalledFaces::shared().codeFont();
    // At least one pixel, so a tiny scale never asks for a zero font size.
    mono.setPixelSize(std::max(1, qRound(10 * scale())));
    return mono;
}

QList<QRectF> IssueBar::rows(int width, qreal* headerTop) const
{
    QList<QRectF> result;
    qreal y = padY * scale();
    if (m_open) {
        const QFontMetricsF metrics(rowFont());
        // Rows fill the width less the side padding, and are never narrower than one pixel.
        const qreal inner = std::max(1.0, width - 2 * padX * scale());
        for (qsizetype i = 0; i < std::min<qsizetype>(listed, m_issues.size()); ++i) {
            // Each row wraps at any character and is capped at two lines; paintEvent clips its
            // text to this rectangle.
            const QRectF bound = metrics.boundingRect(
                QRectF(0, 0, inner, 1e6), Qt::TextWrapAnywhere | Qt::AlignLeft, line(m_issues.at(i)));
            const qreal height = std::min(bound.height(), 2 * metrics.lineSpacing());
            result.append(QRectF(padX * scale(), y, inner, height));
            y += height + 3 * scale();
        }
        // Rows are 3 apart; after the last row the gap grows to 6 before the header.
        if (!result.isEmpty())
            y += (6 - 3) * scale();
    }
    *headerTop = y;
    return result;
}

int IssueBar::heightFor(int width) const
{
    qreal top = 0;
    rows(width, &top);
    // Closed, at scale 1, the header starts at 6 and the bar is 6 + 19 + 6 = 31 high; ceil keeps a
    // fractional scale from cutting off the bottom.
    return int(std::ceil(top + (headerHeight + padY) * scale()));
}

QRectF IssueBar::countArea() const
{
    qreal top = 0;
    rows(width(), &top);
    // The symbol's box is 5% wider than its 9.5 size, and the count starts 6 past it, matching
    // where paintEvent draws them.
    const qreal symbol = 9.5 * scale() * 1.05;
    const qreal x = padX * scale() + symbol + 6 * scale();
    const qreal textWidth = QFontMetricsF(countFont()).horizontalAdvance(countText(m_issues.size()));
    return QRectF(x, top, textWidth, headerHeight * scale());
}

QRectF IssueBar::fixArea() const
{
    // An empty rectangle contains no point, so hover, tips and presses ignore Fix while it isn't
    // offered.
    if (!m_fix)
        return {};
    qreal top = 0;
    rows(width(), &top);
    const qreal textWidth = QFontMetricsF(fixFont()).horizontalAdvance(QStringLiteral("Fix"));
    const qreal w = textWidth + 18 * scale();
    const qreal h = QFontMetricsF(fixFont()).height() + 6 * scale();
    // Fix is right-aligned inside the side padding and centred vertically in the header row.
    return QRectF(width() - padX * scale() - w, top + (headerHeight * scale() - h) / 2, w, h);
}

bool IssueBar::event(QEvent* event)
{
    // Over the count the tip lists every issue, and over Fix it explains the button; anywhere else
    // the callback gives an empty string.
    return PaneTip::answer(*this, event, [this](QPointF at) {
        if (countArea().contains(at))
            return accessibleDescription();
        if (fixArea().contains(at))
            return QStringLiteral("Ask the agent to fix what the page reported");
        return QString();
    }) || QWidget::event(event);
}

void IssueBar::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = countArea().contains(event->position()) || fixArea().contains(event->position());
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void IssueBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Fix is tested first, so a press over both counts as Fix; a press anywhere else does nothing.
    if (fixArea().contains(event->position()))
        Q_EMIT fixPressed();
    else if (countArea().contains(event->position()))
        setListOpen(!m_open);
}

void IssueBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintFill(painter);
    qreal top = 0;
    const QList<QRectF> listRows = rows(width(), &top);
    QColor rowInk = Qt::white;
    rowInk.setAlphaF(0.9);
    painter.setPen(rowInk);
    painter.setFont(rowFont());
    // listRows is built from m_issues in order, so index i is the same issue; the clip cuts off
    // any third wrapped line.
    for (qsizetype i = 0; i < listRows.size(); ++i) {
        painter.save();
        painter.setClipRect(listRows.at(i));
        painter.drawText(
            listRows.at(i), Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, line(m_issues.at(i)));
        painter.restore();
    }
    const qreal symbol = 9.5 * scale() * 1.05;
    PaneSymbol::paint(painter, QStringLiteral("exclamationmark.triangle.fill"),
        QRectF(padX * scale(), top, symbol, headerHeight * scale()), 9.5 * scale(), Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(countFont());
    const QRectF count = countArea();
    painter.drawText(
        count.adjusted(0, 0, 40, 0), Qt::AlignLeft | Qt::AlignVCenter, countText(m_issues.size()));
    if (m_fix) {
        const QRectF fix = fixArea();
        QPainterPath capsule;
        capsule.addRoundedRect(fix, fix.height() / 2, fix.height() / 2);
        QColor wash = Qt::white;
        wash.setAlphaF(0.22);
        painter.fillPath(capsule, wash);
        painter.setPen(Qt::white);
        painter.setFont(fixFont());
        painter.drawText(fix, Qt::AlignCenter, QStringLiteral("Fix"));
    }
}

} // namespace qh

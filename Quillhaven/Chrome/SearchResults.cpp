/*
 * Lays out every row's rectangle once per setRows, in layoutRows, and both paintEvent and
 * mouseReleaseEvent read those same rectangles, so what is painted is what a click hits. The
 * layout's running height is what sizeHint reports. One highlight index spans both lists: from 0
 * up to the deck rows' count it is a deck row, and the rest count on into the other decks' rows.
 */
#include "Chrome/SearchResults.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

// One line of a text that may hold several.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

SearchResults::SearchResults(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setAccessibleName(QStringLiteral("Search results"));
    // Lays out the empty lists at once, so sizeHint already gives the no-match box's height.
    layoutRows();
}

void SearchResults::setRows(const QList<Card>& inDeck, const QList<CardSearchHit>& others, int highlighted)
{
    m_inDeck = inDeck;
    m_others = others;
    m_highlighted = highlighted;
    // Layout comes before updateGeometry, so the new sizeHint height is ready when the owner asks.
    layoutRows();
    updateGeometry();
    update();
}

void SearchResults::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

std::optional<int> SearchResults::highlightedRow() const
{
    if (m_highlighted >= 0 && m_highlighted < m_inDeck.size())
        return m_highlighted;
    return std::nullopt;
}

std::optional<int> SearchResults::highlightedOther() const
{
    // With 3 deck rows, highlight 4 gives other row 1; highlight 1 gives none.
    const qsizetype other = m_highlighted - m_inDeck.size();
    if (other >= 0 && other < m_others.size())
        return int(other);
    return std::nullopt;
}

QSize SearchResults::sizeHint() const
{
    return { listWidth, m_height };
}

void SearchResults::layoutRows()
{
    const int title = QFontMetrics(m_look.title).height();
    const int small = QFontMetrics(Chrome::small()).height();
    const int rowWidth = listWidth - 2 * m_look.inset;
    m_deckRows.clear();
    m_otherRows.clear();
    // A null rect stands for a part not shown; paintEvent tests it with isNull.
    m_heading = {};
    m_noMatch = {};
    int y = m_look.inset;
    // Stacks boxes downward at the inset, each followed by the spacing.
    const auto place = [&](int height) {
        const QRect box(m_look.inset, y, rowWidth, height);
        y += height + m_look.spacing;
        return box;
    };
    if (showsNoMatch())
        m_noMatch = place(12 + QFontMetrics(Chrome::label()).height() + 12);
    for (const Card& card : std::as_const(m_inDeck))
        m_deckRows << place(
            m_look.pad.height() + title + (card.body.isEmpty() ? 0 : 2 + small) + m_look.pad.height());
    if (!m_others.isEmpty()) {
        m_heading = place(8 + small);
        for (qsizetype i = 0; i < m_others.size(); ++i)
            m_otherRows << place(m_look.pad.height() + title + 2 + small + m_look.pad.height());
    }
    // Drops the spacing after the last box and adds the bottom inset: one 29 row gives y 37, so
    // the height is 37 - 2 + 6 = 41.
    m_height = y - m_look.spacing + m_look.inset;
}

void SearchResults::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Texts take the widget's palette; the theme only colours each card's branch dot.
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QFont titleFont = m_look.title;
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(Chrome::small());
    const auto wash = [&](const QRect& row) {
        QColor tint = primary;
        // The highlight is the primary ink at 7% opacity in a 5 px rounded box.
        tint.setAlphaF(0.07);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 5, 5);
        painter.fillPath(shape, tint);
    };
    const auto line = [&](const QFont& font, const QFontMetrics& metrics, const QColor& colour, int x, int y,
                          int width, const QString& text) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRect(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
            metrics.elidedText(oneLine(text), Qt::ElideRight, width));
    };

    if (!m_noMatch.isNull()) {
        painter.setFont(Chrome::label());
        painter.setPen(secondary);
        painter.drawText(m_noMatch.adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignTop,
            QStringLiteral("No cards match"));
    }
    for (qsizetype i = 0; i < m_deckRows.size(); ++i) {
        const QRect row = m_deckRows.at(i);
        const Card& card = m_inDeck.at(i);
        // Compared straight to m_highlighted, so only an index inside the deck rows washes one
        // here.
        if (i == m_highlighted)
            wash(row);
        const int x = row.left() + m_look.pad.width();
        const int top = row.top() + m_look.pad.height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.branch(int(card.branch)));
        painter.drawEllipse(QRectF(x, top + 5, 6, 6));
        painter.setBrush(Qt::NoBrush);
        const int textX = x + 6 + 8;
        // right() + 1 is the row's outer edge, so the text stops one pad short of it.
        const int textWidth = row.right() + 1 - m_look.pad.width() - textX;
        line(titleFont, titleMetrics, primary, textX, top, textWidth, card.title);
        if (!card.body.isEmpty())
            line(Chrome::small(), smallMetrics, secondary, textX, top + titleMetrics.height() + 2, textWidth,
                card.body);
    }
    if (!m_heading.isNull())
        line(Chrome::small(), smallMetrics, secondary, m_heading.left() + 10, m_heading.top() + 8,
            m_heading.width() - 20, QStringLiteral("In other projects"));
    for (qsizetype i = 0; i < m_otherRows.size(); ++i) {
        const QRect row = m_otherRows.at(i);
        if (highlightedOther() == i)
            wash(row);
        const int width = row.width() - 2 * m_look.pad.width();
        const int top = row.top() + m_look.pad.height();
        line(titleFont, titleMetrics, primary, row.left() + m_look.pad.width(), top, width,
            m_others.at(i).title);
        line(Chrome::small(), smallMetrics, secondary, row.left() + m_look.pad.width(),
            top + titleMetrics.height() + 2, width, m_others.at(i).projectName);
    }
}

void SearchResults::mouseReleaseEvent(QMouseEvent* event)
{
    // Deck rows are tested first; a release outside every row goes to the base class.
    const QPoint at = event->position().toPoint();
    for (qsizetype i = 0; i < m_deckRows.size(); ++i) {
        if (m_deckRows.at(i).contains(at)) {
            Q_EMIT cardChosen(m_inDeck.at(i).id);
            return;
        }
    }
    for (qsizetype i = 0; i < m_otherRows.size(); ++i) {
        if (m_otherRows.at(i).contains(at)) {
            Q_EMIT hitChosen(m_others.at(i));
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace qh

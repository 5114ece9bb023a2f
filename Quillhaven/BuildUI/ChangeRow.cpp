/*
 * Draws one changed file as a clickable row: a coloured dot for its kind, the path elided in the
 * middle, a "new" or "deleted" word, the removed and added line counts, and a chevron pointing
 * down while open. Dot and path are laid out from the left and chevron and counts from the right,
 * so the path takes whatever width the counts leave. setOpen changes only the look; a right-click
 * or the context-menu key offers a menu whose single action emits revealRequested.
 */
#include "BuildUI/ChangeRow.h"

#include "BuildUI/DetailText.h"
#include "Design/Paint/SmoothRect.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

QFont changePathFont()
{
    return DetailText::mono(12, FontWeight::Medium);
}

QFont changeCountFont()
{
    QFont font = DetailText::brand(11, FontWeight::Semibold);
    return font;
}

} // namespace

ChangeRow::ChangeRow(const FileChange& change, const DeckTheme& theme, const QColor& accent, QWidget* parent)
    : QAbstractButton(parent)
    , m_change(change)
    , m_theme(theme)
    , m_accent(accent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Screen readers hear the file's path.
    setAccessibleName(change.path);
}

void ChangeRow::setOpen(bool open)
{
    // Repaints only when the state really changes.
    if (m_open == open)
        return;
    m_open = open;
    update();
}

QString ChangeRow::kindWord(FileChange::Kind kind)
{
    switch (kind) {
    case FileChange::Kind::Added:
        return QStringLiteral("new");
    case FileChange::Kind::Deleted:
        return QStringLiteral("deleted");
    case FileChange::Kind::Modified:
        // Modified gives an empty word, so paintEvent draws none and reserves no width for it.
        break;
    }
    return {};
}

QString ChangeRow::addedText(const FileChange& change)
{
    // Added shows whenever its count is present, even "+0"; removed shows only from 1, so a zero
    // removed count prints nothing.
    return change.added ? QStringLiteral("+") + QString::number(*change.added) : QString();
}

QString ChangeRow::removedText(const FileChange& change)
{
    // A true minus sign, not a hyphen, leads the removed count.
    return change.removed && *change.removed >= 1
        ? QStringLiteral("\u2212") + QString::number(*change.removed)
        : QString();
}

void ChangeRow::contextMenuEvent(QContextMenuEvent* event)
{
    // An earlier menu still open is closed first.
    if (m_menu)
        m_menu->close();
    // Shown without waiting in a loop of its own; it goes when it closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(revealText(), this, [this] { Q_EMIT revealRequested(); });
    m_menu = menu;
    // A mouse click places the menu at the pointer; a keyboard request places it just under the
    // row's left end.
    menu->popup(
        event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(6, height())));
    event->accept();
}

QSize ChangeRow::sizeHint() const
{
    // One line of path text plus 10 pixels of room.
    return { 400, int(std::ceil(QFontMetricsF(changePathFont()).height())) + 10 };
}

void ChangeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An open row gets a rounded background in the hover colour.
    if (m_open)
        painter.fillPath(SmoothRect::path(rect(), 6), m_theme.hover);
    const qreal mid = height() / 2.0;
    qreal x = 6;
    // Added files get the gain colour, deleted ones the problem colour, and modified ones the
    // accent.
    const QColor dot = m_change.kind == FileChange::Kind::Added ? m_theme.gain()
        : m_change.kind == FileChange::Kind::Deleted            ? m_theme.problem()
                                                                : m_accent;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(x, mid - 3, 6, 6));
    // The path starts after the 6-wide dot and an 8 gap, at x = 20.
    x += 6 + 8;

    // From the trailing end: the chevron, the counts.
    qreal right = width() - 6;
    QPainterPath chevron;
    const QPointF c(right - 4, mid);
    // Open points the chevron down; closed points it right.
    if (m_open) {
        chevron.moveTo(c + QPointF(-4, -2));
        chevron.lineTo(c + QPointF(0, 2));
        chevron.lineTo(c + QPointF(4, -2));
    } else {
        chevron.moveTo(c + QPointF(-2, -4));
        chevron.lineTo(c + QPointF(2, 0));
        chevron.lineTo(c + QPointF(-2, 4));
    }
    painter.setPen(QPen(m_theme.muted, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
    // Steps past the 8-wide chevron and an 8 gap: a 300-wide row leaves right at 278.
    right -= 8 + 8;

    painter.setFont(changeCountFont());
    const QFontMetricsF counts(painter.font());
    const QString removed = removedText(m_change);
    const QString added = addedText(m_change);
    // Removed is drawn first, so it sits rightmost with added to its left; each is right-aligned
    // to `right`, which then moves left by its width plus 8.
    for (const auto& [text, color] :
        { std::pair { removed, m_theme.problem() }, std::pair { added, m_theme.gain() } }) {
        if (text.isEmpty())
            continue;
        const qreal w = counts.horizontalAdvance(text);
        painter.setPen(color);
        painter.drawText(QRectF(right - w, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        right -= w + 8;
    }

    const QString word = kindWord(m_change.kind);
    const QFont wordFont = DetailText::brand(10.5, FontWeight::Semibold);
    const qreal wordWidth = word.isEmpty() ? 0 : QFontMetricsF(wordFont).horizontalAdvance(word) + 8;
    const QFontMetricsF paths(changePathFont());
    // The path gets what lies between x and the counts, less the word and an 8 gap, but never
    // under 10.
    const qreal room = std::max<qreal>(10, right - 8 - wordWidth - x);
    const QString path = paths.elidedText(m_change.path, Qt::ElideMiddle, room);
    painter.setFont(changePathFont());
    painter.setPen(DetailText::faded(m_theme.ink, 0.85));
    painter.drawText(QRectF(x, 0, room + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, path);
    if (!word.isEmpty()) {
        painter.setFont(wordFont);
        painter.setPen(m_theme.muted);
        // The word follows the elided path's drawn width plus 8, not the whole room, so it stays
        // next to a short path.
        painter.drawText(QRectF(x + paths.horizontalAdvance(path) + 8, 0, wordWidth, height()),
            Qt::AlignVCenter | Qt::AlignLeft, word);
    }
}

} // namespace qh

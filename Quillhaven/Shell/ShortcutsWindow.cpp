#include "Shell/ShortcutsWindow.h"

#include "Design/Chrome.h"
#include "Shell/WindowCloseKeys.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qh {

namespace {

constexpr int margin = 28;
constexpr int rowHeight = 24;
constexpr int keysWidth = 250;
constexpr int descriptionWidth = 540;

} // namespace

ShortcutsWindow::ShortcutsWindow(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_theme(theme)
{
    setWindowTitle(QStringLiteral("Keyboard"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(sizeHint());
    new WindowCloseKeys(this);
}

const QList<ShortcutsWindow::Row>& ShortcutsWindow::rows()
{
    static const QList<Row> rows {
        { QStringLiteral("Start typing"), QStringLiteral("Write your first thought, then Return") },
        { QStringLiteral("1 – 4"), QStringLiteral("Walk through a door on the selected card") },
        { QStringLiteral("↑ ↓ · Return"), QStringLiteral("Highlight a door · walk through it") },
        { QStringLiteral("Alt+click · Alt+Return · Alt+1–6"),
            QStringLiteral("Think harder: deal that door with the deeper model") },
        { QStringLiteral("← · →"), QStringLiteral("Back to the parent · to the newest card after this one") },
        { QStringLiteral("Ctrl+click · Ctrl+Return · Ctrl+1–6"),
            QStringLiteral("Look it up: deal that door grounded in a web search") },
        { QStringLiteral("W"), QStringLiteral("Check the selected card against the web") },
        { QStringLiteral("Alt+← ↑ → ↓"), QStringLiteral("Move to the nearest card in that direction") },
        { QStringLiteral("Return (no door)"), QStringLiteral("Open the selected card") },
        { QStringLiteral("N"), QStringLiteral("Turn the card over to your notes") },
        { QStringLiteral("K"), QStringLiteral("Keep (fold the corner)") },
        { QStringLiteral("D · G · S"), QStringLiteral("Decision · Ground rule · Set aside") },
        { QStringLiteral("C"), QStringLiteral("Collapse or expand the branch") },
        { QStringLiteral("F"), QStringLiteral("Frame this branch") },
        { QStringLiteral("R"), QStringLiteral("Reply with your own card") },
        { QStringLiteral("+"), QStringLiteral("Add your own door") },
        { QStringLiteral("Shift+N or double-click"), QStringLiteral("Write a new card") },
        { QStringLiteral("Ctrl+Shift+R"), QStringLiteral("Replay how you got here") },
        { QStringLiteral("Shift+click or Shift+drag"), QStringLiteral("Select several cards") },
        { QStringLiteral("Ctrl+A · Backspace"), QStringLiteral("Select all cards · delete the selection") },
        { QStringLiteral("Alt+drag"), QStringLiteral("Move a card with everything after it") },
        { QStringLiteral("Ctrl+D"), QStringLiteral("My Deck") },
        { QStringLiteral("Ctrl+F"), QStringLiteral("Search") },
        { QStringLiteral("Ctrl+L"), QStringLiteral("Connect two selected cards") },
        { QStringLiteral("Ctrl+Shift+M"), QStringLiteral("Make sense of the selection") },
        { QStringLiteral("Ctrl+Shift+L"), QStringLiteral("Land this: turn kept cards into a document") },
        { QStringLiteral("Ctrl+Shift+O · drop a file or link"),
            QStringLiteral("Add a source to think with") },
        { QStringLiteral("The dock"),
            QStringLiteral("Every tool at the bottom of the table; hover one to see its shortcut") },
        { QStringLiteral("Pointer"),
            QStringLiteral(
                "Arrow on the table · open hand on a card (drag it) · pointing hand on a door or button") },
        { QStringLiteral("Ctrl+0 · Ctrl+= · Ctrl+−"), QStringLiteral("Actual size · zoom in · zoom out") },
        { QStringLiteral("Ctrl+9"), QStringLiteral("See the whole project") },
        { QStringLiteral("Ctrl+Z · Ctrl+Shift+Z"), QStringLiteral("Undo · Redo") },
        { QStringLiteral("Esc"), QStringLiteral("Close, or clear the selection") },
    };
    return rows;
}

void ShortcutsWindow::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QSize ShortcutsWindow::sizeHint() const
{
    return QSize(
        margin * 2 + keysWidth + descriptionWidth, margin * 2 + rowHeight * int(rows().size()) + rowHeight);
}

void ShortcutsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.canvas);
    int y = margin;
    painter.setFont(Chrome::label());
    painter.setPen(m_theme.ink);
    painter.drawText(QRect(margin, y, keysWidth + descriptionWidth, rowHeight),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Keyboard"));
    y += rowHeight;
    for (const Row& row : rows()) {
        painter.setFont(Chrome::label());
        painter.setPen(m_theme.ink);
        painter.drawText(
            QRect(margin, y, keysWidth - 12, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.first);
        painter.setFont(Chrome::small());
        painter.setPen(m_theme.muted);
        const QString text
            = QFontMetricsF(painter.font()).elidedText(row.second, Qt::ElideRight, descriptionWidth);
        painter.drawText(QRect(margin + keysWidth, y, descriptionWidth, rowHeight),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        y += rowHeight;
    }
}

} // namespace qh

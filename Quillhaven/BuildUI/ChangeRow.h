#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/FileChange.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

namespace qh {

// One changed file of a run: a dot in the kind's colour, the path (shortened in its
// middle), "new" or "deleted", the added and removed line counts and a chevron that
// turns down while the row's diff shows. Pressing it opens or closes the diff; its menu
// (the right button or the menu key) shows the file in the file manager.
class ChangeRow final : public QAbstractButton {
    Q_OBJECT

public:
    ChangeRow(
        const FileChange& change, const DeckTheme& theme, const QColor& accent, QWidget* parent = nullptr);

    const FileChange& change() const { return m_change; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);

    // "new", "deleted" or empty; "+5", "−12" (a minus sign) or empty.
    static QString kindWord(FileChange::Kind kind);
    static QString addedText(const FileChange& change);
    static QString removedText(const FileChange& change);

    QSize sizeHint() const override;

    static QString revealText() { return QStringLiteral("Show in File Manager"); }
    // The row's menu while it shows.
    QMenu* menu() const { return m_menu; }

Q_SIGNALS:
    // "Show in File Manager" was chosen.
    void revealRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    FileChange m_change;
    DeckTheme m_theme;
    QColor m_accent;
    bool m_open = false;
    QPointer<QMenu> m_menu;
};

} // namespace qh

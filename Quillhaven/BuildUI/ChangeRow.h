#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/FileChange.h"

#include <QAbstractButton>

namespace qh {

// One changed file of a run: a dot in the kind's colour, the path (shortened in its
// middle), "new" or "deleted", the added and removed line counts and a chevron that
// turns down while the row's diff shows. Pressing it opens or closes the diff.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileChange m_change;
    DeckTheme m_theme;
    QColor m_accent;
    bool m_open = false;
};

} // namespace qh

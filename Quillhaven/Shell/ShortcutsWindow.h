#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QScrollArea;

namespace qh {

// The "Keyboard" window: the keys and gestures of the program, one row each, in order:
// a key cap in a 200-point column, then what it does, every description starting at the
// same place. Long caps and descriptions wrap in their columns; a list taller than the
// screen scrolls. 520 points wide.
class ShortcutsWindow final : public QWidget {
    Q_OBJECT

public:
    using Row = QPair<QString, QString>; // keys, what they do

    explicit ShortcutsWindow(const DeckTheme& theme, QWidget* parent = nullptr);

    static const QList<Row>& rows();

    void setTheme(const DeckTheme& theme);

    // Where each row's key cap and description lie in the list, at the list's width.
    struct RowFrames {
        QRectF cap;
        QRectF description;
    };
    QList<RowFrames> rowFrames() const;
    QWidget* list() const;
    QScrollArea* scroller() const { return m_scroller; }

    static constexpr int windowWidth = 520;
    static constexpr int inset = 26;
    static constexpr int keyColumn = 200;
    static constexpr int apart = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class List;

    DeckTheme m_theme;
    List* m_list;
    QScrollArea* m_scroller;
};

} // namespace qh

#pragma once

#include "Design/Brand/Brand.h"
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

    // How the window lays out its list: the window's width, the room around the list,
    // the key column and the gap after it; each key cap's room, the room above a row and
    // the gap under the heading; and the letters of the heading, caps and descriptions.
    struct Style {
        int windowWidth = 520;
        int inset = 26;
        int keyColumn = 200;
        int apart = 12;
        QSizeF capPad { 7, 3 };
        qreal lineRoom = 4;
        qreal headingBelow = 14;
        QFont cap = Brand::text(12, FontWeight::Bold, false);
        QFont description = Brand::text(12.5, FontWeight::Medium, false);
        QFont heading = Brand::display(22);
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class List;

    DeckTheme m_theme;
    Style m_look;
    List* m_list;
    QScrollArea* m_scroller;
};

} // namespace qh

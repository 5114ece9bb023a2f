#pragma once

#include "Controls/ContentSlot.h"
#include "Design/Theme/ColorScheme.h"
#include "Design/Theme/DeckTheme.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace qh {

// A popover dressed in the theme's paper. The desktop has no popover of its own, so
// this is a popup window that draws what such a popover has, an outline, an arrow
// toward the control it belongs to and a shadow, and then the paper: the table colour
// (dark) or the brand paper (light), grain, and a wash of light over the upper half.
// It is dark when the theme's surroundings are dark (isDark when the theme does not
// say), and gives its content the matching light or dark palette. A click outside or
// Escape closes it. The content sits on the paper with no inset; callers inset and
// size it themselves.
class PaperPopover : public QWidget {
    Q_OBJECT

public:
    explicit PaperPopover(const DeckTheme& theme, QWidget* parent = nullptr);

    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);
    bool isDarkPaper() const { return m_theme.surroundIsDark(); }

    // The content; the popover takes ownership and deletes an earlier content.
    QWidget* content() const { return m_slot.content(); }
    void setContent(QWidget* content) { m_slot.setContent(content); }

    // Opens beside `anchor`: with the arrow on the anchor's bottom edge the popover
    // hangs below it (above it when the screen has no room below), and the other way
    // round for the top edge. The popover is moved sideways to stay on the screen.
    // A click on the anchor only closes the popover; it does not reach the anchor, so a
    // control that opened the popover is not opened again by the click that closes it.
    void popup(QWidget* anchor, Qt::Edge edge = Qt::BottomEdge);

    // Makes the popover a companion of a field that keeps the keyboard: it neither grabs
    // the pointer nor takes focus, and a click elsewhere leaves it open; its owner closes
    // it. Call before the first popup.
    void setPassive();
    bool isPassive() const { return m_passive; }

    // Drawn without see-through parts, as where nothing composites windows: the paper
    // fills the window with square corners, no arrow and no shadow. Made so when the
    // desktop has no compositing manager.
    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }

    // The edge of the popover that carries the arrow, and where the content's paper
    // lies in the widget.
    Qt::Edge arrowEdge() const { return m_arrowEdge; }
    QRect paperRect() const;

    // The palette of a light or dark popover's content.
    static QPalette palette(ColorScheme scheme);

    static constexpr qreal cornerRadius = 10;
    static constexpr int arrowLength = 9;
    static constexpr int arrowWidth = 20;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyScheme();
    void placeArrow(Qt::Edge edge);
    QMargins shadowRoom() const;
    int arrowRoom() const;
    QPainterPath outline() const;

    DeckTheme m_theme;
    ContentSlot m_slot;
    QPointer<QWidget> m_anchor;
    Qt::Edge m_arrowEdge = Qt::TopEdge;
    qreal m_arrowX = 0; // the arrow's tip across the popover
    bool m_passive = false;
    bool m_opaque = false;
};

} // namespace qh

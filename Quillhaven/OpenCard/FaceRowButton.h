#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceLayout.h"

#include <QAbstractButton>

#include <functional>

namespace qh {

class PressSpring;

// A row of the open card's front drawn by the same painter as on a card face: the door of
// the person's own ("Your own door…"), the footer of a branch that ends here, whose
// "Back to the last fork" alone takes clicks, or the turn-over button at the trailing
// edge. It springs in while pressed.
class FaceRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { OwnDoor, EndingFooter, TurnOver };

    FaceRowButton(Kind kind, qint64 branch, const DeckTheme& theme, std::function<bool()> reduceMotion,
        QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    double pressed() const;
    // Where the button's shape stands in the row, for a row of that width.
    QRectF buttonRect(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The press spring follows the button's down state, also when dragged off and back.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The row is indented like the doors' labels; the footer starts at the edge.
    QPointF origin() const;
    qreal column(int width) const;

    Kind m_kind;
    qint64 m_branch;
    DeckTheme m_theme;
    PressSpring* m_press = nullptr;
    bool m_hover = false;
};

} // namespace qh

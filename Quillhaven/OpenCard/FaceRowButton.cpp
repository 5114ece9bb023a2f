/*
 * Draws a standalone button that looks like one row of a card face: a row for adding your own
 * door, the footer that goes back to the last fork, or the turn-over row. Its size, its hit area
 * and its painting all use the same FaceLayout geometry, computed from origin() and column() for
 * the current width. Hover is a plain flag set on enter and leave, and a PressSpring follows the
 * pressed state through the mouse handlers.
 */
#include "OpenCard/FaceRowButton.h"

#include "Faces/FacePainter.h"
#include "Faces/TurnOverButton.h"
#include "OpenCard/PressSpring.h"

#include <QPainter>

#include <cmath>

namespace qh {

namespace {
constexpr qreal ownDoorIndent = 22; // under the door rows, past their numbers
} // namespace

FaceRowButton::FaceRowButton(
    Kind kind, qint64 branch, const DeckTheme& theme, std::function<bool()> reduceMotion, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_branch(branch)
    , m_theme(theme)
    , m_press(new PressSpring(this, std::move(reduceMotion)))
{
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is fixed for a given width and computed by heightForWidth(), so a layout asks for
    // it each time the width changes.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (kind == Kind::OwnDoor) {
        setText(QStringLiteral("Your own door\u2026"));
        setAccessibleName(QStringLiteral("Add your own door"));
        setToolTip(QStringLiteral("Ask your own question from this card  (+)"));
    } else if (kind == Kind::EndingFooter) {
        setText(QStringLiteral("Back to the last fork"));
        setAccessibleName(text());
    } else {
        setText(QStringLiteral("Turn over"));
        setAccessibleName(QString::fromLatin1(TurnOverButton::accessibleName));
    }
}

double FaceRowButton::pressed() const
{
    return m_press->amount();
}

QPointF FaceRowButton::origin() const
{
    switch (m_kind) {
    case Kind::OwnDoor:
        // The own-door row starts at 22 + 10 = 32, the footer at 10, and the turn-over row at the
        // left edge.
        return { ownDoorIndent + 10, 0 };
    case Kind::EndingFooter:
        return { 10, 0 };
    case Kind::TurnOver:
        break;
    }
    return {};
}

qreal FaceRowButton::column(int width) const
{
    // The turn-over button reaches 8 points into the face's padding.
    const qreal trailing = m_kind == Kind::TurnOver ? -8 : 10;
    // For a 400-wide button the own-door column is 400 - 32 - 10 = 358, and the turn-over column
    // is 400 - 0 + 8 = 408. The result is at least 1.
    return std::max<qreal>(1, width - origin().x() - trailing);
}

// The same layout calls as paintEvent() are used, so the hit area matches what is drawn.
QRectF FaceRowButton::buttonRect(int width) const
{
    switch (m_kind) {
    case Kind::OwnDoor:
        return FaceLayout::ownDoorRow(text(), m_theme, column(width), origin()).rect;
    case Kind::EndingFooter:
        return FaceLayout::endingFooter(m_theme, column(width), origin()).button;
    case Kind::TurnOver:
        break;
    }
    return FaceLayout::turnOverRow(column(width), origin()).hit;
}

int FaceRowButton::heightForWidth(int width) const
{
    // Height is the drawn button's bottom edge, rounded up.
    return int(std::ceil(buttonRect(width).bottom()));
}

QSize FaceRowButton::sizeHint() const
{
    // The hint is 400 wide, with its height measured at the current width when that is wider than
    // 400.
    return { 400, heightForWidth(std::max(width(), 400)) };
}

bool FaceRowButton::hitButton(const QPoint& pos) const
{
    // Only presses inside the drawn button count, not the widget's whole rect.
    return buttonRect(width()).contains(pos);
}

void FaceRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal wide = column(width());
    switch (m_kind) {
    case Kind::OwnDoor:
        // Colours come from the button's branch; hover is passed both as a flag and as a full or
        // zero amount.
        FacePainter::paintOwnDoor(painter, FaceLayout::ownDoorRow(text(), m_theme, wide, origin()), m_theme,
            m_theme.branch(int(m_branch)), m_theme.branchText(int(m_branch)), m_hover, m_hover ? 1 : 0,
            m_press->amount());
        break;
    case Kind::EndingFooter:
        FacePainter::paintFooter(painter, FaceLayout::endingFooter(m_theme, wide, origin()), m_theme, m_hover,
            true, m_press->amount());
        break;
    case Kind::TurnOver:
        TurnOverButton::paint(
            painter, FaceLayout::turnOverRow(wide, origin()), m_theme, m_hover, m_press->amount());
        break;
    }
}

void FaceRowButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FaceRowButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FaceRowButton::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    // The spring is set after the base handler has updated isDown(). During a drag, leaving the
    // button releases the spring and coming back presses it again.
    m_press->press(isDown());
}

void FaceRowButton::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    m_press->press(isDown());
}

void FaceRowButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the click's action runs: it may take the button away.
    m_press->press(false);
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace qh

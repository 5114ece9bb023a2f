#pragma once

#include "Layout/CardLayout.h"
#include "Model/Camera.h"
#include "Session/SessionViewState.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>

namespace qh {

class SessionSeams;
struct Card;

// The camera, the selection, the focus and the keyboard walk of the open deck: every
// change of SessionViewState the views ask for. Reads go to session.view().
class SessionNavigator final {
public:
    explicit SessionNavigator(SessionSeams& seams);
    SessionNavigator(const SessionNavigator&) = delete;
    SessionNavigator& operator=(const SessionNavigator&) = delete;

    // Camera. World points are those of card frames; the camera shows its centre at the
    // middle of the canvas view, `scale` view points per world point.
    QPointF worldPoint(QPointF viewPoint) const;
    QPointF screenPoint(QPointF worldPoint) const;
    QRectF visibleWorldRect() const;
    // Pointer zoom and scrolling; the canvas calls cameraSettled() when the gesture ends.
    void zoom(double factor, QPointF anchor);
    void pan(QSizeF delta);
    void zoomStep(bool in);
    void zoomToActual();
    void fitAll();
    void fit(const QRectF& rect, bool animated, double maxScale);
    // Moves the camera as little as needed to show rect in the clear band.
    void ensureVisible(const QRectF& rect, bool animated);
    // Unfolds, selects, focuses and shows the card.
    void reveal(const QUuid& id, bool center);
    // Brings cards or slots just dealt into the clear band, with a card's margin around
    // them, as little moved as it can: what the person waits to read lands in view.
    void showDealt(const QList<QRectF>& frames);
    // After every camera move: saves the camera and forgets the new cards now seen.
    void cameraSettled();
    // Selection and dragging. extend: Shift or Ctrl held; subtree: Alt held. The
    // translation is in world points.
    void select(const QUuid& id, bool extend);
    void dragChanged(const QUuid& id, QSizeF translation, bool subtree);
    // One "Move" of the dragged cards, then the dropped ones eased off the cards below.
    void dragEnded(const QUuid& id);
    // Focus and keyboard navigation.
    void moveFocus(CardLayout::Direction direction);
    void focusParent();
    void focusLatestChild();
    void moveDoorCursor(int step);
    // Opens the focused card, or walks the door under the cursor.
    void activateFocused(bool deep, bool web);
    // Reveals the nearest card above `from` with a door not yet walked, cursor on it.
    void backToFork(const QUuid& from);
    void focusBranch();
    // What the pointer and keys of the views ask for. placeCamera() follows a gesture;
    // the canvas calls cameraSettled() when it ends.
    void placeCamera(Camera camera);
    void resizeViewport(QSizeF size);
    // The chrome over the table's bottom edge reaches this far up: what the camera brings
    // into view or fits stays above it.
    void reserveBottom(double height);
    // The canvas key reaches this far from the view's top-left corner (empty while it is
    // hidden): fitting keeps the cards clear of it.
    void reserveKey(QSizeF reach);
    void holdOption(bool held);
    void stretchMarquee(const QRectF& rect);
    // Adds the cards inside the marquee to the selection, focusing the one selected card
    // (none when several are), and takes the marquee away.
    void endMarquee(const QSet<QUuid>& inside);
    // Selects and focuses just this card.
    void selectOnly(const QUuid& id);
    void selectAll();
    // Drops the selection and the focus and closes the own-door field.
    void deselectAll();
    void clearDoorCursor();
    // The world in view less a margin: what counts when judging whether a card was seen.
    QRectF seenArea() const;
    // How far the clear band stays above the view's bottom edge: the chrome's reach
    // there, and never less than the band's own margin.
    double clearBottom() const;
    // Sets the camera, along the camera spring unless Reduce Motion is on.
    void moveCamera(const Camera& target, bool animated);

private:
    const Card* focusedCard() const { return m_view.focusedCard(); }
    // Seam of the dealing actions, which walk the door; until then it does nothing.
    void walkFocusedDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web);

    SessionSeams& m_seams;
    SessionViewState& m_view;
};

} // namespace qh

#pragma once

#include "Model/Camera.h"
#include "Model/ChildIndex.h"
#include "Model/Project.h"
#include "Session/Motion.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace qh {

// Where the person looks on the open deck's table and what they point at: the camera and
// viewport, the selection, the focused card with its family and door cursor, the marquee and
// the drag in progress, the Alt key, and the responses that landed out of sight. A signal
// carries the motion of the session's change; a setter signals only when the value really
// changes. Focusing another card recomputes its family, clears the door cursor and forgets it
// as unseen.
class SessionViewState final : public QObject {
    Q_OBJECT

public:
    SessionViewState(const Project& deck, const Motion& motion, Camera camera);

    const Camera& camera() const { return m_camera; }
    const QSizeF& viewport() const { return m_viewport; }
    const QSet<QUuid>& selection() const { return m_selection; }
    const std::optional<QUuid>& focusID() const { return m_focusID; }
    const QSet<QUuid>& family() const { return m_family; }
    const std::optional<QRectF>& marquee() const { return m_marquee; }
    const QHash<QUuid, QSizeF>& dragOffsets() const { return m_dragOffsets; }
    const std::optional<int>& doorCursor() const { return m_doorCursor; }
    bool optionHeld() const { return m_optionHeld; }
    const QList<QUuid>& unseenResponses() const { return m_unseenResponses; }
    // How far up from the view's bottom edge the chrome over the table reaches, as the
    // chrome last reported it; no one is told when it changes: the camera reads it when
    // it moves.
    double chromeBottom() const { return m_chromeBottom; }
    // How far the canvas key reaches from the view's top-left corner while it shows (else
    // empty), read the same way.
    QSizeF canvasKey() const { return m_canvasKey; }
    // The focused card, if it is in the deck.
    const Card* focusedCard() const;

    // Only the session calls these: it alone holds this object other than const.
    void setCamera(Camera value);
    void setViewport(QSizeF value);
    void setSelection(QSet<QUuid> value);
    void setFocusID(std::optional<QUuid> value);
    void setFamily(QSet<QUuid> value);
    void setMarquee(std::optional<QRectF> value);
    void setDragOffsets(QHash<QUuid, QSizeF> value);
    void setDoorCursor(std::optional<int> value);
    void setOptionHeld(bool value);
    void setUnseenResponses(QList<QUuid> value);
    void setChromeBottom(double value) { m_chromeBottom = value; }
    void setCanvasKey(QSizeF value) { m_canvasKey = value; }

Q_SIGNALS:
    void cameraChanged(qh::Motion motion);
    void viewportChanged(qh::Motion motion);
    void selectionChanged(qh::Motion motion);
    void focusIDChanged(qh::Motion motion);
    void familyChanged(qh::Motion motion);
    void marqueeChanged(qh::Motion motion);
    void dragOffsetsChanged(qh::Motion motion);
    void doorCursorChanged(qh::Motion motion);
    void optionHeldChanged(qh::Motion motion);
    void unseenResponsesChanged(qh::Motion motion);

private:
    // The family follows the deck: the session calls it after every change of the deck.
    friend class ProjectSession;
    void recomputeFamily();
    void afterFocusChange(const std::optional<QUuid>& old);

    const Project& m_deck;
    const Motion& m_motion;
    Camera m_camera;
    QSizeF m_viewport { 1280, 820 };
    QSet<QUuid> m_selection;
    std::optional<QUuid> m_focusID;
    QSet<QUuid> m_family;
    std::optional<QRectF> m_marquee;
    QHash<QUuid, QSizeF> m_dragOffsets;
    std::optional<int> m_doorCursor;
    bool m_optionHeld { false };
    QList<QUuid> m_unseenResponses;
    double m_chromeBottom { 0 };
    QSizeF m_canvasKey;
    // Follows the deck while a card is focused, so the family costs no pass over the deck.
    ChildIndex m_children;
};

} // namespace qh

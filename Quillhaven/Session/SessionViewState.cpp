/*
 * Holds what the person looks at and points at in the open deck, and publishes each change through
 * publishField with the session's current motion and the field's own signal. Most setters only
 * forward to that helper. setFocusID also keeps the old focus so that afterFocusChange can rebuild
 * the family from the deck's child index, clear the door cursor and drop the new focus from the
 * unseen responses. The deck and the motion are held by reference, so both must outlive this
 * object.
 */
#include "Session/SessionViewState.h"

#include "Session/PublishedField.h"

namespace qh {

SessionViewState::SessionViewState(const Project& deck, const Motion& motion, Camera camera)
    : m_deck(deck)
    , m_motion(motion)
    , m_camera(camera)
{
}

void SessionViewState::setCamera(Camera value)
{
    publishField(*this, m_camera, std::move(value), &SessionViewState::cameraChanged, m_motion);
}

void SessionViewState::setViewport(QSizeF value)
{
    publishField(*this, m_viewport, std::move(value), &SessionViewState::viewportChanged, m_motion);
}

void SessionViewState::setSelection(QSet<QUuid> value)
{
    publishField(*this, m_selection, std::move(value), &SessionViewState::selectionChanged, m_motion);
}

void SessionViewState::setFocusID(std::optional<QUuid> value)
{
    // Copied before the call because publishField overwrites m_focusID, and afterFocusChange
    // compares against this copy.
    const std::optional<QUuid> old = m_focusID;
    publishField(*this, m_focusID, std::move(value), &SessionViewState::focusIDChanged, m_motion);
    afterFocusChange(old);
}

void SessionViewState::setFamily(QSet<QUuid> value)
{
    publishField(*this, m_family, std::move(value), &SessionViewState::familyChanged, m_motion);
}

void SessionViewState::setMarquee(std::optional<QRectF> value)
{
    publishField(*this, m_marquee, std::move(value), &SessionViewState::marqueeChanged, m_motion);
}

void SessionViewState::setDragOffsets(QHash<QUuid, QSizeF> value)
{
    publishField(*this, m_dragOffsets, std::move(value), &SessionViewState::dragOffsetsChanged, m_motion);
}

void SessionViewState::setDoorCursor(std::optional<int> value)
{
    publishField(*this, m_doorCursor, std::move(value), &SessionViewState::doorCursorChanged, m_motion);
}

void SessionViewState::setOptionHeld(bool value)
{
    publishField(*this, m_optionHeld, std::move(value), &SessionViewState::optionHeldChanged, m_motion);
}

void SessionViewState::setUnseenResponses(QList<QUuid> value)
{
    publishField(
        *this, m_unseenResponses, std::move(value), &SessionViewState::unseenResponsesChanged, m_motion);
}

const Card* SessionViewState::focusedCard() const
{
    // Null both without a focus and when the focused id names no card in the deck, for instance
    // after that card was deleted.
    return m_focusID ? m_deck.cards.find(*m_focusID) : nullptr;
}

void SessionViewState::recomputeFamily()
{
    if (!m_focusID || !m_deck.cards.contains(*m_focusID)) {
        // Followed while nothing has the focus too: a change's cards are known only from
        // the deck before it, and walking every card awaits the next focus otherwise.
        m_children.keepUp(m_deck.cards);
        setFamily({});
        return;
    }
    m_children.follow(m_deck.cards);
    setFamily(m_deck.focusFamily(*m_focusID, m_children.children(*m_focusID)));
}

void SessionViewState::afterFocusChange(const std::optional<QUuid>& old)
{
    // Two empty optionals compare equal, so clearing a focus that is already empty does nothing
    // here.
    if (old == m_focusID)
        return;
    recomputeFamily();
    // The door cursor indexed into the previous card, so it cannot carry over to the new focus.
    setDoorCursor(std::nullopt);
    if (m_focusID && m_unseenResponses.contains(*m_focusID)) {
        // Edited as a copy so the setter sees a changed value; removeAll drops every occurrence of
        // the id.
        QList<QUuid> unseen = m_unseenResponses;
        unseen.removeAll(*m_focusID);
        setUnseenResponses(std::move(unseen));
    }
}

} // namespace qh

/*
 * Setters of the panel and editor state the session shows over the table; each passes its field,
 * the new value, its change signal and the session's motion to publishField.
 */
#include "Session/PanelState.h"

#include "Session/PublishedField.h"

namespace qh {

// Keeps a reference to the session's motion, not a copy, so each signal carries the motion the
// session holds when the setter runs; that motion must outlive this object.
PanelState::PanelState(const Motion& motion)
    : m_motion(motion)
{
}

// Taken by value so a caller can move an id in; publishField receives it moved.
void PanelState::setOpenCardID(std::optional<QUuid> value)
{
    // A new field follows the same pattern: member, getter, a setter like these and a signal
    // taking qh::Motion, named alike.
    publishField(*this, m_openCardID, std::move(value), &PanelState::openCardIDChanged, m_motion);
}

void PanelState::setOpenSide(OpenSide value)
{
    publishField(*this, m_openSide, std::move(value), &PanelState::openSideChanged, m_motion);
}

void PanelState::setFocusNotesOnOpen(bool value)
{
    publishField(*this, m_focusNotesOnOpen, std::move(value), &PanelState::focusNotesOnOpenChanged, m_motion);
}

void PanelState::setDeckOpen(bool value)
{
    publishField(*this, m_deckOpen, std::move(value), &PanelState::deckOpenChanged, m_motion);
}

void PanelState::setShowDealers(bool value)
{
    publishField(*this, m_showDealers, std::move(value), &PanelState::showDealersChanged, m_motion);
}

void PanelState::setShowLook(bool value)
{
    publishField(*this, m_showLook, std::move(value), &PanelState::showLookChanged, m_motion);
}

void PanelState::setLanding(bool value)
{
    publishField(*this, m_landing, std::move(value), &PanelState::landingChanged, m_motion);
}

void PanelState::setOpenLandingID(std::optional<QUuid> value)
{
    publishField(*this, m_openLandingID, std::move(value), &PanelState::openLandingIDChanged, m_motion);
}

void PanelState::setEditingLanding(bool value)
{
    publishField(*this, m_editingLanding, std::move(value), &PanelState::editingLandingChanged, m_motion);
}

void PanelState::setDraft(std::optional<Draft> value)
{
    publishField(*this, m_draft, std::move(value), &PanelState::draftChanged, m_motion);
}

void PanelState::setAddingDoorTo(std::optional<QUuid> value)
{
    publishField(*this, m_addingDoorTo, std::move(value), &PanelState::addingDoorToChanged, m_motion);
}

void PanelState::setEditingRoot(bool value)
{
    publishField(*this, m_editingRoot, std::move(value), &PanelState::editingRootChanged, m_motion);
}

void PanelState::setShowHarness(std::optional<HarnessPanel> value)
{
    publishField(*this, m_showHarness, std::move(value), &PanelState::showHarnessChanged, m_motion);
}

} // namespace qh

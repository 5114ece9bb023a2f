/*
 * Keeps at most one LandingSheet in step with the session's open landing. follow runs on
 * construction, when the open landing ID changes, and when the project changes. The sheet is given
 * the layer's whole rect when created and again on each resize.
 */
#include "Landing/LandingLayer.h"

#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/SessionLandings.h"

namespace qh {

LandingLayer::LandingLayer(
    OpenDeck& session, const DeckTheme& theme, LandingSheet::Desk desk, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_theme(theme)
    , m_desk(std::move(desk))
{
    connect(&session.panels(), &PanelState::openLandingIDChanged, this, &LandingLayer::follow);
    session.onProjectChanged(this, [this](Motion) { follow(); });
    follow();
}

void LandingLayer::follow()
{
    // With no session, follow does nothing.
    if (!m_session)
        return;
    const std::optional<QUuid> open = m_session->panels().openLandingID();
    const bool exists = open && m_session->landings().landingWithID(*open);
    // A sheet showing another landing, or one that no longer exists, is deleted. QPointer then
    // reads null, so the next check builds a fresh sheet for the new ID.
    if (m_sheet && (!exists || m_sheet->landingID() != *open))
        delete m_sheet;
    if (exists && !m_sheet) {
        m_sheet = new LandingSheet(*m_session, *open, m_theme, LandingStyle::standard(), m_desk, this);
        m_sheet->setGeometry(rect());
        m_sheet->show();
        m_sheet->setFocus(Qt::OtherFocusReason);
    }
}

void LandingLayer::resizeEvent(QResizeEvent*)
{
    if (m_sheet)
        m_sheet->setGeometry(rect());
}

} // namespace qh

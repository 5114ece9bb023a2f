#pragma once

#include "Session/Draft.h"
#include "Session/HarnessPanel.h"
#include "Session/Motion.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace qh {

// What is open over the open deck's table: the open card and the side it shows, the deck,
// dealer and look panels, the landing sheet, and the editors on the table (the draft card, the
// own-door field, the starting thought). A signal carries the motion of the session's change;
// a setter signals only when the value really changes.
class PanelState final : public QObject {
    Q_OBJECT

public:
    enum class OpenSide {
        Front,
        Back,
    };

    explicit PanelState(const Motion& motion);

    const std::optional<QUuid>& openCardID() const { return m_openCardID; }
    const OpenSide& openSide() const { return m_openSide; }
    bool focusNotesOnOpen() const { return m_focusNotesOnOpen; }
    bool deckOpen() const { return m_deckOpen; }
    bool showDealers() const { return m_showDealers; }
    bool showLook() const { return m_showLook; }
    bool landing() const { return m_landing; }
    const std::optional<QUuid>& openLandingID() const { return m_openLandingID; }
    bool editingLanding() const { return m_editingLanding; }
    const std::optional<Draft>& draft() const { return m_draft; }
    const std::optional<QUuid>& addingDoorTo() const { return m_addingDoorTo; }
    bool editingRoot() const { return m_editingRoot; }
    // The page of the thinking panel on show; none while it is closed.
    const std::optional<HarnessPanel>& showHarness() const { return m_showHarness; }

    // Only the session calls these: it alone holds this object other than const.
    void setOpenCardID(std::optional<QUuid> value);
    void setOpenSide(OpenSide value);
    void setFocusNotesOnOpen(bool value);
    void setDeckOpen(bool value);
    void setShowDealers(bool value);
    void setShowLook(bool value);
    void setLanding(bool value);
    void setOpenLandingID(std::optional<QUuid> value);
    void setEditingLanding(bool value);
    void setDraft(std::optional<Draft> value);
    void setAddingDoorTo(std::optional<QUuid> value);
    void setEditingRoot(bool value);
    void setShowHarness(std::optional<HarnessPanel> value);

Q_SIGNALS:
    void openCardIDChanged(qh::Motion motion);
    void openSideChanged(qh::Motion motion);
    void focusNotesOnOpenChanged(qh::Motion motion);
    void deckOpenChanged(qh::Motion motion);
    void showDealersChanged(qh::Motion motion);
    void showLookChanged(qh::Motion motion);
    void landingChanged(qh::Motion motion);
    void openLandingIDChanged(qh::Motion motion);
    void editingLandingChanged(qh::Motion motion);
    void draftChanged(qh::Motion motion);
    void addingDoorToChanged(qh::Motion motion);
    void editingRootChanged(qh::Motion motion);
    void showHarnessChanged(qh::Motion motion);

private:
    const Motion& m_motion;
    std::optional<QUuid> m_openCardID;
    OpenSide m_openSide { OpenSide::Front };
    bool m_focusNotesOnOpen { false };
    bool m_deckOpen { false };
    bool m_showDealers { false };
    bool m_showLook { false };
    bool m_landing { false };
    std::optional<QUuid> m_openLandingID;
    bool m_editingLanding { false };
    std::optional<Draft> m_draft;
    std::optional<QUuid> m_addingDoorTo;
    bool m_editingRoot { false };
    std::optional<HarnessPanel> m_showHarness;
};

} // namespace qh

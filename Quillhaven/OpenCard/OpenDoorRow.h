#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/DoorState.h"
#include "Faces/FaceLayout.h"
#include "Model/Card.h"
#include "Session/OpenDeckPointer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace qh {

class PendingPulse;
class PressSpring;
class TextAction;

// One door on the front of an open card: its number, its question and glyph, and while
// the pointer rests on a door not yet walked (and Alt is up) "Look it up" and "Think
// harder". Every choice puts the overlay away first, then walks the door; a click reads
// the modifiers held at that moment: Alt deals with the deep model, Ctrl grounds the deal
// in a web search.
class OpenDoorRow final : public QWidget {
public:
    OpenDoorRow(int index, const Door& door, const Card& card, const DeckTheme& theme, OpenDeck& session,
        std::function<void()> close, QWidget* parent = nullptr);

    // Whether the two hover actions show.
    static bool showsHoverActions(bool hovered, const Door& door, bool optionHeld);
    // Whether Alt's "Think harder" mark stands in place of the glyph.
    static bool showsThinkHarderMark(bool hovered, DoorState state, bool optionHeld);
    // Pending while a deal through the door runs or waits, failed, for a retry; never
    // failed itself.
    static DoorState stateOf(const Door& door, const QUuid& cardID, const OpenDeck& session);

    bool hovered() const { return m_hover; }
    double pressed() const;
    void choose(bool deep, bool web);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followHover();
    FaceLayout::DoorRow rowFor(int width) const;

    int m_index;
    Door m_door;
    QUuid m_cardID;
    qint64 m_branch;
    DeckTheme m_theme;
    OpenDeckPointer m_session;
    std::function<void()> m_close;
    bool m_hover = false;
    TextAction* m_lookUp = nullptr;
    TextAction* m_thinkHarder = nullptr;
    PendingPulse* m_pulse = nullptr;
    PressSpring* m_press = nullptr;
};

} // namespace qh

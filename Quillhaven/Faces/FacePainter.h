#pragma once

#include "Faces/DoorState.h"
#include "Faces/FaceControl.h"
#include "Faces/FaceLayout.h"

#include <QList>

#include <optional>

class QPainter;

namespace qh {

// How far each part of a face is revealed (0 hidden, 1 shown) and what the pointer and
// the keyboard do to it at the moment it is painted.
struct FacePaintState {
    double title = 1;
    double body = 1;
    double doors = 1;
    QList<double> doorRows; // each door row's own reveal, the own-door row last; else doors
    std::optional<int> typed; // while typing: the title's characters shown
    bool interactive = false;
    QList<DoorState> doorStates; // by position; missing ones: explored when walked, else idle
    std::optional<int> highlightedDoor;
    bool thinkHarder = false;
    FaceControl hovered;
    FaceControl unhovered; // the control the pointer just left
    double hoverAmount = 1; // how far the hover wash has come in (and the left one gone)
    FaceControl pressed;
    double pressAmount = 1; // how far the pressed control is pressed in
    double pulse = 1; // the pending dots' opacity

    bool operator==(const FacePaintState&) const = default;
};

// Paints a laid-out face with its top-left corner at the painter's origin. It paints
// only what the layout placed, so the painted face is exactly as tall as the layout.
class FacePainter {
public:
    static void paint(QPainter& painter, const FaceLayout& layout, const FacePaintState& state = {});

    // How one door row looks at the moment it is painted.
    struct DoorLook {
        DoorState state = DoorState::Idle;
        bool lit = false; // hovered or highlighted, and taking clicks
        double wash = 0; // the hover wash's opacity
        double press = 0; // how far the row is pressed in
        bool marker = false; // the keyboard's highlight bar at the leading edge
        bool thinkHarder = false; // Alt is held: a lit row says "Think harder" for its glyph
        double pulse = 1; // the pending dot's opacity
    };
    // The rows a face and the open card share, in the card's branch colour and ink.
    static void paintDoorRow(QPainter& painter, const FaceLayout::DoorRow& row, const DeckTheme& theme,
        const QColor& branch, const QColor& branchInk, const DoorLook& look);
    static void paintOwnDoor(QPainter& painter, const FaceLayout::OwnDoor& own, const DeckTheme& theme,
        const QColor& branch, const QColor& branchInk, bool lit, double wash, double press);
    static void paintFooter(QPainter& painter, const FaceLayout::Footer& footer, const DeckTheme& theme,
        bool hovered, bool interactive, double press);

    // The status strip, on a face or over the open card's kicker.
    static void paintStrip(QPainter& painter, const FaceLayout::Strip& strip, const DeckTheme& theme);

    static DoorState stateOf(const FaceLayout& layout, const FacePaintState& state, int door);
    // A door row is lit when interactive and hovered or highlighted.
    static bool lit(const FacePaintState& state, int door);
    // The opacity of a control's hover wash: coming in, going out, or at rest.
    static double wash(const FacePaintState& state, FaceControl control, bool lit);

    // The face's branch colour: faded ink without a branch.
    static QColor branchColor(const FaceData& data, const DeckTheme& theme);
    // The kicker's ink: copper without a branch, else the branch's text ink.
    static QColor kickerInk(const FaceData& data, const DeckTheme& theme);
    static QColor titleColor(const FaceData& data, const DeckTheme& theme);
};

} // namespace qh

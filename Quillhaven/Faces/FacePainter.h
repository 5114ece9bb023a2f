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
    std::optional<int> typed; // while typing: the title's characters shown
    bool interactive = false;
    QList<DoorState> doorStates; // by position; missing ones: explored when walked, else idle
    std::optional<int> highlightedDoor;
    bool thinkHarder = false;
    FaceControl hovered;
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

    static DoorState stateOf(const FaceLayout& layout, const FacePaintState& state, int door);
    // A door row is lit when interactive and hovered or highlighted.
    static bool lit(const FacePaintState& state, int door);

    // The face's branch colour: faded ink without a branch.
    static QColor branchColor(const FaceData& data, const DeckTheme& theme);
    // The kicker's ink: copper without a branch, else the branch's text ink.
    static QColor kickerInk(const FaceData& data, const DeckTheme& theme);
    static QColor titleColor(const FaceData& data, const DeckTheme& theme);
};

} // namespace qh

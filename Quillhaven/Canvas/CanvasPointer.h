#pragma once

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <Qt>

namespace qh {

// The pointer rules of the table as pure functions: where scrolling and pinching count,
// what a wheel event does to the camera, and when a camera move comes to rest.
namespace CanvasPointer {

// The band along the top of the table where the window's chrome lies; nothing there
// pans or zooms.
inline constexpr double topBand = 52;
// How far the pointer must move with the button down before a drag starts, in view
// points: on empty table and on a card.
inline constexpr double tableDragThreshold = 2;
inline constexpr double cardDragThreshold = 4;

// Whether a point of the table takes scrolling and pinching: inside the bounds (edges
// included) and not in the top band.
bool takesScroll(QPointF point, QSizeF bounds);

// A wheel event as the table reads it.
struct Wheel {
    QPoint angleDelta; // eighths of a degree; 120 per notch
    QPoint pixelDelta; // from a precise device, else null
    bool touchpad = false;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    Qt::KeyboardModifiers modifiers;
};

struct WheelMove {
    enum class Kind {
        Zoom,
        Pan,
    };
    Kind kind = Kind::Pan;
    double factor = 1; // of the scale, for a zoom
    QSizeF delta; // in view points, for a pan
    bool settle = false; // the move comes to rest with this event
};

// Precise when it carries a pixel delta or comes from a touchpad. Ctrl, Meta or a
// notched wheel zoom by e^(0.008 d), d being the vertical delta of a precise device
// or 8 per notch; otherwise it pans by the pixel delta, or by the angle delta / 3 for
// a touchpad that gives none. It settles on ScrollEnd, ScrollMomentum or no phase.
WheelMove wheel(const Wheel& event);

// The factor of a smart zoom: to actual size below 0.95, else half the scale.
double smartZoomFactor(double scale);

} // namespace CanvasPointer

} // namespace qh

#pragma once

#include <QPainterPath>
#include <QRectF>

// The shapes of the logo and the application icon: two playing cards, the back one
// fanned out behind the front one, and an arched door with its knob and sill on the front
// card. Everything is laid out in the square of side s = min(width, height) centred in the
// rectangle given; positions are fractions of s from that square's top-left corner.
namespace qh::LogoGeometry {

// Where one card lies: its centre and size as fractions of s, and its rotation in degrees
// (positive turns clockwise on screen).
struct CardSpec {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0;
};

inline constexpr CardSpec frontCard { 0.445, 0.53, 0.46, 0.62, -4 };

// The icon's back card: the logo's back card fully fanned out.
inline constexpr CardSpec iconBackCard { 0.565, 0.47, 0.46, 0.62, 14 };

// The logo's back card: under the front card at turn 0, fanned out fully at turn 1.
CardSpec backCard(double turn);

// A card: a rounded rectangle with continuous corners of radius 0.055 s.
QPainterPath card(const CardSpec& spec, const QRectF& rect);

// The door of the front card: 0.42 of the card wide, 0.52 of it high up to the top of its
// half-circle arch, standing 0.13 card heights above the card's lower edge.
QPainterPath door(const QRectF& rect);

// The door knob: a small circle right of the door's centre line, 42 % up the door.
QPainterPath knob(const QRectF& rect);

// The sill: an open line along the door's foot, reaching 0.08 card widths past each side.
QPainterPath sill(const QRectF& rect);

// The front card's own frame (origin at its centre, unrotated, in points) mapped onto rect,
// so door, knob and sill can be drawn or measured there.
QTransform frontCardFrame(const QRectF& rect);

} // namespace qh::LogoGeometry

#pragma once

#include "Model/Card.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <optional>

namespace qh {

struct Project;

// The script of the on-canvas replay, worked out from the deck: which cards appear in
// which order, what the camera frames before each, where each enters from, which door
// of its parent led to it and how long it stays in the light.
namespace ReplayShot {

// The least scale at which a shot is still worth its context.
inline constexpr double leastScale = 0.7;
inline constexpr double margin = 40;
// Cards dealt this close together in time, under one parent, form one hand.
inline constexpr std::chrono::seconds handSpan { 3 };

// Every card but the starting one and those folded away, ascending serial.
QList<Card> order(const Project& project);

// What the camera fits before `card` appears: its hand with the card it answers, else
// its hand alone, else the card alone, each with a margin; the first of them that fits
// the viewport's clear band at leastScale or closer (the card alone when none does).
// Hands are found among `among` (the replay order); parents and link sources in the deck.
QRectF shot(const Card& card, const QList<Card>& among, const Project& project, QSizeF viewport);

// The centre of the card's parent, else of the source of its first incoming link, else
// its own centre.
QPointF entryPoint(const Card& card, const Project& project);

// The index of the parent's door the card was dealt through; nothing when the parent
// or the door is gone.
std::optional<int> doorIndex(const Card& card, const Project& project);

// How long a card stays in the light after it appeared.
std::chrono::milliseconds pause(const Card& card);

} // namespace ReplayShot
} // namespace qh

#pragma once

#include "Model/Project.h"

#include <QString>
#include <QUuid>

namespace qh {

// What a running agent reads of the person's canvas around a card: the card's compiled
// memory within a fixed budget, with the card's own run folder and lane.
namespace CanvasReading {

inline constexpr qint64 budget = 5000;

QString text(const Project& project, const QUuid& around);

} // namespace CanvasReading
} // namespace qh

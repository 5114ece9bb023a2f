#pragma once

#include "Model/Card.h"
#include "Model/Project.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace qh {

// The lines on the back of an open card that say where it came from: who wrote it or
// what it was dealt from, the door it answers, the source, bridge, synthesis or project
// it rests on, the web pages behind it, the dealer and model, and when it was made.
// Stored texts go in as they are; the list always ends with the date line.
namespace Provenance {

QStringList lines(const Card& card, const Project& project, const QLocale& locale);

// The date with an abbreviated month and the time in hours and minutes, in the locale
// ("Dec 14, 2026, 6:48 PM" in US English).
QString dateLine(const QDateTime& when, const QLocale& locale);

} // namespace Provenance
} // namespace qh

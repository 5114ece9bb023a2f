#pragma once

#include "Model/Card.h"

#include <QList>
#include <QString>

#include <optional>

namespace qh::test {

// The cards of every deck in the library file, decoded as the store decodes them, in
// the order of their serials; read on a connection of its own, so the program may be
// running meanwhile. Rows that don't decode are left out.
QList<Card> storedCards(const QString& library);

// The newest card whose build run's instruction holds `text`; nothing when no build
// card's does.
std::optional<Card> storedBuildCard(const QString& library, const QString& text);

} // namespace qh::test

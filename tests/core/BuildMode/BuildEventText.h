#pragma once

#include "BuildMode/BuildEvent.h"

#include <QList>
#include <QStringList>

// Build events written out as short lines, so a parser's output reads as a table.
namespace qh::test {

// "session id", "activity text", "step id kind state title", "finished title | summary",
// "failed message".
QString eventLine(const BuildEvent& event);
QStringList eventLines(const QList<BuildEvent>& events);

} // namespace qh::test

#pragma once

#include "Sources/EchoFinder.h"

#include <QList>
#include <QString>

namespace qh {

// The diagnostic lines of the echo scout, written to standard error only with
// QUILLHAVEN_DEBUG_AI=1: the scout is otherwise silent about why it found nothing.
namespace EchoTrace {

bool enabled();
// Writes the line and a line feed, as UTF-8, when enabled. Safe from any thread.
void write(const QString& line);

QString cooldownLine(qint64 since);
// "ECHO pool=N shortlist=[...]", each entry the card title, a blank and its score, as a
// quoted string with quotes, backslashes and control characters escaped.
QString shortlistLine(qsizetype poolSize, const QList<EchoFinder::Match>& shortlist);
QString saidNoLine();
// Text between double quotes with quotes, backslashes and control characters escaped.
QString quoted(const QString& text);

} // namespace EchoTrace
} // namespace qh

#pragma once

#include <QDateTime>
#include <QString>

namespace qh {

// A past moment told relative to now in words: named forms where English has them
// ("now", "yesterday", "last week", "last month", "last year"), else the count with the
// unit written out ("3 hours ago", "2 weeks ago"). A moment after now reads "now". Now
// is passed in, so the words are the same for a whole list and tests fix the clock.
namespace RelativeDate {

QString describe(const QDateTime& when, const QDateTime& now);

} // namespace RelativeDate

} // namespace qh

/*
 * Turns the span from when to now into words by climbing thresholds: under a minute, then minutes,
 * hours, calendar days and weeks, then calendar months and years counted on local dates.
 */
#include "Chrome/RelativeDate.h"

namespace qh {

namespace {

QString unitsAgo(qint64 count, const char* unit)
{
    // Adds the plural s except for exactly one: 1 gives "1 minute ago", 3 gives "3 minutes ago".
    return QStringLiteral("%1 %2%3 ago")
        .arg(count)
        .arg(QLatin1String(unit), count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString RelativeDate::describe(const QDateTime& when, const QDateTime& now)
{
    const qint64 seconds = when.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return unitsAgo(seconds / 60, "minute");
    // Days count calendar days in local time, so last night at 23:00 is yesterday at 08:00.
    const qint64 days = when.toLocalTime().date().daysTo(now.toLocalTime().date());
    // Under six hours stays in hours even across midnight: 23:00 seen at 02:00 is one calendar day
    // apart but reads "3 hours ago".
    if (days < 1 || seconds < 6 * 3600)
        return unitsAgo(seconds / 3600, "hour");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return unitsAgo(days, "day");
    if (days < 14)
        return QStringLiteral("last week");
    if (days < 31)
        return unitsAgo(days / 7, "week");
    const QDate from = when.toLocalTime().date();
    const QDate to = now.toLocalTime().date();
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    // A month counts only once its day of the month is reached: Jan 20 to Mar 5 gives 2, less 1
    // since 5 < 20, so "last month".
    if (to.day() < from.day())
        --months;
    months = std::max(months, 1);
    if (months == 1)
        return QStringLiteral("last month");
    if (months < 12)
        return unitsAgo(months, "month");
    const int years = months / 12;
    if (years == 1)
        return QStringLiteral("last year");
    return unitsAgo(years, "year");
}

} // namespace qh

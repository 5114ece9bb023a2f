/*
 * Implements the scalar codecs that are too long to define inline: integers, doubles, UUIDs and
 * dates. Each `read` checks the JSON type first and throws JsonError on any mismatch. The
 * wrong-type messages all come from one helper, which names the expected kind and the kind found.
 * Date encoding follows the DateStyle in the JsonContext, so the same context must be used to
 * write and to read a value.
 */
#include "Support/JsonCodec.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace qh {

namespace detail {

// Gives the wording used in error messages; Undefined, such as a missing key, reads as "nothing".
static const char* jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a flag";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "text";
    case QJsonValue::Array:
        return "a list";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

void throwWrongType(const QJsonValue& value, const char* expected)
{
    // For example, "expected text, found a number".
    throw JsonError(QStringLiteral("expected %1, found %2")
                        .arg(QLatin1StringView(expected), QLatin1StringView(jsonTypeName(value))));
}

} // namespace detail

qint64 JsonCodec<qint64>::read(const QJsonValue& value, const JsonContext&)
{
    if (!value.isDouble())
        detail::throwWrongType(value, "an integer");
    // toInteger returns the default when the number isn't a whole number that fits, but the
    // minimum is itself a valid value. So the sentinel counts as an error only when the double
    // differs: 2.5 gives the sentinel, and 2.5 ≠ -2^63, so it is rejected.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(sentinel);
    if (integer == sentinel && value.toDouble() != static_cast<double>(sentinel))
        throw JsonError(QStringLiteral("expected an integer, found %1").arg(value.toDouble()));
    return integer;
}

int JsonCodec<int>::read(const QJsonValue& value, const JsonContext& context)
{
    const qint64 integer = JsonCodec<qint64>::read(value, context);
    // For example, 3000000000 reads as a qint64 but is rejected here.
    if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max())
        throw JsonError(QStringLiteral("integer %1 is out of range").arg(integer));
    return static_cast<int>(integer);
}

QJsonValue JsonCodec<double>::write(double value, const JsonContext&)
{
    // NaN and infinities have no JSON form.
    if (!std::isfinite(value))
        throw JsonError(QStringLiteral("cannot encode the non-finite number %1").arg(value));
    return value;
}

double JsonCodec<double>::read(const QJsonValue& value, const JsonContext&)
{
    if (!value.isDouble())
        detail::throwWrongType(value, "a number");
    return value.toDouble();
}

QJsonValue JsonCodec<QUuid>::write(const QUuid& value, const JsonContext&)
{
    // Written uppercase and without braces.
    return QString::fromLatin1(value.toByteArray(QUuid::WithoutBraces).toUpper());
}

QUuid JsonCodec<QUuid>::read(const QJsonValue& value, const JsonContext&)
{
    if (!value.isString())
        detail::throwWrongType(value, "a UUID");
    const QString text = value.toString();
    // Only the canonical 36-character hyphenated form, in either case.
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        throw JsonError(QStringLiteral("\"%1\" is not a UUID").arg(text));
    return id;
}

QJsonValue JsonCodec<QDateTime>::write(const QDateTime& value, const JsonContext& context)
{
    if (!value.isValid())
        throw JsonError(QStringLiteral("cannot encode an invalid date"));
    if (context.dates == DateStyle::SecondsSince1970)
        return static_cast<double>(value.toMSecsSinceEpoch()) / 1000.0;
    // Whole seconds, always in UTC: "2026-12-13T18:00:00Z".
    const qint64 seconds = value.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

QDateTime JsonCodec<QDateTime>::read(const QJsonValue& value, const JsonContext& context)
{
    if (context.dates == DateStyle::SecondsSince1970) {
        if (!value.isDouble())
            detail::throwWrongType(value, "a date in seconds since 1970");
        const double seconds = value.toDouble();
        // The negated test also rejects NaN, and the bound keeps seconds × 1000 well inside
        // llround's range.
        if (!(std::abs(seconds) < 1e14))
            throw JsonError(QStringLiteral("date %1 is out of range").arg(seconds));
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
    }
    if (!value.isString())
        detail::throwWrongType(value, "an ISO 8601 date");
    // Internet date and time with whole seconds: a fractional part is not accepted.
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    const QString text = value.toString();
    QDateTime date;
    // Qt's ISO parser alone also accepts forms outside this pattern, such as fractional seconds,
    // so it runs only on a match; otherwise `date` stays invalid.
    if (pattern.match(text).hasMatch())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw JsonError(QStringLiteral("\"%1\" is not an ISO 8601 date with whole seconds").arg(text));
    // Offsets are normalised: "2026-12-13T19:00:00+01:00" reads as 18:00:00 UTC.
    return date.toUTC();
}

} // namespace qh

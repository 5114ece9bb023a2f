/*
 * Reads single values out of a JSON object of tool arguments by key, each reader judging only its
 * own key and treating a value of the wrong kind as absent.
 */
#include "AgentTools/ToolArguments.h"

#include "Support/Text.h"

#include <QJsonArray>

#include <cmath>

namespace qh::ToolArguments {

std::optional<QString> string(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> integer(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Values of 2^63 or more in size, and non-finite ones, are refused before any conversion
        // to qint64.
        if (!std::isfinite(number) || std::abs(number) >= 9223372036854775808.0)
            return std::nullopt;
        // An integer beyond 2^53 keeps its exact digits.
        if (std::trunc(number) == number)
            return value.toInteger(qint64(number));
        // A fractional number is cut toward zero: -2.7 gives -2.
        return qint64(std::trunc(number));
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Only an optional sign followed by digits passes, so "", "+", " 12" and "1e3" all give
    // nothing.
    qsizetype start = 0;
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype index = start; index < text.size(); ++index) {
        if (text[index] < u'0' || text[index] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // The "+" is removed before parsing; digits beyond the qint64 range make ok false.
    const qint64 number = (text.startsWith(u'+') ? text.mid(1) : text).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

bool boolean(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

QList<QString> strings(const QJsonObject& object, const QString& key)
{
    QList<QString> found;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return found;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            continue;
        // Only spaces and tabs are trimmed; an element that is blank after that is dropped.
        const QString text = Text::trimmedBy(element.toString(), Text::isSpaceOrTab);
        if (!text.isEmpty())
            found.append(text);
    }
    return found;
}

} // namespace qh::ToolArguments

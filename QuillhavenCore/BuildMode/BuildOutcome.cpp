/*
 * Builds a BuildOutcome from an agent's final output. It tries the structured JSON first, then the
 * last text read as a JSON report, then a JSON report found inside that text, and last the prose
 * itself. fromObject is the one shape check the JSON paths share: only a string summary is
 * required, and the other fields are collapsed, clipped, capped or left empty.
 */
#include "BuildMode/BuildOutcome.h"

#include "Dealing/ResponseParser.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QJsonArray>

namespace qh {

namespace {

constexpr int titleWords = 7;
constexpr int proseSummaryWords = 80;
constexpr qsizetype nextLimit = 4;

// Strips runs of full stops from both ends and keeps inner ones, so "...Done." becomes "Done". A
// text made only of dots becomes empty.
QString trimmedFullStops(QString text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char('.'))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char('.'))
        --end;
    return text.mid(start, end - start);
}

// Keeps the string elements that are non-empty once collapsed. A value that is not an array gives
// an empty list.
QList<QString> collapsedStrings(const QJsonValue& value)
{
    QList<QString> items;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            continue;
        const QString item = Text::collapse(element.toString());
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

std::optional<BuildOutcome> fromObject(const QJsonObject& object)
{
    const QJsonValue summary = object.value(QStringLiteral("summary"));
    if (!summary.isString())
        return std::nullopt;
    BuildOutcome outcome;
    QString title = Text::collapse(object.value(QStringLiteral("title")).toString());
    // A missing or blank title falls back to the summary clipped to seven words.
    if (title.isEmpty())
        title = Text::clip(summary.toString(), titleWords);
    outcome.title = trimmedFullStops(title);
    outcome.summary = summary.toString().trimmed();
    outcome.notes = collapsedStrings(object.value(QStringLiteral("notes")));
    outcome.next = collapsedStrings(object.value(QStringLiteral("next")));
    // Only the first four next steps are kept.
    if (outcome.next.size() > nextLimit)
        outcome.next.resize(nextLimit);
    outcome.preview = Text::collapse(object.value(QStringLiteral("preview")).toString());
    return outcome;
}

std::optional<QJsonObject> reportObject(const QByteArray& bytes)
{
    auto object = Json::parseObject(bytes);
    // Rejecting objects without a summary key lets text that is merely some JSON fall through to
    // the next attempt.
    if (!object || !object->contains(QStringLiteral("summary")))
        return std::nullopt;
    return *object;
}

} // namespace

std::optional<BuildOutcome> BuildOutcome::from(
    const std::optional<QJsonObject>& json, const std::optional<QString>& text)
{
    if (json) {
        // A json object whose summary is not a string is passed over, and the text is tried
        // instead.
        if (auto outcome = fromObject(*json))
            return outcome;
    }
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Once a report object is found its result is final. A non-string summary then gives nothing,
    // not the prose fallback.
    if (const auto object = reportObject(trimmed.toUtf8()))
        return fromObject(*object);
    if (const auto inner = ResponseParser::jsonData(trimmed)) {
        if (const auto object = reportObject(*inner))
            return fromObject(*object);
    }
    BuildOutcome outcome;
    QString firstLine;
    // The first non-empty line gives the title. A line holding only spaces counts as non-empty.
    for (const QString& line : trimmed.split(QLatin1Char('\n'))) {
        if (!line.isEmpty()) {
            firstLine = line;
            break;
        }
    }
    // Without the heading marks, and without the space that followed them.
    outcome.title = Text::clip(firstLine.remove(QLatin1Char('#')).trimmed(), titleWords);
    // The prose summary is the whole trimmed text clipped to eighty words.
    outcome.summary = Text::clip(trimmed, proseSummaryWords);
    return outcome;
}

} // namespace qh

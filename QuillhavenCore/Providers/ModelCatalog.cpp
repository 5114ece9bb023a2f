/*
 * Turns the chat service's model listing into picker entries: fetch runs one GET through
 * HttpExchange on the calling thread and hands the body to parse, which reads each object under
 * "data" into an Entry, keeps only models that accept structured output and sorts them by name.
 * Exchange failures become sentences for the person, told apart by cancellation, time-out or
 * network failure. A price that is not one plain decimal leaves the entry without a price rather
 * than dropping it.
 */
#include "Providers/ModelCatalog.h"

#include "Providers/ChatReplyReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qh::ModelCatalog {

namespace {

// A price text that is exactly one decimal number, nothing around it.
std::optional<double> decimalNumber(const QString& text)
{
    // std::from_chars accepts no leading plus, so the plus is skipped by hand below.
    const QByteArray bytes = text.toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // After a plus a minus is not accepted, so "+-1" is refused at the digit check.
    const bool plusSign = first != last && *first == '+';
    if (plusSign)
        ++first;
    const bool minusSign = first != last && *first == '-' && !plusSign;
    const char* digits = minusSign ? first + 1 : first;
    // The first character after any sign must be a digit or a point, which turns away "inf" and
    // "nan" that from_chars would otherwise read.
    if (digits == last || !(std::isdigit(uchar(*digits)) || *digits == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The whole text must be consumed and the value finite: "1.5x" fails on its end, "1e999" on
    // range.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> pricePerMillion(const QJsonValue& pricing)
{
    const QJsonValue prompt = pricing.toObject().value(QLatin1StringView("prompt"));
    if (!prompt.isString())
        return std::nullopt;
    const auto price = decimalNumber(prompt.toString());
    if (!price)
        return std::nullopt;
    // Example: a per-token prompt price of "0.000002" becomes 2 per million.
    return *price * 1'000'000;
}

QStringList texts(const QJsonValue& value)
{
    if (!value.isArray())
        return {};
    QStringList result;
    for (const QJsonValue& element : value.toArray()) {
        // One element that is not a string empties the whole list, so such a model counts as
        // listing no parameters.
        if (!element.isString())
            return {};
        result.append(element.toString());
    }
    return result;
}

std::optional<Entry> entry(const QJsonObject& model)
{
    const QJsonValue id = model.value(QLatin1StringView("id"));
    // A model without a string id, or whose id ends in ":batch", yields no entry.
    if (!id.isString() || id.toString().endsWith(u":batch"))
        return std::nullopt;
    const QStringList parameters = texts(model.value(QLatin1StringView("supported_parameters")));
    const QJsonValue name = model.value(QLatin1StringView("name"));
    // Either "structured_outputs" or "response_format" among the parameters marks the model as
    // able to answer with structured output.
    return Entry {
        id.toString(),
        name.isString() ? name.toString() : id.toString(),
        parameters.contains(u"structured_outputs") || parameters.contains(u"response_format"),
        pricePerMillion(model.value(QLatin1StringView("pricing"))),
    };
}

// Names order by their Unicode scalar values after canonical composition, the same on
// every machine whatever its locale.
QList<Entry> sortedByName(QList<Entry> entries)
{
    // Each entry is paired with its name in composed form as a list of code points, so comparison
    // is by those numbers and not by locale collation.
    QList<std::pair<QList<uint>, Entry>> keyed;
    keyed.reserve(entries.size());
    for (Entry& entry : entries)
        keyed.append({ entry.name.normalized(QString::NormalizationForm_C).toUcs4(), std::move(entry) });
    // A stable sort keeps entries with equal names in the order the service listed them.
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Entry> sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, entry] : keyed)
        sorted.append(std::move(entry));
    return sorted;
}

} // namespace

Expected<QList<Entry>, QString> parse(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(QStringLiteral("The model list couldn't be read (%1).").arg(error.errorString()));
    const auto models = ChatReplyReader::objects(document.object().value(QLatin1StringView("data")));
    // A document that is not an object, or whose "data" gives no list of objects, is an empty
    // catalog rather than an error.
    if (!document.isObject() || !models)
        return QList<Entry>();

    QList<Entry> entries;
    for (const QJsonObject& model : *models) {
        if (auto found = entry(model); found && found->supportsStructured)
            entries.append(std::move(*found));
    }
    return sortedByName(std::move(entries));
}

Expected<QList<Entry>, QString> fetch(
    const CancellationToken& token, const QUrl& base, const HttpLimits& limits)
{
    // The listing lives at "models" under the base; no key or body is sent.
    const QNetworkRequest request(ProviderConfig::appendingPath(base, QStringLiteral("models")));
    const auto response = HttpExchange::run(request, "GET", QByteArray(), limits, token);
    if (!response) {
        // Cancellation and time-outs get their own sentences; only network failures carry the
        // exchange's error text.
        switch (response.error().reason) {
        case HttpFailure::Reason::Cancelled:
            return Unexpected(QStringLiteral("Loading the model list was cancelled."));
        case HttpFailure::Reason::TimedOut:
            return Unexpected(QStringLiteral("The model list took too long to arrive."));
        case HttpFailure::Reason::Network:
            break;
        }
        return Unexpected(
            QStringLiteral("The model list couldn't be loaded: %1").arg(response.error().description));
    }
    return parse(response->body);
}

} // namespace qh::ModelCatalog

// Web pages come from anyone. The page steps are linear scans standing for the regular
// expressions of their contract; on inputs up to 4 KB each scan must give exactly what
// its expression gives (the description's value closing at a quote of its own kind).
#include "Sources/SourceReader.h"
#include "Support/Text.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

using qh::SourceReader::replaceEntities;

constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;

QString referenceText(QString text)
{
    for (const char* name :
        { "script", "style", "nav", "footer", "header", "noscript", "svg", "form", "aside" }) {
        const QString n = QString::fromLatin1(name);
        text.replace(QRegularExpression("<" + n + "[\\s\\S]*?</" + n + ">", caseless), QStringLiteral(" "));
    }
    text.replace(QRegularExpression(QStringLiteral("<(br|/p|/div|/li|/h[1-6]|/tr)[^>]*>"), caseless),
        QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("<[^>]+>")), QStringLiteral(" "));
    return replaceEntities(text);
}

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QString> referenceTitle(const QString& html)
{
    const auto match
        = QRegularExpression(QStringLiteral("<title[^>]*>([\\s\\S]*?)</title>"), caseless).match(html);
    if (!match.hasMatch())
        return std::nullopt;
    QString whole = match.captured(0);
    whole.remove(QRegularExpression(QStringLiteral("<[^>]+>")));
    return nonEmpty(replaceEntities(qh::Text::collapse(whole)));
}

std::optional<QString> referenceDescription(const QString& html)
{
    for (const char* attribute : { "name=[\"']description[\"']", "property=[\"']og:description[\"']" }) {
        const auto tag = QRegularExpression(
            QStringLiteral("<meta[^>]+") + QString::fromLatin1(attribute) + QStringLiteral("[^>]*>"),
            caseless)
                             .match(html);
        if (!tag.hasMatch())
            continue;
        const auto content
            = QRegularExpression(QStringLiteral("content=(?:\"([^\"]*)\"|'([^']*)')")).match(tag.captured(0));
        if (!content.hasMatch())
            continue;
        const QString value = content.capturedStart(1) >= 0 ? content.captured(1) : content.captured(2);
        const QString description = replaceEntities(qh::Text::collapse(value));
        if (!description.isEmpty())
            return description;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (qh::SourceReader::htmlToText(html) != referenceText(html))
        __builtin_trap();
    if (qh::SourceReader::htmlTitle(html) != referenceTitle(html))
        __builtin_trap();
    if (qh::SourceReader::htmlDescription(html) != referenceDescription(html))
        __builtin_trap();
    return 0;
}

/*
 * Reads a web archive, a property list, with libplist and returns its main resource's bytes
 * decoded as text. The root and WebMainResource must be dictionaries and WebResourceData must be
 * data; anything else fails with unsupported. The encoding name comes from
 * WebResourceTextEncodingName, and UTF-8 is used when it is missing or QStringDecoder does not
 * know it. PlistFree and CharFree let unique_ptr free what libplist allocates on each return path.
 */
#include "Sources/WebArchiveText.h"

#include <QStringDecoder>

#include <plist/plist.h>

#include <memory>

namespace qh::WebArchiveText {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

struct CharFree {
    void operator()(char* text) const { free(text); }
};

std::optional<QByteArray> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* raw = nullptr;
    plist_get_string_val(node, &raw);
    // The buffer is owned before the null check, so it is freed on both paths.
    const std::unique_ptr<char, CharFree> owned(raw);
    if (!raw)
        return std::nullopt;
    return QByteArray(raw);
}

} // namespace

Expected<QString, SourceReadError> mainResource(const QByteArray& archive)
{
    // plist_from_memory takes a 32-bit length, so larger archives are refused rather than read
    // short.
    if (archive.isEmpty() || archive.size() > std::numeric_limits<uint32_t>::max())
        return Unexpected(SourceReadError::unsupported());
    plist_t parsed = nullptr;
    plist_from_memory(archive.constData(), uint32_t(archive.size()), &parsed);
    const std::unique_ptr<void, PlistFree> root(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return Unexpected(SourceReadError::unsupported());
    const plist_t main = plist_dict_get_item(parsed, "WebMainResource");
    if (!main || plist_get_node_type(main) != PLIST_DICT)
        return Unexpected(SourceReadError::unsupported());
    const plist_t dataNode = plist_dict_get_item(main, "WebResourceData");
    if (!dataNode || plist_get_node_type(dataNode) != PLIST_DATA)
        return Unexpected(SourceReadError::unsupported());
    char* raw = nullptr;
    uint64_t length = 0;
    plist_get_data_val(dataNode, &raw, &length);
    const std::unique_ptr<char, CharFree> owned(raw);
    // A null buffer gives empty data, which decodes to an empty page.
    const QByteArray data(raw, raw ? qsizetype(length) : 0);

    const QByteArray encoding
        = stringValue(plist_dict_get_item(main, "WebResourceTextEncodingName")).value_or(QByteArray("UTF-8"));
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8);
    return QString(decoder.decode(data));
}

} // namespace qh::WebArchiveText

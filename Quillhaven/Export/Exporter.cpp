/*
 * Pure helpers that make a file name from a title and file bytes from a text; neither keeps any
 * state.
 */
#include "Export/Exporter.h"

namespace qh {

QString Exporter::sanitized(const QString& title)
{
    static constexpr QStringView unsafe = u"/:\\?%*|\"<>";
    QString name = title;
    for (QChar& c : name) {
        if (unsafe.contains(c))
            c = u'-';
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Quillhaven") : name;
}

QByteArray Exporter::textFile(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Empty text stays empty rather than becoming a lone line feed.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append('\n');
    return bytes;
}

} // namespace qh

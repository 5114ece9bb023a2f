/*
 * Pulls plain text out of docx and odt archives with libzip and QXmlStreamReader. Both entry
 * points open an archive and hand it to readArchive, which takes ownership of it. readArchive
 * reads the single document member in 64 KiB pieces up to the byte limit and turns its XML into
 * text by following a handful of element names. The cancellation token is checked after the member
 * is read, between XML tokens and once more after parsing.
 */
#include "Sources/OfficeText.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace qh {

namespace {

struct ZipCloser {
    // zip_discard closes the archive without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

const char* memberName(OfficeText::Format format)
{
    return format == OfficeText::Format::Docx ? "word/document.xml" : "content.xml";
}

// Reads the member in pieces, never trusting the size the archive records.
std::optional<QByteArray> readMember(zip_t* archive, const char* name, qsizetype limit, bool& cut)
{
    const std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive, name, 0));
    if (!file)
        return std::nullopt;
    QByteArray data;
    char buffer[64 * 1024];
    while (true) {
        const zip_int64_t read = zip_fread(file.get(), buffer, sizeof buffer);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        // Example: with a limit of 100 KiB and 96 KiB read, a 64 KiB piece has room for 4 KiB, so
        // 4 KiB are kept and cut is set; at exactly the limit, the next non-empty piece adds
        // nothing but still sets cut.
        const qsizetype room = limit - data.size();
        if (read > room) {
            data.append(buffer, room);
            cut = true;
            break;
        }
        data.append(buffer, qsizetype(read));
    }
    return data;
}

// Word: runs of text in <w:t>, tabs, breaks, and a line feed at each paragraph's end.
// OpenDocument: the text of <text:p> and <text:h>, with spaces, tabs and breaks.
QString documentText(const QByteArray& xml, OfficeText::Format format, const CancellationToken& token)
{
    const bool word = format == OfficeText::Format::Docx;
    QXmlStreamReader reader(xml);
    QString text;
    int textDepth = 0; // inside w:t, or inside an OpenDocument paragraph or heading
    // QXmlStreamReader reports atEnd after a parse error too, so damaged XML yields the text
    // before the error.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        // A cancelled token ends the walk with partial text, which readArchive then turns into a
        // cancelled error.
        if (token.isCancelled())
            break;
        const QStringView name = reader.qualifiedName();
        if (type == QXmlStreamReader::StartElement) {
            if (word ? name == u"w:t" : (name == u"text:p" || name == u"text:h"))
                ++textDepth;
            else if (name == (word ? u"w:tab" : u"text:tab"))
                text += u'\t';
            else if (word ? (name == u"w:br" || name == u"w:cr") : name == u"text:line-break")
                text += u'\n';
            else if (!word && name == u"text:s") {
                // text:s stands for a run of spaces: a missing or unreadable text:c gives 0 and so
                // one space, and a count of 5000 gives 1000.
                const int count = reader.attributes().value(QStringLiteral("text:c")).toInt();
                text += QString(std::clamp(count, 1, 1000), u' ');
            }
        } else if (type == QXmlStreamReader::EndElement) {
            if (word ? name == u"w:t" : (name == u"text:p" || name == u"text:h"))
                textDepth = std::max(0, textDepth - 1);
            // Word paragraphs end at w:p, outside any w:t; OpenDocument ones end at text:p or
            // text:h.
            if (name == (word ? u"w:p" : u"text:p") || (!word && name == u"text:h"))
                text += u'\n';
        } else if (type == QXmlStreamReader::Characters && textDepth > 0) {
            text += reader.text();
        }
    }
    return text;
}

Expected<OfficeText, SourceReadError> readArchive(
    zip_t* opened, OfficeText::Format format, qsizetype memberLimit, const CancellationToken& token)
{
    if (!opened)
        return Unexpected(SourceReadError::unsupported());
    // From here the archive is owned and discarded on every return.
    const Archive archive(opened);
    OfficeText result;
    const std::optional<QByteArray> xml
        = readMember(archive.get(), memberName(format), memberLimit, result.cut);
    if (!xml)
        return Unexpected(SourceReadError::unsupported());
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    result.text = documentText(*xml, format, token);
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    return result;
}

} // namespace

Expected<OfficeText, SourceReadError> OfficeText::readFile(
    const QString& path, Format format, qsizetype memberLimit, const CancellationToken& token)
{
    // A missing file gets a failure with its own message, apart from the unsupported error that
    // any other open failure gives.
    if (!QFile::exists(path))
        return Unexpected(SourceReadError::failure(QStringLiteral("The file doesn't exist.")));
    int error = 0;
    return readArchive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error), format, memberLimit, token);
}

Expected<OfficeText, SourceReadError> OfficeText::readData(
    const QByteArray& archive, Format format, qsizetype memberLimit, const CancellationToken& token)
{
    zip_error_t error;
    zip_error_init(&error);
    // With a free flag of 0 the source refers to the caller's bytes without taking them over, so
    // archive must outlive the read, which it does within this call.
    zip_source_t* source
        = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return Unexpected(SourceReadError::unsupported());
    zip_error_init(&error);
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // Once opened, the archive owns the source; on failure the source is still ours and is freed
    // here.
    if (!opened)
        zip_source_free(source);
    return readArchive(opened, format, memberLimit, token);
}

} // namespace qh

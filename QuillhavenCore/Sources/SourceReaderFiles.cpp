/*
 * Reads local files and fetched web pages into source documents. `readFile` chooses a reader by
 * extension. PDFs go whole to the PDF reader. Plain-text kinds are decoded as strict UTF-8, with
 * HTML then stripped to text. Rich documents go through `richText` to the Office, legacy Word, RTF
 * or web-archive readers. `readWeb` fetches, rejects error statuses and reads the body as PDF or
 * HTML. Every successful read marks the document truncated when its reader cut the input, and ends
 * in `finish`.
 */
#include "Sources/SourceReader.h"

#include "Sources/LegacyDocText.h"
#include "Sources/OfficeText.h"
#include "Sources/PdfText.h"
#include "Sources/RtfText.h"
#include "Sources/WebArchiveText.h"
#include "Sources/WebFetcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qh::SourceReader {

namespace {

bool isPlainText(const QString& extension)
{
    static const QStringList extensions { "txt", "md", "markdown", "text", "csv", "json", "swift", "py", "js",
        "ts", "html", "htm" };
    // A file without an extension is read as plain text.
    return extension.isEmpty() || extensions.contains(extension);
}

bool isRichDocument(const QString& extension)
{
    static const QStringList extensions { "rtf", "rtfd", "doc", "docx", "odt", "webarchive" };
    return extensions.contains(extension);
}

struct FileBytes {
    QByteArray data;
    bool cut = false;
};

// At most `limit` bytes of the file; whether more was left unread.
Expected<FileBytes, SourceReadError> readBytes(const QString& path, qsizetype limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unexpected(SourceReadError::failure(file.errorString()));
    FileBytes bytes;
    // One byte more than the limit is asked for, so a file of exactly the limit is not marked cut
    // while a longer one is.
    bytes.data = file.read(limit + 1);
    if (bytes.data.size() > limit) {
        bytes.data.truncate(limit);
        bytes.cut = true;
    }
    return bytes;
}

// A cut may fall inside a character; the bytes of that last character are dropped.
QByteArrayView withoutPartialCharacter(const QByteArray& data)
{
    qsizetype end = data.size();
    qsizetype back = 0;
    // Example: bytes ending E2 82, the start of a three-byte character, count one continuation
    // byte, then find the lead byte E2, so both go. The last multi-byte sequence is dropped
    // whether or not it was complete; an ASCII last byte drops nothing.
    while (end - back > 0 && back < 4 && (uchar(data[end - back - 1]) & 0xC0) == 0x80)
        ++back;
    if (end - back > 0 && uchar(data[end - back - 1]) >= 0xC0)
        end -= back + 1;
    return QByteArrayView(data).first(end);
}

Expected<QString, SourceReadError> strictUtf8(const FileBytes& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArrayView data = bytes.cut ? withoutPartialCharacter(bytes.data) : QByteArrayView(bytes.data);
    QString text = decoder.decode(data);
    // Any invalid sequence fails the whole file rather than being replaced.
    if (decoder.hasError())
        return Unexpected(SourceReadError::failure(QStringLiteral("The file isn't UTF-8 text.")));
    // A leading byte-order mark is removed so it doesn't become the text's first character.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

struct ReadText {
    QString text;
    bool cut = false;
};

Expected<ReadText, SourceReadError> richText(
    const QString& path, const QString& extension, const CancellationToken& token)
{
    if (extension == QLatin1String("docx") || extension == QLatin1String("odt")) {
        const auto read = OfficeText::readFile(path,
            extension == QLatin1String("docx") ? OfficeText::Format::Docx : OfficeText::Format::Odt,
            maxFileBytes, token);
        if (!read)
            return Unexpected(read.error());
        return ReadText { read->text, read->cut };
    }
    if (extension == QLatin1String("doc")) {
        const auto read = LegacyDocText::read(path, maxFileBytes, token);
        if (!read)
            return Unexpected(read.error());
        return ReadText { read->text, read->cut };
    }
    // An RTFD document is a folder holding its text as TXT.rtf.
    const QString file
        = extension == QLatin1String("rtfd") ? QDir(path).filePath(QStringLiteral("TXT.rtf")) : path;
    const auto bytes = readBytes(file, maxFileBytes);
    if (!bytes)
        return Unexpected(bytes.error());
    if (extension == QLatin1String("webarchive")) {
        // A web archive over 64 MB fails instead of being read in part.
        if (bytes->cut)
            return Unexpected(SourceReadError::failure(QStringLiteral("The file is larger than 64 MB.")));
        const auto page = WebArchiveText::mainResource(bytes->data);
        if (!page)
            return Unexpected(page.error());
        if (token.isCancelled())
            return Unexpected(SourceReadError::cancelled());
        return ReadText { htmlToText(*page), false };
    }
    // RTF is read even when cut; RtfText::read never fails, so a cut file yields the text held in
    // its first 64 MB.
    return ReadText { RtfText::read(bytes->data), bytes->cut };
}

QString absoluteString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

// A fetched PDF without a title is named by the last segment of its address's path,
// without extension, else by its host.
QString pdfAddressName(const QUrl& url)
{
    const QString segment = url.path().section(u'/', -1);
    // Example: a path "/papers/report.v2.pdf" gives "report.v2"; a path ending in "/" gives an
    // empty segment and so falls back to the host.
    const QString name = segment.contains(u'.') ? segment.section(u'.', 0, -2) : segment;
    return name.isEmpty() ? url.host() : name;
}

} // namespace

Expected<SourceDoc, SourceReadError> readFile(const QString& path, const CancellationToken& token)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    SourceDoc document;
    // completeBaseName drops only the last extension, so "notes.v2.txt" starts out named
    // "notes.v2".
    document.name = info.completeBaseName();
    document.location = path;

    if (extension == QLatin1String("pdf")) {
        // A PDF is read whole, up to just under int's maximum; a larger one is reported as
        // unsupported rather than read in part.
        const auto bytes = readBytes(path, std::numeric_limits<int>::max() - 1);
        if (!bytes)
            return Unexpected(bytes.error());
        if (bytes->cut)
            return Unexpected(SourceReadError::unsupported());
        const auto pdf = PdfText::read(bytes->data, maxCharacters, token);
        if (!pdf)
            return Unexpected(pdf.error());
        document.kind = SourceDoc::Kind::Pdf;
        document.name = pdf->title.value_or(document.name);
        document.text = pdf->text;
        document.pages = pdf->pages;
        // The flag is set only when true, so `finish` sees any cut made here and keeps the mark.
        if (pdf->stoppedEarly)
            document.truncated = true;
        return finish(std::move(document));
    }
    ReadText read;
    if (isPlainText(extension)) {
        const auto bytes = readBytes(path, maxFileBytes);
        if (!bytes)
            return Unexpected(bytes.error());
        auto text = strictUtf8(*bytes);
        if (!text)
            return Unexpected(text.error());
        read = { std::move(*text), bytes->cut };
        if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
            read.text = htmlToText(read.text);
    } else if (isRichDocument(extension)) {
        auto rich = richText(path, extension, token);
        if (!rich)
            return Unexpected(rich.error());
        read = std::move(*rich);
    } else {
        return Unexpected(SourceReadError::unsupported());
    }
    // Checked after the read, so a cancelled token fails the read even when the reader itself
    // finished.
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    document.text = std::move(read.text);
    if (read.cut)
        document.truncated = true;
    return finish(std::move(document));
}

Expected<SourceDoc, SourceReadError> readWeb(
    const QUrl& url, const WebFetcher& fetcher, const CancellationToken& token)
{
    const Expected<FetchedPage, SourceReadError> page = fetcher.get(url, token);
    if (!page)
        return Unexpected(page.error());
    // The status is checked before the body: a 404 fails with "HTTP 404" whatever the page holds.
    if (page->status >= 400)
        return Unexpected(SourceReadError::fetch(QStringLiteral("HTTP ") + QString::number(page->status)));

    SourceDoc document;
    document.kind = SourceDoc::Kind::Web;
    document.location = absoluteString(url);
    // Either a MIME type mentioning pdf or an address path ending in ".pdf" is enough to read the
    // body as PDF.
    const bool pdf
        = page->mimeType.contains("pdf") || QFileInfo(url.path()).suffix().toLower() == QLatin1String("pdf");
    if (pdf) {
        const auto read = PdfText::read(page->body, maxCharacters, token);
        if (!read)
            return Unexpected(read.error());
        document.name = read->title.value_or(pdfAddressName(url));
        document.text = read->text;
        document.pages = read->pages;
        if (read->stoppedEarly)
            document.truncated = true;
        return finish(std::move(document));
    }

    // The body is decoded as UTF-8 whatever charset the page declares.
    const QString html = QString::fromUtf8(page->body);
    const std::optional<QString> title = htmlTitle(html);
    // The name falls back from the page title to the host, then to the whole encoded address when
    // there is no host.
    document.name = title ? *title : !url.host().isEmpty() ? url.host() : absoluteString(url);
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    const std::optional<QString> description = htmlDescription(html);
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    const QString text = htmlToText(html);
    // A description becomes the opening paragraph, followed by a blank line and the page's text.
    document.text = description ? *description + QStringLiteral("\n\n") + text : text;
    if (token.isCancelled())
        return Unexpected(SourceReadError::cancelled());
    return finish(std::move(document));
}

} // namespace qh::SourceReader

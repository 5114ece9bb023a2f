/*
 * Builds test documents as bytes and writes them to disk. It writes a small PDF by hand, makes zip
 * archives with libzip (from which Word and OpenDocument texts are made), and makes a binary
 * property-list web archive with libplist. Each builder returns bytes only. writeFixture then
 * stores them under a chosen name in one temporary folder that lasts for the whole process, and
 * returns the path.
 */
#include "core/Sources/SourceFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <plist/plist.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace qh::test {

QByteArray tinyPdf(const QList<QByteArray>& pageTexts, const std::optional<QByteArray>& title, bool locked)
{
    // Objects: 1 catalog, 2 pages, 3 font, then per page its page and content objects,
    // and last the information dictionary.
    QList<QByteArray> objects;
    // Objects are numbered by position plus one, so page i's page object is 4 + 2i and its content
    // stream 5 + 2i. For two pages, the kids are "4 0 R 6 0 R", the streams are objects 5 and 7,
    // and a title becomes object 8.
    const int pageCount = int(pageTexts.size());
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pageCount; ++i) {
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents "
            + QByteArray::number(5 + 2 * i) + " 0 R >>");
        QByteArray stream;
        // Each non-empty line is drawn 16 points below the last, starting at 740. Empty lines are
        // skipped, so an empty text gives a content stream with no text.
        int y = 740;
        for (const QByteArray& line : pageTexts[i].split('\n')) {
            if (line.isEmpty())
                continue;
            QByteArray escaped = line;
            // Backslashes are doubled first, so the backslashes added before parentheses are not
            // doubled again.
            escaped.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
            stream += "BT /F1 12 Tf 72 " + QByteArray::number(y) + " Td (" + escaped + ") Tj ET\n";
            y -= 16;
        }
        objects.append(
            "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }
    // Taken before the append, this is the number the title object gets; it is only written to the
    // trailer when a title exists.
    const int infoNumber = int(objects.size()) + 1;
    if (title)
        objects.append("<< /Title (" + *title + ") >>");
    // The standard security handler with owner and user keys no empty password opens.
    const int encryptNumber = int(objects.size()) + 1;
    if (locked)
        objects.append("<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + QByteArray(64, '7') + "> /U <"
            + QByteArray(64, '3') + "> >>");

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The byte offset of each "N 0 obj" line feeds the cross-reference table. The first is 9,
        // the length of "%PDF-1.4\n".
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than the objects, for the free entry 0. Each offset is padded
    // to ten digits, so 9 becomes "0000000009".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R";
    if (title)
        pdf += " /Info " + QByteArray::number(infoNumber) + " 0 R";
    if (locked)
        pdf += " /Encrypt " + QByteArray::number(encryptNumber) + " 0 R /ID [<" + QByteArray(32, 'a') + "> <"
            + QByteArray(32, 'a') + ">]";
    pdf += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray zipArchive(const QList<std::pair<QByteArray, QByteArray>>& members)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("archive.zip")));
    int error = 0;
    // The archive is written to a file in a temporary folder and read back, because the folder is
    // removed when the function returns. If the archive cannot be opened, the result is empty
    // bytes.
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto& [name, data] : members) {
        // libzip reads the buffer when the archive is closed; it must own a copy.
        void* copy = std::malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        std::memcpy(copy, data.constData(), size_t(data.size()));
        // The last argument hands the copy to libzip, which frees it.
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier member instead of failing.
        zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

namespace {

QByteArray escapedXml(const QString& text)
{
    // Escapes markup characters so that a paragraph such as "a<b" cannot break the XML around it.
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QByteArray docx(const QStringList& paragraphs)
{
    QByteArray body;
    for (const QString& paragraph : paragraphs)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + escapedXml(paragraph) + "</w:t></w:r></w:p>";
    const QByteArray document
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + body + "</w:body></w:document>";
    return zipArchive({ { "[Content_Types].xml", "<Types/>" }, { "word/document.xml", document } });
}

QByteArray odt(const QStringList& paragraphs)
{
    QByteArray body;
    for (const QString& paragraph : paragraphs)
        body += "<text:p>" + escapedXml(paragraph) + "</text:p>";
    const QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<office:document-content "
                               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                               "<office:body><office:text>"
        + body + "</office:text></office:body></office:document-content>";
    // The mimetype member is added first, ahead of content.xml.
    return zipArchive(
        { { "mimetype", "application/vnd.oasis.opendocument.text" }, { "content.xml", content } });
}

QByteArray webArchive(const QByteArray& page, const QByteArray& encoding)
{
    plist_t root = plist_new_dict();
    plist_t main = plist_new_dict();
    plist_dict_set_item(main, "WebResourceData", plist_new_data(page.constData(), uint64_t(page.size())));
    plist_dict_set_item(main, "WebResourceTextEncodingName", plist_new_string(encoding.constData()));
    plist_dict_set_item(main, "WebResourceMIMEType", plist_new_string("text/html"));
    plist_dict_set_item(root, "WebMainResource", main);
    char* data = nullptr;
    uint32_t length = 0;
    // libplist allocates the binary output, so it is copied into a QByteArray and released with
    // free. Freeing root also frees main, which the dictionary owns once it is set.
    plist_to_bin(root, &data, &length);
    const QByteArray bytes(data, qsizetype(length));
    std::free(data);
    plist_free(root);
    return bytes;
}

QString writeFixture(const QString& fileName, const QByteArray& bytes)
{
    // Static, so every fixture shares one folder that is removed only when the process ends.
    static QTemporaryDir folder;
    const QString path = folder.filePath(fileName);
    // Creates any subfolders in the name, such as "memo.rtfd" for "memo.rtfd/TXT.rtf". Truncate
    // lets a repeated name replace the earlier bytes.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

} // namespace qh::test

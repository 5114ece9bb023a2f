/*
 * Extracts the text of a PDF held in memory with Poppler's C++ interface, page by page in layout
 * order. Each page with text gets a numbered marker in front, and reading stops once a running
 * character count passes the limit. The page count and the title come from the document itself.
 */
#include "Sources/PdfText.h"

#include "Support/Text.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <memory>

namespace qh {

namespace {

QString fromPoppler(const poppler::ustring& text)
{
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Poppler writes its complaints about damaged files to standard error unless told not to.
void silencePoppler()
{
    // A static initializer, so the handler is installed once even when several threads read at the
    // same time.
    static const bool silenced = [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        return true;
    }();
    Q_UNUSED(silenced);
}

} // namespace

Expected<PdfText, SourceReadError> PdfText::read(
    const QByteArray& data, qsizetype characterLimit, const CancellationToken& token)
{
    silencePoppler();
    // Poppler takes the data length as an int.
    if (data.size() > INT_MAX)
        return Unexpected(SourceReadError::unsupported());
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(data.constData(), int(data.size())));
    if (!document || document->is_locked())
        return Unexpected(SourceReadError::unsupported());

    PdfText result;
    result.pages = document->pages();
    qsizetype characters = 0;
    for (int index = 0; index < document->pages(); ++index) {
        if (token.isCancelled())
            return Unexpected(SourceReadError::cancelled());
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        // A page Poppler cannot create, or one of only white space, is skipped without a marker;
        // the numbers still follow each page's own index.
        if (!page)
            continue;
        const QString text
            = fromPoppler(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
        if (Text::trimmedBy(text, Text::isWhiteSpace).isEmpty())
            continue;
        const QString marker = QStringLiteral("\n[p. %1]\n").arg(index + 1);
        result.text += marker;
        result.text += text;
        characters += marker.size() + Text::characterCount(text);
        // The limit is tested after a page is added, so the text can pass it by up to one page.
        // Example: with ten pages and the limit passed at index 3, 4 < 10 sets stoppedEarly;
        // passing it on the last page leaves it false.
        if (characters > characterLimit) {
            result.stoppedEarly = index + 1 < document->pages();
            break;
        }
    }
    const QString title = fromPoppler(document->get_title());
    // An empty title leaves title as nullopt.
    if (!title.isEmpty())
        result.title = title;
    return result;
}

} // namespace qh

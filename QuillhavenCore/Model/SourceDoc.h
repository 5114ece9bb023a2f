#pragma once

#include "Support/EnumCodec.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// The document a source card was dealt from.
struct SourceDoc {
    enum class Kind {
        Pdf, // a PDF file
        Text, // any other file, read as text
        Web, // a web page read from its address
        Paste, // text pasted by the person
    };

    Kind kind = Kind::Text;
    QString name; // display name: file name, document or page title, or a label for pasted text
    QString location; // file path or page address; empty for pasted text
    QString text; // the text as read, at most the source reader's limit
    std::optional<qint64> pages; // for a PDF
    std::optional<qint64> originalCharacterCount; // characters before any cut
    std::optional<bool> truncated; // whether text was cut to the limit

    bool operator==(const SourceDoc&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("kind", kind);
        v("name", name);
        v("location", location);
        v("text", text);
        v("pages", pages);
        v("originalCharacterCount", originalCharacterCount);
        v("truncated", truncated);
    }
};

inline constexpr std::pair<SourceDoc::Kind, const char*> sourceDocKindWords[] = {
    { SourceDoc::Kind::Pdf, "pdf" },
    { SourceDoc::Kind::Text, "text" },
    { SourceDoc::Kind::Web, "web" },
    { SourceDoc::Kind::Paste, "paste" },
};

template<>
inline constexpr EnumCodec<SourceDoc::Kind> enumCodec<SourceDoc::Kind> { sourceDocKindWords,
    SourceDoc::Kind::Text };

} // namespace qh

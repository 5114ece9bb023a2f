#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringView>

namespace qh {

// The inline marks of one Markdown text: emphasis, strong text, strikethrough, code spans
// and links. Parsing never fails: a delimiter that matches nothing stays in the text as
// written, and the work grows with the length of the text, never with its square. Line
// feeds and runs of spaces stay as written; HTML tags and entities stay literal.
class MarkdownInline {
public:
    enum class Mark : quint8 {
        Emphasis = 1,
        Strong = 2,
        Strike = 4,
        Code = 8,
    };
    Q_DECLARE_FLAGS(Marks, Mark)

    // A stretch of the shown text with the same marks. link is the address the stretch
    // opens; it is set only for an address that opens (see opens).
    struct Run {
        QString text;
        Marks marks;
        QString link;

        bool operator==(const Run&) const = default;
    };

    // The shown text as runs: delimiters that matched are gone, escapes are resolved,
    // and neighbouring stretches with the same marks and link are one run.
    static QList<Run> parse(QStringView text);

    // Whether an address written in a text may be opened: http and https with a host,
    // and mailto with an address. Anything else (file, javascript, data, a custom
    // scheme, a relative path) stays plain text.
    static bool opens(const QString& address);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MarkdownInline::Marks)

} // namespace qh

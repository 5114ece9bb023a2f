#pragma once

#include <QString>

class QTextDocument;

namespace qh {

// The text of an editor's document as the person wrote it: paragraphs and line
// separators become "\n", and no-break spaces stay (toPlainText() turns them into plain
// spaces, so comparing with it would see a change where there is none).
class PlainText {
public:
    static QString of(const QTextDocument& document);
};

} // namespace qh

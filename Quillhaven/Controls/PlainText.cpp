/*
 * Makes plain text by mapping only the two separator characters to newlines and keeping every
 * other character as stored.
 */
#include "Controls/PlainText.h"

#include <QTextDocument>

namespace qh {

QString PlainText::of(const QTextDocument& document)
{
    QString raw = document.toRawText();
    for (QChar& c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return raw;
}

} // namespace qh

#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace qh {

// Word statistics for finding echoes of kept thinking across decks.
namespace EchoFinder {

// The words that carry no meaning of their own.
const QSet<QString>& stopWords();

// The lower-case words of text in order of appearance, repeats kept: stop words and
// one- or two-character words in Latin script dropped (short words of other scripts
// stay), and a final "s" cut from words of five or more characters ("houses" gives
// "house", "cats" stays). Lengths count user-perceived characters.
QStringList tokens(const QString& text);

} // namespace EchoFinder
} // namespace qh

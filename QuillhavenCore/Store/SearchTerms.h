#pragma once

#include <QString>

namespace qh {

// What a person's search text becomes in the library's queries. Their text is only ever
// bound as a value, and inside it every term is a quoted string, so quotes, "*", NEAR,
// "-", "col:" or "%" are searched as the characters they are.
namespace SearchTerms {

constexpr int maximumTerms = 12;

// The full-text match expression: the first twelve word tokens, all required. Each
// finds the word as typed, its token and their regular plurals ("s", "es"): "class"
// finds "classes", "houses" finds "house". Empty when the text has no token.
QString matchExpression(const QString& text);

// "%text%" for LIKE with ESCAPE '\', every backslash, "%" and "_" escaped.
QString likePattern(const QString& text);

} // namespace SearchTerms
} // namespace qh

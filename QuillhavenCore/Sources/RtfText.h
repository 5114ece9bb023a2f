#pragma once

#include <QByteArray>
#include <QString>

namespace qh {

// The plain text of an RTF document: groups, destinations that hold no body text
// (font and colour tables, style sheets, pictures, fields' instructions and every
// "\*" destination) skipped, "\'hh" bytes decoded by the document's code page, "\uN"
// characters with their "\ucN" fallbacks skipped, and paragraphs, line breaks and tabs
// kept. Never fails: what is not RTF comes out as the text it holds.
namespace RtfText {

QString read(const QByteArray& rtf);

} // namespace RtfText
} // namespace qh

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qh::test {

// A PDF with one page per text (an empty text gives a page without text) and, when
// given, a Title in its information dictionary. Only ASCII text. A locked one asks for a
// password before it can be opened.
QByteArray tinyPdf(const QList<QByteArray>& pageTexts, const std::optional<QByteArray>& title = std::nullopt,
    bool locked = false);

// A zip archive holding the named members.
QByteArray zipArchive(const QList<std::pair<QByteArray, QByteArray>>& members);

// A Word document and an OpenDocument text whose paragraphs are the given lines.
QByteArray docx(const QStringList& paragraphs);
QByteArray odt(const QStringList& paragraphs);

// A binary web archive whose main resource is the page, in the named text encoding.
QByteArray webArchive(const QByteArray& page, const QByteArray& encoding);

// Writes the bytes to a file of that name in a folder that lives as long as the process.
QString writeFixture(const QString& fileName, const QByteArray& bytes);

} // namespace qh::test

#pragma once

#include <QByteArray>
#include <QString>

namespace qh {

// File names as git prints them are bytes, and need not be UTF-8. Text carries them
// without loss: valid UTF-8 reads as itself, and every other byte (and every byte of a
// character from the range used for this) becomes one character of the private-use range
// U+10FE80..U+10FEFF. `bytes(text(b)) == b` for every name `b`.
class PathBytes {
public:
    static QString text(const QByteArray& bytes);
    static QByteArray bytes(const QString& text);
};

} // namespace qh

#pragma once

#include <QString>
#include <QStringList>

namespace qh::test {

// "w1 w2 … wn", each word numbered after the prefix, so that where a text was cut shows
// in a failure message.
inline QString numberedWords(int count, const QString& prefix = QStringLiteral("w"))
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(prefix + QString::number(i));
    return list.join(u' ');
}

} // namespace qh::test

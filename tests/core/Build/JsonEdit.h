#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace qh::test {

// A copy of root with the value at path replaced; an undefined replacement removes it.
// The path names object keys and list positions separated by '/': "steps/0/at".
inline QJsonValue editedJson(const QJsonValue& root, const QStringList& path,
    const QJsonValue& replacement = QJsonValue(QJsonValue::Undefined))
{
    if (path.isEmpty())
        return replacement;
    const QString& step = path.first();
    const QStringList rest = path.mid(1);
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        const qsizetype index = step.toLongLong();
        if (rest.isEmpty() && replacement.isUndefined())
            array.removeAt(index);
        else
            array[index] = editedJson(array.at(index), rest, replacement);
        return array;
    }
    QJsonObject object = root.toObject();
    if (rest.isEmpty() && replacement.isUndefined())
        object.remove(step);
    else
        object[step] = editedJson(object.value(step), rest, replacement);
    return object;
}

inline QJsonValue editedJson(const QJsonValue& root, const char* path,
    const QJsonValue& replacement = QJsonValue(QJsonValue::Undefined))
{
    return editedJson(root, QString::fromLatin1(path).split(QLatin1Char('/')), replacement);
}

} // namespace qh::test

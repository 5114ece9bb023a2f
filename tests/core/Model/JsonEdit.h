#pragma once

#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace qh::test {

// The object a JSON text holds; an empty object when it holds none.
inline QJsonObject jsonObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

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

// One edit of a stored record and what reading it then says.
struct JsonEditCase {
    const char* path;
    QJsonValue value; // undefined: the key is removed
    const char* message; // "decoded", or the reader's error message
};

inline const QJsonValue removedKey(QJsonValue::Undefined);

// "decoded" when a T reads from root after the edit, else the reader's message.
template<class T>
std::string readAfterEdit(const QJsonValue& root, const JsonEditCase& edit)
{
    auto decoded = Json::decodeValue<T>(editedJson(root, edit.path, edit.value));
    return decoded ? std::string("decoded") : decoded.error().message().toStdString();
}

} // namespace qh::test

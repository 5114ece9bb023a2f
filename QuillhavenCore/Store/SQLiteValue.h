#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace qh {

// One value bound to a statement parameter. Ids travel as their upper-case text and
// dates as seconds since 1970, so that every column holds what a person can read in
// any SQLite tool; the constructors below are the only kinds a statement accepts.
class SQLiteValue {
public:
    using Storage = std::variant<std::monostate, QString, double, qint64, bool, QByteArray>;

    SQLiteValue() = default;
    SQLiteValue(std::nullopt_t) { }
    SQLiteValue(const QString& text)
        : m_value(text)
    {
    }
    SQLiteValue(const char* text)
        : m_value(QString::fromUtf8(text))
    {
    }
    SQLiteValue(double number)
        : m_value(number)
    {
    }
    SQLiteValue(int number)
        : m_value(qint64(number))
    {
    }
    SQLiteValue(qint64 number)
        : m_value(number)
    {
    }
    SQLiteValue(bool flag)
        : m_value(flag)
    {
    }
    SQLiteValue(const QByteArray& bytes)
        : m_value(bytes)
    {
    }
    template<class T>
    SQLiteValue(const std::optional<T>& value)
    {
        if (value)
            *this = SQLiteValue(*value);
    }

    const Storage& storage() const { return m_value; }

private:
    Storage m_value;
};

// The form every id takes in the library: 36 upper-case hexadecimal digits with hyphens.
QString idText(const QUuid& id);

// Reads an id column back; nothing for text that is not exactly a UUID (either case).
std::optional<QUuid> idFromText(const std::optional<QString>& text);

} // namespace qh

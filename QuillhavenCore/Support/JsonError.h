#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qh {

// Why a value could not be read from or written to JSON. The message starts with the
// path of the offending key ("cards[3].doors[0].label: missing"), so a person or a test
// can see at once which field was at fault.
class JsonError : public std::exception {
public:
    JsonError() = default;
    explicit JsonError(QString reason);

    const QString& reason() const { return m_reason; }
    const QString& path() const { return m_path; }
    QString message() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

    // The same error seen from the record that holds the failing key or element.
    JsonError inKey(const QString& key) const;
    JsonError inKey(const char* key) const { return inKey(QString::fromLatin1(key)); }
    JsonError atIndex(qsizetype index) const;

private:
    JsonError withPath(QString path) const;

    QString m_reason;
    QString m_path;
    QByteArray m_utf8;
};

} // namespace qh

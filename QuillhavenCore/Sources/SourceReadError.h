#pragma once

#include <QString>

namespace qh {

// Why a source could not be read, in words for the person.
class SourceReadError {
public:
    enum class Kind {
        Fetch, // the page could not be loaded
        Unsupported, // not a kind of document we read
        Empty, // no readable text
        Failure, // the system's own failure (network, file, program), passed on
    };

    // "Couldn't load that page: " followed by the message.
    static SourceReadError fetch(QString message) { return SourceReadError(Kind::Fetch, std::move(message)); }
    static SourceReadError unsupported() { return SourceReadError(Kind::Unsupported); }
    static SourceReadError empty() { return SourceReadError(Kind::Empty); }
    // The system's description, shown as it stands.
    static SourceReadError failure(QString description)
    {
        return SourceReadError(Kind::Failure, std::move(description));
    }
    static SourceReadError cancelled();

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    QString description() const;

    bool operator==(const SourceReadError&) const = default;

private:
    explicit SourceReadError(Kind kind, QString message = {})
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind;
    QString m_message;
};

} // namespace qh

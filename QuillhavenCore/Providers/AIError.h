#pragma once

#include <QString>

namespace qh {

// Why a model step failed, in words for the person: `headline` is shown as the title,
// `detail` below it, and `needsSettings` tells the caller that the fix lies in the
// settings window. Callers test for a particular failure by equality with a case value.
class AIError {
public:
    enum class Kind {
        ModelUnavailable,
        Server,
        NotSignedIn,
        MissingKey,
        InvalidKey,
        NoCredits,
        RateLimited,
        Offline,
        Timeout,
        Unreadable,
        Cancelled,
    };

    // A service failure without a message, so that results can hold a default error.
    AIError() = default;

    static AIError modelUnavailable(QString model);
    static AIError server(QString message);
    static AIError notSignedIn(QString programName, QString signInHint);
    static AIError missingKey() { return AIError(Kind::MissingKey); }
    static AIError invalidKey() { return AIError(Kind::InvalidKey); }
    static AIError noCredits() { return AIError(Kind::NoCredits); }
    static AIError rateLimited() { return AIError(Kind::RateLimited); }
    static AIError offline() { return AIError(Kind::Offline); }
    static AIError timeout() { return AIError(Kind::Timeout); }
    static AIError unreadable() { return AIError(Kind::Unreadable); }
    static AIError cancelled() { return AIError(Kind::Cancelled); }

    Kind kind() const { return m_kind; }
    // The model, the service's message or the program's name, as the case carries it.
    const QString& payload() const { return m_payload; }
    // The sign-in hint of `notSignedIn`; empty for every other case.
    const QString& hint() const { return m_hint; }

    QString headline() const;
    QString detail() const;
    bool needsSettings() const;

    bool operator==(const AIError&) const = default;

private:
    explicit AIError(Kind kind, QString payload = {}, QString hint = {})
        : m_kind(kind)
        , m_payload(std::move(payload))
        , m_hint(std::move(hint))
    {
    }

    Kind m_kind = Kind::Server;
    QString m_payload;
    QString m_hint;
};

} // namespace qh

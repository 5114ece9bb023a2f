/*
 * Turns each failure kind into the words shown for it: headline() gives the title, detail() the
 * line under it, and needsSettings() picks the kinds whose remedy lies in settings. Cases that
 * carry text use it here. The model name and the program name are set into sentences, a server
 * message replaces the default detail, and the sign-in hint is shown as it stands.
 */
#include "Providers/AIError.h"

namespace qh {

namespace {
// Held apart from the sentence so that the no-credits detail can join it in.
const auto openRouterSite = QStringLiteral("https://openrouter.ai");
}

AIError AIError::modelUnavailable(QString model)
{
    return AIError(Kind::ModelUnavailable, std::move(model));
}

AIError AIError::server(QString message)
{
    return AIError(Kind::Server, std::move(message));
}

AIError AIError::notSignedIn(QString programName, QString signInHint)
{
    return AIError(Kind::NotSignedIn, std::move(programName), std::move(signInHint));
}

QString AIError::headline() const
{
    switch (m_kind) {
    case Kind::ModelUnavailable:
        return QStringLiteral("That model isn't available");
    case Kind::Server:
        return QStringLiteral("The model stumbled");
    case Kind::NotSignedIn:
        // The payload is the program's name here, so a payload "X" gives "X isn't signed in".
        return m_payload + QStringLiteral(" isn't signed in");
    case Kind::MissingKey:
        return QStringLiteral("Add a key to start dealing");
    case Kind::InvalidKey:
        return QStringLiteral("That key didn't work");
    case Kind::NoCredits:
        return QStringLiteral("Your OpenRouter balance is empty");
    case Kind::RateLimited:
        return QStringLiteral("The model needs a moment");
    case Kind::Offline:
        return QStringLiteral("You're offline");
    case Kind::Timeout:
        return QStringLiteral("The model took too long");
    case Kind::Unreadable:
        return QStringLiteral("That card came back garbled");
    case Kind::Cancelled:
        return QStringLiteral("Cancelled");
    }
    // Reached only if m_kind holds a value outside the enumeration, since every listed kind
    // returns above.
    return QString();
}

QString AIError::detail() const
{
    switch (m_kind) {
    case Kind::ModelUnavailable:
        return m_payload + QStringLiteral(" couldn't be reached. Choose another model in Settings.");
    case Kind::Server:
        // An empty message, as a default-constructed error has, falls back to a general retry
        // line.
        return m_payload.isEmpty() ? QStringLiteral("Try again in a moment.") : m_payload;
    case Kind::NotSignedIn:
        return m_hint;
    case Kind::MissingKey:
        return QStringLiteral("Quillhaven uses your own OpenRouter key. It stays in your keyring.");
    case Kind::InvalidKey:
        return QStringLiteral("Check the key in Settings → Model.");
    case Kind::NoCredits:
        return QStringLiteral("Top up at ") + openRouterSite + QStringLiteral(", then try again.");
    case Kind::RateLimited:
        return QStringLiteral("Too many requests at once. Try again in a few seconds.");
    case Kind::Offline:
        return QStringLiteral("Everything you've explored is still here. New cards need a connection.");
    case Kind::Timeout:
        return QStringLiteral("Try again, or pick a faster model in Settings.");
    case Kind::Unreadable:
        return QStringLiteral("Try again — it usually works the second time.");
    case Kind::Cancelled:
        return QString();
    }
    return QString();
}

bool AIError::needsSettings() const
{
    // True for exactly ModelUnavailable, NotSignedIn, MissingKey and InvalidKey; every other kind,
    // Cancelled included, gives false.
    switch (m_kind) {
    case Kind::ModelUnavailable:
    case Kind::NotSignedIn:
    case Kind::MissingKey:
    case Kind::InvalidKey:
        return true;
    default:
        return false;
    }
}

} // namespace qh

#pragma once

#include "Support/EnumCodec.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace qh {

// One connection to a chat-completions endpoint: which service it is, where it lives,
// the person's key, the model, how hard the model should reason and which models may
// stand in when the first choice is unavailable.
struct ProviderConfig {
    enum class Kind {
        // OpenRouter: the client adds its identifying headers, reasoning effort,
        // fallback models and web search.
        OpenRouter,
        // Any OpenAI-compatible endpoint, such as a local model server: only the plain
        // chat-completions request is sent.
        Custom,
    };

    ProviderConfig(Kind kind, QUrl baseURL, std::optional<QString> apiKey, QString model);

    Kind kind;
    // Request paths are appended to this address.
    QUrl baseURL;
    // Sent as a bearer token when present and not empty.
    std::optional<QString> apiKey;
    QString model;
    QString reasoningEffort = QStringLiteral("low");
    // In order of preference.
    QList<QString> fallbackModels;

    bool operator==(const ProviderConfig&) const = default;

    static QList<Kind> allKinds();
    static QString rawValue(Kind kind);
    // Exact, case-sensitive; nothing for any other text.
    static std::optional<Kind> kindFromRawValue(QStringView word);

    // OpenRouter's API address, "https://openrouter.ai/api/v1".
    static const QUrl& openRouterBase();

    // The base address with one more path component after exactly one slash; the base's
    // own path, query and port are kept.
    static QUrl appendingPath(const QUrl& base, const QString& component);
};

inline constexpr std::pair<ProviderConfig::Kind, const char*> providerKindWords[] = {
    { ProviderConfig::Kind::OpenRouter, "openRouter" },
    { ProviderConfig::Kind::Custom, "custom" },
};

template<>
inline constexpr EnumCodec<ProviderConfig::Kind> enumCodec<ProviderConfig::Kind> { providerKindWords };

} // namespace qh

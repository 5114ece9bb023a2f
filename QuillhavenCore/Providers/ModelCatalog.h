#pragma once

#include "Providers/HttpExchange.h"
#include "Providers/ProviderConfig.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// The models OpenRouter offers that can answer with structured output, sorted by name,
// for the person to pick from.
namespace ModelCatalog {

struct Entry {
    QString id;
    // The id when the service gives no name.
    QString name;
    bool supportsStructured = false;
    std::optional<double> promptPricePerMillion;

    bool operator==(const Entry&) const = default;
};

// Asks the service for its model list (a plain GET, no key) on the calling thread. A
// failed request or a body that is not JSON fails with a sentence for the person; JSON of
// another shape gives an empty list. `base` is OpenRouter's API address except in tests.
Expected<QList<Entry>, QString> fetch(const CancellationToken& token = CancellationToken::none(),
    const QUrl& base = ProviderConfig::openRouterBase(), const HttpLimits& limits = {});

Expected<QList<Entry>, QString> parse(const QByteArray& body);

} // namespace ModelCatalog
} // namespace qh

#pragma once

#include "Providers/AIRequest.h"
#include "Providers/ProviderConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>

namespace qh {

// Writes one attempt at a chat completion: the address, the headers and the JSON body.
// A structured attempt asks for output constrained by the request's schema; an
// unstructured one writes the schema into the system text instead.
namespace ChatRequestWriter {

// The request with its address and headers. The key goes into the Authorization header
// when it is present and not empty; the caller decides before whether it may be sent.
QNetworkRequest networkRequest(const ProviderConfig& config);

QJsonObject body(const ProviderConfig& config, const AIRequest& request, bool structured, bool streamed);

// The system text of an unstructured attempt: the request's own, then the schema and
// the rules for answering with exactly one JSON object.
QString plainSystemText(const AIRequest& request);

// The model and up to two fallbacks other than it, or nothing when no fallback differs.
std::optional<QList<QString>> modelsWithFallbacks(const ProviderConfig& config);

} // namespace ChatRequestWriter
} // namespace qh

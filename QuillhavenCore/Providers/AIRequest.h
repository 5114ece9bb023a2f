#pragma once

#include "Providers/CitationBox.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace qh {

// One model step as a back end receives it. Requests are copied freely between threads;
// the citation box is shared by every copy of one request, so what a provider records
// during a call is seen afterwards through the caller's own copy. Each construction makes
// a fresh box.
class AIRequest {
public:
    AIRequest(QString system, QString user, QString schemaName, QJsonObject schema, int maxTokens,
        double temperature);

    QString system;
    QString user;
    // Name and body of the JSON schema the reply must follow.
    QString schemaName;
    QJsonObject schema;
    int maxTokens = 0;
    double temperature = 0;
    bool webSearch = false;
    // Number of web results asked for when `webSearch` is on.
    int webResults = 5;
    // Pages the person linked; the dealing engine adds their excerpts before sending.
    std::optional<QList<QUrl>> linkedURLs;

    CitationBox& citations() const { return *m_citations; }

    // CONTEXT RECEIPT SEAM: the receipt of the compiled context and its shared box join
    // here once the context receipt type is available.

private:
    std::shared_ptr<CitationBox> m_citations;
};

} // namespace qh

#pragma once

#include "Model/ContextReceipt.h"
#include "Providers/CitationBox.h"
#include "Providers/ContextReceiptBox.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace qh {

// One model step as a back end receives it. Requests are copied freely between threads;
// the citation and receipt boxes are shared by every copy of one request, so what a
// provider or the dealing engine records during a call is seen afterwards through the
// caller's own copy. Each construction makes fresh boxes.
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
    ContextReceiptBox& contextReceiptBox() const { return *m_contextReceiptBox; }

    // The receipt of the context compiled for this step.
    const std::optional<ContextReceipt>& contextReceipt() const { return m_contextReceipt; }
    // Also replaces what the shared box holds (an absent receipt empties it).
    void setContextReceipt(std::optional<ContextReceipt> receipt);

    // The receipt in the shared box when it holds one, else this request's own.
    std::optional<ContextReceipt> effectiveContextReceipt() const;

private:
    std::shared_ptr<CitationBox> m_citations;
    std::shared_ptr<ContextReceiptBox> m_contextReceiptBox;
    std::optional<ContextReceipt> m_contextReceipt;
};

} // namespace qh

/*
 * Builds requests with fresh shared boxes and keeps each copy's own receipt beside the shared box.
 */
#include "Providers/AIRequest.h"

namespace qh {

AIRequest::AIRequest(
    QString system, QString user, QString schemaName, QJsonObject schema, int maxTokens, double temperature)
    : system(std::move(system))
    , user(std::move(user))
    , schemaName(std::move(schemaName))
    , schema(std::move(schema))
    , maxTokens(maxTokens)
    , temperature(temperature)
    , m_citations(std::make_shared<CitationBox>())
    , m_contextReceiptBox(std::make_shared<ContextReceiptBox>())
{
}

void AIRequest::setContextReceipt(std::optional<ContextReceipt> receipt)
{
    // Copied first, because the box then takes the moved receipt.
    m_contextReceipt = receipt;
    m_contextReceiptBox->set(std::move(receipt));
}

std::optional<ContextReceipt> AIRequest::effectiveContextReceipt() const
{
    // A receipt in the box, which another copy may have set, wins over this copy's own.
    if (auto boxed = m_contextReceiptBox->current())
        return boxed;
    return m_contextReceipt;
}

} // namespace qh

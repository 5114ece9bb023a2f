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
{
}

} // namespace qh

#pragma once

#include "Dealing/Pause.h"
#include "Providers/AIProvider.h"

#include <QStringList>

namespace qh {

// A model back end that needs no service: it answers every request with a fixed,
// plausible reply of the kind the request's schema name asks for (all about one imagined
// project, neighbours who meet at a shared dinner), and streams it in growing pieces to
// the partial-text callback as a real back end would. With it the whole dealing road runs
// without a key.
class MockProvider : public AIProvider {
public:
    explicit MockProvider(double delay = 0, Pause pause = pauseFor);

    using AIProvider::complete;
    Expected<QString, AIError> complete(const AIRequest& request, const PartialTextCallback& onPartial,
        const CancellationToken& token) const override;

    // The reply object for a request, before it is written out.
    static QJsonObject replyFor(const AIRequest& request);

    static const QStringList& titles();
    static const QStringList& doors();

private:
    double m_delay = 0;
    Pause m_pause;
};

} // namespace qh

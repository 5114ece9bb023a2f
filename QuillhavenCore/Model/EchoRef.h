#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// On an echo card: the card of another project it brings to mind. The names are copies
// taken when the echo was made; nothing checks that the project or card still exists.
struct EchoRef {
    QUuid projectID;
    QString projectName;
    QUuid cardID;
    QString cardTitle;

    bool operator==(const EchoRef&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("projectID", projectID);
        v("projectName", projectName);
        v("cardID", cardID);
        v("cardTitle", cardTitle);
    }
};

} // namespace qh

#pragma once

#include <QString>
#include <QUuid>

namespace qh {

// One card found by a search across the library; copies, not references into it.
struct CardSearchHit {
    QUuid projectID;
    QString projectName;
    QUuid cardID;
    QString title;
    QString body;

    const QUuid& id() const { return cardID; }
    bool operator==(const CardSearchHit&) const = default;
};

} // namespace qh

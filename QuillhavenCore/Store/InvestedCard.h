#pragma once

#include "Model/Card.h"

#include <QString>
#include <QUuid>

namespace qh {

// A card of another deck that the person put weight on: kept, decided, a ground rule or
// written by them, and not set aside.
struct InvestedCard {
    QUuid projectID;
    QString projectName;
    Card card;

    bool operator==(const InvestedCard&) const = default;
};

} // namespace qh

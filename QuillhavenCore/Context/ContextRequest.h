#pragma once

#include "Model/BuildVariant.h"
#include "Model/ContextOperation.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// What one model step asks the context compiler for: the kind of step, the cards it is
// about, the person's instruction, and the tokens it may spend.
struct ContextRequest {
    ContextOperation operation = ContextOperation::Explore;
    std::optional<QUuid> cardID {}; // the card the step stands on, first of the anchors
    QList<QUuid> cardIDs {}; // further anchors; duplicates and unknown cards are ignored
    QString instruction {};
    qint64 budget = 8000; // tokens the whole model request may use, what every step uses today
    // The folder and lane of a build step: finished runs of the same folder and lane are
    // offered as context.
    std::optional<QString> folder {};
    std::optional<BuildVariant> lane {};
    std::optional<QUuid> doorID {}; // the door chosen to reach the card, if any
    qint64 reservedTokens = 0; // spent by what surrounds the context in the request
};

} // namespace qh

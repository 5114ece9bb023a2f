#pragma once

#include "Dealing/SourceRef.h"
#include "Model/CardKind.h"
#include "Model/ContextReceipt.h"
#include "Model/Door.h"
#include "Model/WebSource.h"

#include <optional>

namespace qh {

// A card as the model produced it, cleaned, before it is placed on the table. The parser
// leaves webSources empty and contextReceipt absent; the dealer fills them in.
struct GeneratedCard {
    CardKind kind = CardKind::Idea;
    QString title;
    QString body;
    std::optional<QString> kicker;
    std::optional<QString> source;
    QList<Door> doors;
    QList<SourceRef> sourceRefs;
    bool ends = false;
    QList<WebSource> webSources;
    std::optional<ContextReceipt> contextReceipt;

    bool operator==(const GeneratedCard&) const = default;
};

} // namespace qh

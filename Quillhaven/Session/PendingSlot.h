#pragma once

#include "Dealing/PartialCard.h"
#include "Providers/AIError.h"

#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace qh {

// The placeholder of a card being dealt: where it will land and what it will become.
// The card dealt into it takes the slot's id.
struct PendingSlot {
    struct Door {
        QUuid cardID;
        QUuid doorID;
        bool operator==(const Door&) const = default;
    };
    struct Deal {
        int index = 0; // 0, 1 or 2 of the opening hand
        bool operator==(const Deal&) const = default;
    };
    struct FromSource {
        QUuid sourceID;
        int index = 0;
        bool operator==(const FromSource&) const = default;
    };
    struct Another {
        bool operator==(const Another&) const = default;
    };
    using Kind = std::variant<Door, Deal, FromSource, Another>;

    // Every slot stands this large until its card arrives.
    static constexpr QSizeF size { 300, 236 };
    // The cards of a hand arrive one after another, this many seconds apart.
    static constexpr double handStagger = 0.09;

    QUuid id;
    Kind kind = Another {};
    QUuid parentID;
    qint64 branch = 0;
    QRectF rect;
    QString label;
    std::optional<PartialCard> preview;
    std::optional<AIError> error;
    bool showsError = true;
    bool deep = false;
    bool web = false;
    bool link = false;
    QDateTime createdAt;

    bool operator==(const PendingSlot&) const = default;

    // The id of the door at `index` (from 0) on this slot's streamed face. The card that
    // lands here gives its doors the same ids, so a door keeps its identity when the
    // placeholder turns into the card.
    static QUuid previewDoorID(const QUuid& slotID, int index);
};

} // namespace qh

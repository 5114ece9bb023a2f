#pragma once

#include "Providers/AIError.h"

#include <QList>
#include <QString>

namespace qh {

// The face of a failed slot: the error's headline and detail and the fixes that apply.
class SlotError {
public:
    enum class Action { OpenSettings, TryAgain, Dismiss };

    struct Offer {
        Action action;
        QString title;
        bool emphasized;
        bool operator==(const Offer&) const = default;
    };

    // In order: "Open Settings" (emphasized) when the fix lies in the model settings;
    // "Try again", except for an offline error while still offline, emphasized unless
    // "Open Settings" leads; always "Dismiss".
    static QList<Offer> offers(const AIError& error, bool online);
};

} // namespace qh

#pragma once

#include "Dealing/BridgeScout.h"

#include <QString>

namespace qh {

// The person's settings that the dealing actions read, as they stand at one moment.
// The application fills it from its preferences at every request.
struct DealingSettings {
    bool configured = true; // a model can be used
    bool webAvailable = false; // the chosen service can search the web and search is not off
    bool webAlways = false; // every request searches the web
    // Web search could be turned on: no agent program deals, the service is OpenRouter
    // and web search is off.
    bool webSwitchedOff = false;
    bool deepByDefault = false;
    BridgeScout::Frequency bridgeFrequency = BridgeScout::Frequency::Rare;
    QString model; // recorded on cards dealt without deeper thinking
    QString deepModel;
    QString defaultDealerID;
    bool echoes = false; // look for echoes of other decks after a walked door
    bool agentWrites = false; // an agent program writes the cards

    const QString& modelID(bool deep) const { return deep ? deepModel : model; }
};

} // namespace qh

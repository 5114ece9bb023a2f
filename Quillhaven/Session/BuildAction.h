#pragma once

#include <QString>

namespace qh {

// What a build card's controls ask for, one value per control; the text of `Ask` and
// `Answer` is what the person typed. The build side carries it out for one card.
struct BuildAction {
    enum class Kind {
        Ask, // a change to the element pointed at on the card's page
        Answer, // the answer to the run's open question
        Stop,
        Retry,
        Preview, // the page in the desktop's browser
        Undo,
        Redo,
        Reveal, // the run's folder in the file manager, or the changed file the text names
        Open, // the card in the open-card overlay, front side up
        TogglePreview,
        FixPage,
        ShowAsk,
        FixChecks,
        KeepWay,
        ShowWaitingOn,
        OwnCopy,
    };

    Kind kind = Kind::Open;
    QString text {};

    bool operator==(const BuildAction&) const = default;
};

} // namespace qh

#pragma once

namespace qh {

// What a build card's controls can ask for. A control never acts itself: the card hands
// the action on as a command of the one command list, which the build side carries out
// for the card. Asking about a picked page element and answering in words carry text
// and come from the preview pane and the question card, not from the card face.
enum class BuildAction {
    Ask,
    Answer,
    Stop,
    Retry, // "Try again" on a failed run, "Carry on" on a stopped one
    Preview, // the run's page in the person's browser
    Undo,
    Redo,
    Reveal, // the run's folder in the file manager
    Open,
    TogglePreview,
    FixPage,
    ShowAsk, // the question card the run waits on
    FixChecks,
    KeepWay,
    ShowWaitingOn, // the card of the run this queued one waits for
    OwnCopy,
};

} // namespace qh

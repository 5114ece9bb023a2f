#pragma once

#include <QString>

namespace qh {

// What the build side carries out for one build card, each from its own row of the
// command list. Only these: a switch over them names every one, so a row added here and
// forgotten there is a compile error rather than a control that never acts.
enum class BuildActionKind {
    OpenResult,
    Undo,
    Redo,
    Retry,
    ShowFolder,
    TogglePreview,
    FixChecks,
    ShowWaitingOn,
    ShowQuestion,
    FixPage,
    AskAboutPage, // the change asked of the page
    AnswerQuestion, // the answer to the run's open question
};

// A build card's action with the text the person typed for it: the change asked of the
// page, the answer to the run's open question, or the changed file to show (none: the
// run's folder).
struct BuildAction {
    BuildActionKind kind = BuildActionKind::OpenResult;
    QString text {};

    bool operator==(const BuildAction&) const = default;
};

} // namespace qh

#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Model/BuildRun.h"
#include "Model/BuildStep.h"
#include "Model/Card.h"
#include "Session/CommandID.h"

#include <QColor>
#include <QList>
#include <QString>

namespace qh {

class BuildState;

// What the opened build card shows and in which order, worked out from the card (whose
// stored run carries the settled material: failure help, changed files, actions, the next
// instruction) and the current run (the live record while the run is queued or running,
// else the stored run: what was asked, the checks, attempts, evidence, notes, refusals
// and the activity).
namespace BuildDetailPlan {

enum class Section {
    Kicker,
    Title,
    Live, // live steps and the running footer
    Summary, // the card's body
    Waiting, // the question the agent waits on
    Brief,
    Page, // the page pane's place
    SignIn, // "Open a terminal to sign in" beside "Try again"
    Failure, // "Details" of a failed run
    Asked,
    Verification,
    Attempts,
    Evidence,
    Notes,
    Denied,
    Changes,
    Activity,
    Actions,
    Next, // the hairline, the doors and the next-instruction field
};

// The live record of the card's run while the build manager holds one, else the card's own.
const BuildRun& currentRun(const Card& card, const BuildState* builds);

// The sections that show, top to bottom. The card carries a run.
QList<Section> sections(const Card& card, const BuildRun& current);

// Whether a failed run could not start because its agent is not signed in.
bool needsSignIn(const BuildRun& stored);

// Whether a step can open: it has output, or a detail its title does not already end with.
bool hasMore(const BuildStep& step);

// The card's branch colour, copper for a card without a branch of its own.
QColor accent(const Card& card, const DeckTheme& theme);
QColor kickerInk(const Card& card, const DeckTheme& theme);

// One button of the action row.
struct Action {
    QString title;
    CommandID command = CommandID::ShowBuildFolder;
    enum class Style { Primary, Secondary, Quiet } style = Style::Secondary;
    bool copiesSummary = false; // "Copy summary" writes the clipboard itself
    bool operator==(const Action&) const = default;
};
// The action row of an ended run, in order.
QList<Action> actions(const BuildRun& stored, const BuildFace& face);

} // namespace BuildDetailPlan
} // namespace qh

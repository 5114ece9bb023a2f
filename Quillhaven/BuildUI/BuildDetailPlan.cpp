/*
 * Works out what an opened build card shows: which sections appear and in what order, whether a
 * step can expand, the card's accent and kicker colours, and the buttons of an ended run's action
 * row. Settled material such as failure help, changes and actions is read from the card's stored
 * run. Live material is read from the current run that currentRun returns, and the live or ended
 * state comes from a BuildFace made from it. The sections and actions are built as plain lists
 * that the view walks in order, so a list's order is the on-screen order.
 */
#include "BuildUI/BuildDetailPlan.h"

#include "AgentTools/StepText.h"
#include "BuildSide/BuildState.h"
#include "BuildUI/ActivitySection.h"
#include "Design/Brand/Brand.h"
#include "Model/AgentKind.h"

#include <QUrl>

namespace qh::BuildDetailPlan {

namespace {

// An absent optional and an empty string both count as no content, so a run that stored "" shows
// no section for it.
bool planPresent(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

template<class T>
bool planPresent(const std::optional<QList<T>>& list)
{
    return list && !list->isEmpty();
}

} // namespace

// Prefers the build manager's live record for the card's id, so a queued or running build shows
// its latest state. A null manager, or one that holds no run for the card, falls back to the
// card's stored run, which must then exist because it is dereferenced unchecked.
const BuildRun& currentRun(const Card& card, const BuildState* builds)
{
    if (builds)
        if (const LiveBuild* live = builds->run(card.id))
            return live->run;
    return *card.build;
}

bool needsSignIn(const BuildRun& stored)
{
    // The failure that names the agent as not signed in carries the agent's sign-in hint.
    return stored.status == BuildRun::Status::Failed && stored.errorHint
        && *stored.errorHint == agentSignInHint(stored.agent);
}

// Active comes from the current run's face while failed comes from the stored run, so the stored
// outcome governs the failure sections even when a new run is live. Kicker, Title and Asked always
// appear; for example, an ended failed run with a non-empty error detail and a body gives Kicker,
// Title, Summary, Failure, Asked, Verification, then Changes only if files changed, then Actions
// and Next.
QList<Section> sections(const Card& card, const BuildRun& current)
{
    const BuildRun& stored = *card.build;
    const BuildFace face(current);
    const bool active = face.isActive();
    const bool failed = stored.status == BuildRun::Status::Failed;
    QList<Section> out { Section::Kicker, Section::Title };
    // Live steps and the card's body take the same place: the body shows only once the run has
    // ended.
    if (active)
        out.append(Section::Live);
    else if (!card.body.isEmpty())
        out.append(Section::Summary);
    if (active && stored.question)
        out.append(Section::Waiting);
    if (planPresent(stored.brief))
        out.append(Section::Brief);
    if (face.showsPage())
        out.append(Section::Page);
    if (needsSignIn(stored))
        out.append(Section::SignIn);
    if (failed && planPresent(stored.errorDetail))
        out.append(Section::Failure);
    out.append(Section::Asked);
    if (!current.isActive())
        out.append(Section::Verification);
    if (planPresent(current.attempts))
        out.append(Section::Attempts);
    if (planPresent(current.evidence))
        out.append(Section::Evidence);
    if (!current.notes.isEmpty())
        out.append(Section::Notes);
    if (!current.denied.isEmpty())
        out.append(Section::Denied);
    // A done run lists Changes even with no changed files, so its "no changes" sentence has a
    // place to show.
    if (!active && (!stored.changes.isEmpty() || stored.status == BuildRun::Status::Done))
        out.append(Section::Changes);
    if (ActivitySection::shows(current, active))
        out.append(Section::Activity);
    if (!active)
        out.append({ Section::Actions, Section::Next });
    return out;
}

// A step opens when it has output, or when its detail adds something. For example, the title "Ran
// tests · 3 passed" with the detail "3 passed" ends with it, so the step does not open.
bool hasMore(const BuildStep& step)
{
    if (planPresent(step.output))
        return true;
    if (!planPresent(step.detail))
        return false;
    return !step.title.endsWith(*step.detail);
}

QColor accent(const Card& card, const DeckTheme& theme)
{
    // A negative branch or an empty palette falls back to copper.
    if (card.branch < 0 || theme.branches.isEmpty())
        return Brand::copper;
    // Branches past the palette wrap around: branch 5 with four colours takes index 1.
    return theme.branches.at(int(card.branch % theme.branches.size()));
}

QColor kickerInk(const Card& card, const DeckTheme& theme)
{
    if (card.branch < 0)
        return theme.isDark ? Brand::copperHi : Brand::copperDeep;
    return theme.branchText(int(card.branch));
}

// Buttons are appended in display order: show preview, open in browser, undo or redo, carry on or
// try again, then the two quiet ones that always close the row.
QList<Action> actions(const BuildRun& stored, const BuildFace& face)
{
    using C = CommandID;
    using Style = Action::Style;
    QList<Action> out;
    if (face.page && face.pageHidden)
        out.append({ QStringLiteral("Show preview"), C::ToggleBuildPreview, Style::Secondary });
    // A stored preview path wins over the face's page for the button's name; a page URL that names
    // a local file is turned into a file path before it is named.
    std::optional<QString> shown;
    if (planPresent(stored.preview)) {
        shown = StepText::name(*stored.preview);
    } else if (face.page) {
        const QUrl url(*face.page);
        shown = StepText::name(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    if (shown)
        out.append({ QStringLiteral("Open ") + *shown + QStringLiteral(" in browser"), C::OpenBuildResult,
            Style::Primary });
    // Undo and redo need both a snapshot and recorded changes; the stored undone flag picks which
    // of the two shows.
    if (face.hasSnapshot && !stored.changes.isEmpty())
        out.append(stored.undone ? Action { QStringLiteral("Redo changes"), C::RedoBuild, Style::Secondary }
                                 : Action { QStringLiteral("Undo changes"), C::UndoBuild, Style::Secondary });
    if (stored.status == BuildRun::Status::Stopped)
        out.append({ QStringLiteral("Carry on"), C::RetryBuild, Style::Secondary });
    // A sign-in failure gets no "Try again" here, because its own section offers that button
    // beside the sign-in help.
    if (stored.status == BuildRun::Status::Failed && !needsSignIn(stored))
        out.append({ QStringLiteral("Try again"), C::RetryBuild, Style::Secondary });
    out.append({ QStringLiteral("Show folder"), C::ShowBuildFolder, Style::Quiet });
    // The copiesSummary flag marks this button as one that writes the clipboard itself, whatever
    // command it carries.
    out.append({ QStringLiteral("Copy summary"), C::ShowBuildFolder, Style::Quiet, true });
    return out;
}

} // namespace qh::BuildDetailPlan

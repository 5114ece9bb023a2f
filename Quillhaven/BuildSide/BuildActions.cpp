/*
 * Carries out the actions offered on a build card and the follow-up runs they lead to. perform()
 * confirms the card carries a run, then routes each kind to page handling, agent answers,
 * build-manager undo and redo, preview toggling or a follow-up. canPerform() gives each kind's
 * enablement from the run's state. Follow-ups append a door in the person's wording and hand a
 * request to the build requests. A retry looks up the agent's program, reads the folder and canvas
 * context on the task runner, asks consent if needed, then rewrites the card's run in place and
 * queues a new job.
 */
#include "BuildSide/BuildActions.h"

#include "App/Preferences.h"
#include "BuildMode/BuildCard.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/BuildPrompt.h"
#include "BuildSide/BuildRequestJob.h"
#include "BuildSide/BuildRequests.h"
#include "BuildSide/BuildSideKey.h"
#include "BuildSide/PagePreviews.h"
#include "BuildSide/WorkspaceFolder.h"
#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "Model/BuildAccess.h"
#include "Model/BuildRunSummary.h"
#include "Session/CardEdits.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Support/TaskRunner.h"
#include "Support/Text.h"

#include <QFileInfo>
#include <QPointer>

namespace qh {

namespace {

// Door labels made from a follow-up's wording are clipped to this many words.
constexpr int doorWords = 14;

// Null for a missing card or one without a run, so callers may dereference card->build once this
// returns non-null.
const Card* buildCard(const ProjectSession& session, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    return card && card->build ? card : nullptr;
}

bool hasFailedCheck(const BuildRun& run)
{
    return run.checks && std::any_of(run.checks->cbegin(), run.checks->cend(), [](const BuildCheck& check) {
        return check.failed();
    });
}

} // namespace

// What one retry carries between the program lookup, the worker and the GUI-thread finish.
struct BuildActions::Retry {
    QUuid cardID;
    QString binary;
    // The run as it stood before the retry; it supplies the instruction, folder and agent and
    // becomes the newest attempt.
    BuildRun old;
    // Set only on the GUI thread once the worker's staleness result is known.
    bool resume = false;
    std::optional<QUuid> doorID;
};

BuildActions::BuildActions(Preferences& prefs, BuildManager& manager, BuildRequests& requests,
    TaskRunner& runner, PagePreviews& previews, AgentBridge& bridge, BuildDesktop& desktop)
    : m_prefs(prefs)
    , m_manager(manager)
    , m_requests(requests)
    , m_runner(runner)
    , m_previews(previews)
    , m_pages(previews, runner, desktop,
          [this](ProjectSession& session, const QUuid& cardID, const QString& label,
              const QString& instruction, const std::optional<QString>& extra) {
              // Page actions and agent answers both start follow-ups here, so they share its
              // door-adding and request path.
              continueBuild(session, cardID, label, instruction, extra);
          })
    , m_answers(bridge,
          [this](ProjectSession& session, const QUuid& cardID, const QString& label,
              const QString& instruction, const std::optional<QString>& extra) {
              continueBuild(session, cardID, label, instruction, extra);
          })
{
}

QString BuildActions::goalLabel()
{
    return QStringLiteral("Work toward this goal");
}

QString BuildActions::fixChecksLabel()
{
    return QStringLiteral("Fix what the checks found");
}

QString BuildActions::resumeText(const QString& instruction)
{
    return QStringLiteral(
               "You were stopped partway through. Carry on with the same instruction and finish it:\n\n")
        + instruction;
}

QString BuildActions::folderGoneText()
{
    return QStringLiteral(
        "This run's folder is no longer available. Choose a new Build from its parent card.");
}

QString BuildActions::fixChecksText(const QList<BuildCheck>& checks)
{
    // Each failed check becomes "- " plus its line, with its non-blank detail lines indented four
    // spaces under a colon. A check with line "build" and detail "a\n\nb" gives "- build:\n    a\n
    // b".
    QStringList entries;
    for (const BuildCheck& check : checks) {
        if (!check.failed())
            continue;
        QString entry = QStringLiteral("- ") + check.line();
        if (check.detail) {
            QStringList lines;
            for (const QString& line : check.detail->split(u'\n'))
                if (!line.trimmed().isEmpty())
                    lines.append(QStringLiteral("    ") + line);
            entry += QStringLiteral(":\n") + lines.join(u'\n');
        }
        entries.append(entry);
    }
    if (entries.isEmpty())
        return {};
    // Returns an empty string when nothing failed, which fixChecks() takes as nothing to do.
    return QStringLiteral("Quillhaven checked the work after the last run, and this failed:\n")
        + entries.join(u'\n');
}

// ---- Dispatch

void BuildActions::perform(ProjectSession& session, const BuildAction& action, const QUuid& cardID)
{
    using K = BuildActionKind;
    const Card* card = buildCard(session, cardID);
    if (!card)
        return;
    // No default: every action is named, so one left out doesn't compile.
    switch (action.kind) {
    case K::AskAboutPage:
        m_pages.askAboutPage(session, cardID, action.text);
        return;
    case K::AnswerQuestion:
        // The answer goes to the run's open ask card, not to the build card the action came from.
        if (const std::optional<Card> ask = AgentAnswers::openAsk(session.project(), cardID))
            m_answers.answer(session, ask->id, action.text);
        return;
    case K::Retry:
        retry(session, cardID);
        return;
    case K::OpenResult:
        m_pages.openPreview(session, cardID);
        return;
    case K::Undo:
        undo(session, cardID);
        return;
    case K::Redo:
        redo(session, cardID);
        return;
    case K::ShowFolder:
        m_pages.revealChange(session, cardID, action.text);
        return;
    case K::TogglePreview:
        togglePreview(session, cardID);
        return;
    case K::FixPage:
        m_pages.fixPage(session, cardID);
        return;
    case K::ShowQuestion:
        if (const std::optional<Card> ask = AgentAnswers::openAsk(session.project(), cardID))
            bringForward(session, ask->id);
        return;
    case K::FixChecks:
        fixChecks(session, cardID);
        return;
    case K::ShowWaitingOn:
        if (const std::optional<QUuid> target = waitingOn(session, cardID))
            bringForward(session, *target);
        return;
    }
}

bool BuildActions::canPerform(
    const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const
{
    using K = BuildActionKind;
    const Card* card = buildCard(session, cardID);
    if (!card)
        return false;
    const BuildRun& run = *card->build;
    const bool page = PageActions::pageOf(run).has_value();
    switch (action.kind) {
    case K::AskAboutPage:
        // Needs a page and the card among the previews' picked cards.
        return page && m_previews.picked().contains(cardID);
    case K::AnswerQuestion:
    case K::ShowQuestion:
        return AgentAnswers::openAsk(session.project(), cardID).has_value();
    case K::Retry:
        // Disabled while the run is active or the manager still holds a live build for the card.
        return !run.isActive() && !m_manager.live(cardID);
    case K::OpenResult:
        // Needs a folder and either a non-blank preview or a page.
        return !run.folder.isEmpty() && (!run.preview.value_or(QString()).trimmed().isEmpty() || page);
    case K::Undo:
    case K::Redo:
        // Undo needs undone false, redo needs it true; both need before and after snapshots and at
        // least one change on a run that isn't active.
        return !run.isActive() && run.before && run.after && !run.changes.isEmpty()
            && run.undone == (action.kind == K::Redo);
    case K::ShowFolder:
        return !run.folder.isEmpty();
    case K::TogglePreview:
        return page;
    case K::FixPage:
        return page && !run.isActive() && !m_previews.issues().value(cardID).isEmpty();
    case K::FixChecks:
        return !run.isActive() && hasFailedCheck(run);
    case K::ShowWaitingOn:
        return waitingOn(session, cardID).has_value();
    }
    return false; // a value outside the actions
}

std::optional<QUuid> BuildActions::waitingOn(const ProjectSession& session, const QUuid& cardID) const
{
    const LiveBuild* live = m_manager.live(cardID);
    // A waited-on card that has left the deck gives none, so ShowWaitingOn is disabled rather than
    // revealing nothing.
    if (!live || !live->waitingOn || !session.project().cards.contains(*live->waitingOn))
        return std::nullopt;
    return live->waitingOn;
}

void BuildActions::bringForward(ProjectSession& session, const QUuid& target)
{
    // Any open card is closed and the target revealed, and the draft is committed before the
    // selection moves to the target.
    session.overlays().closeCard();
    session.navigator().reveal(target, true);
    session.edits().commitDraft();
    session.navigator().selectOnly(target);
}

void BuildActions::undo(ProjectSession& session, const QUuid& cardID)
{
    // The last argument is true for undo and false for redo; a card no longer in the deck is
    // ignored.
    if (session.project().cards.contains(cardID))
        m_manager.revert(session.project().id, cardID, true);
}

void BuildActions::redo(ProjectSession& session, const QUuid& cardID)
{
    if (session.project().cards.contains(cardID))
        m_manager.revert(session.project().id, cardID, false);
}

void BuildActions::togglePreview(ProjectSession& session, const QUuid& cardID)
{
    const std::shared_ptr<HeightMeasurer> measurer = session.host().heightMeasurer();
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) {
            if (card.build) {
                BuildRun& run = *card.build;
                // After a toggle the flag is either true or unset, never false.
                if (run.previewHidden.value_or(false))
                    run.previewHidden.reset();
                else
                    run.previewHidden = true;
            }
            measurer->remeasure(card, false);
        });
    });
    session.edits().resolveGrowth(cardID);
}

void BuildActions::fixChecks(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = buildCard(session, cardID);
    if (!card || !card->build->checks)
        return;
    const QString text = fixChecksText(*card->build->checks);
    // The label also serves as the instruction, and the list of failures goes as the request's
    // extra material.
    if (!text.isEmpty())
        continueBuild(session, cardID, fixChecksLabel(), fixChecksLabel(), text);
}

// ---- Follow-ups, doors and goals

void BuildActions::continueBuild(ProjectSession& session, const QUuid& cardID, const QString& label,
    const QString& instruction, const std::optional<QString>& extra)
{
    const Card* card = buildCard(session, cardID);
    // An active run takes no follow-up; the request would otherwise queue a second run under a
    // busy card.
    if (!card || card->build->isActive())
        return;
    // The door shows the collapsed label clipped to doorWords, while the request keeps the full
    // label.
    const Door door = CardEdits::ownDoor(Text::clip(Text::collapse(label), doorWords));
    const std::shared_ptr<HeightMeasurer> measurer = session.host().heightMeasurer();
    // The door is added with undo before the request starts, and the request names it in `via`, so
    // the new run answers that door.
    BuildSideKey::writes(session).changeDeck(QStringLiteral("Add Door"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& continued) {
            continued.doors.append(door);
            measurer->remeasure(continued, false);
        });
    });
    session.edits().resolveGrowth(cardID);
    session.overlays().closeCard();
    BuildRequests::Request request;
    request.instruction = instruction;
    request.label = label;
    request.from = cardID;
    request.via = door.id;
    request.extra = extra;
    m_requests.startBuild(session, std::move(request));
}

QPointer<BuildRequestJob> BuildActions::buildNext(
    ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
{
    // The session reveals a door's card walked before; the requests build the rest.
    return m_requests.buildNext(session, doorID, cardID);
}

QPointer<BuildRequestJob> BuildActions::startGoalBuild(
    ProjectSession& session, const QString& instruction, const QUuid& from, const BuildGoal& goal)
{
    BuildRequests::Request request;
    request.instruction = instruction;
    // Goal runs carry a fixed label rather than the instruction's wording.
    request.label = goalLabel();
    request.from = from;
    request.goal = goal;
    return m_requests.startBuild(session, std::move(request));
}

void BuildActions::answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer)
{
    m_answers.answer(session, askCardID, answer);
}

std::optional<QString> BuildActions::pageVersion(const ProjectSession& session, const QUuid& cardID)
{
    return m_versions.version(session.project(), cardID);
}

// ---- Retry

void BuildActions::retry(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = buildCard(session, cardID);
    if (!card || card->build->isActive() || m_manager.live(cardID))
        return;
    // "Try again" looks again for a program found missing before: it may be installed now.
    if (const auto known = m_prefs.knownBuildPath(card->build->agent); known && !*known)
        m_prefs.forgetAgentLookups();
    // The session may be discarded before the program lookup answers, so it is held weakly and
    // checked first.
    QPointer<ProjectSession> held(&session);
    m_prefs.lookUpBuildPath(
        card->build->agent, &m_life,
        [this, held, cardID](const std::optional<QString>& binary) {
            if (!held || held->isDiscarded())
                return;
            // No program: the requests tell the person and the card is left as it was.
            if (!binary) {
                m_requests.needsBuilder(*held);
                return;
            }
            retryWith(*held, cardID, *binary);
        },
        Preferences::Remembered::Checked);
}

void BuildActions::retryWith(ProjectSession& session, const QUuid& cardID, const QString& binary)
{
    // Checked again because the lookup answers later, and the card may have started or lost its
    // run meanwhile.
    const Card* card = buildCard(session, cardID);
    if (!card || card->build->isActive() || m_manager.live(cardID))
        return;
    Retry retry;
    retry.cardID = cardID;
    retry.binary = binary;
    retry.old = *card->build;
    // The card's own door wins; otherwise the door the previous context receipt recorded as its
    // input is used.
    retry.doorID = card->viaDoorID;
    if (!retry.doorID && retry.old.contextReceipt)
        retry.doorID = retry.old.contextReceipt->inputDoorID;

    // The folder, the canvas context and its staleness are read off the GUI thread.
    struct Prepared {
        bool folderThere = false;
        bool stale = true;
        QString brief;
        ContextReceipt receipt;
    };
    QPointer<ProjectSession> held(&session);
    QPointer<QObject> life(&m_life);
    // The deck is copied into the work, so the worker reads a snapshot rather than the live
    // session.
    auto work = [retry, deck = session.project(), parentID = card->parentID] {
        const BuildRun& old = retry.old;
        Prepared prepared;
        const QFileInfo folder(old.folder);
        // A folder too broad to hand an agent is as good as gone.
        prepared.folderThere
            = !old.folder.isEmpty() && folder.isDir() && !WorkspaceFolder::tooBroad(old.folder);
        // A run without a receipt counts as stale, which rules out resuming its agent session.
        prepared.stale = !old.contextReceipt || !StalenessCheck(deck).of(*old.contextReceipt).isEmpty();
        prepared.brief = BuildPrompt::brief(
            deck, parentID, old.instruction, old.attached, old.variant, old.folder, retry.doorID);
        ContextRequest context;
        context.operation = ContextOperation::Build;
        context.cardID = parentID;
        context.cardIDs = { retry.cardID };
        context.instruction = old.instruction;
        context.budget = BuildRequests::receiptBudget;
        context.folder = old.folder;
        context.lane = old.variant;
        context.doorID = retry.doorID;
        prepared.receipt = ContextCompiler::compile(deck, context).receipt;
        // The retried card is dropped from its own dependencies, so the run never depends on
        // itself.
        prepared.receipt.dependencies.removeIf(
            [&](const ContextDependency& dependency) { return dependency.cardID == retry.cardID; });
        return prepared;
    };
    m_runner.runFor(&m_life, std::move(work), [this, life, held, retry](Prepared prepared) mutable {
        if (!held || held->isDiscarded())
            return;
        // A gone folder produces only a notice; the card keeps its old run.
        if (!prepared.folderThere) {
            held->notify(folderGoneText());
            return;
        }
        // Without consent nothing changes now; agreeing restarts from retry(), so the program
        // lookup and context are read afresh.
        if (!m_requests.consented(retry.old.agent)) {
            // Agreeing runs the retry again from the start.
            const QUuid cardID = retry.cardID;
            m_requests.askConsent(*held, retry.old.agent, retry.old.folder, [this, life, held, cardID] {
                if (life && held && !held->isDiscarded())
                    this->retry(*held, cardID);
            });
            return;
        }
        // Resume only a stopped run with an agent session whose context is not stale; any other
        // run starts a new session.
        retry.resume
            = retry.old.status == BuildRun::Status::Stopped && retry.old.sessionID && !prepared.stale;
        retryPrepared(*held, retry, prepared.brief, std::move(prepared.receipt));
    });
}

void BuildActions::retryPrepared(
    ProjectSession& session, const Retry& retry, const QString& brief, ContextReceipt receipt)
{
    // The card may have changed while the context was read.
    const Card* card = buildCard(session, retry.cardID);
    // Checked once more, since the worker ran while the deck could change.
    if (!card || card->build->isActive() || m_manager.live(retry.cardID))
        return;
    const BuildRun& old = retry.old;
    const QDateTime now = session.clock().now();
    const std::optional<QString> resumed = retry.resume ? old.sessionID : std::nullopt;
    BuildRun run = BuildRequests::queuedRun(m_prefs, old.agent, old.folder, old.instruction, now, resumed);
    run.brief = brief;
    run.attached = old.attached;
    run.variant = old.variant;
    // The goal keeps its criteria, limits and continue setting but gets a new id and starts now.
    if (old.goal)
        run.goal = BuildGoal::make(QUuid::createUuid(), old.goal->acceptanceCriteria, old.goal->limits,
            old.goal->continueUntilVerified, now);
    QList<BuildAttempt> attempts = old.attempts.value_or(QList<BuildAttempt> {});
    // The old run is appended to the attempts, so each retry adds one entry to the history.
    attempts.append(BuildAttempt(QUuid::createUuid(), old));
    run.attempts = attempts;
    run.contextReceipt = std::move(receipt);
    const QString title = card->title;

    const std::shared_ptr<HeightMeasurer> measurer = session.host().heightMeasurer();
    // The run is replaced in place without undo, and the body is cleared so the card is remeasured
    // for the fresh run.
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) {
        deck.cards.update(retry.cardID, [&](Card& retried) {
            retried.build = run;
            retried.body.clear();
            measurer->remeasure(retried, false);
        });
        // The deck's goal follows only when it tracked the old goal's id; it takes the new id,
        // runs again and lists only this card.
        if (old.goal && run.goal && deck.goal && deck.goal->id == old.goal->id) {
            deck.goal->id = run.goal->id;
            deck.goal->status = HarnessGoal::Status::Running;
            deck.goal->runCardIDs = { retry.cardID };
        }
    });
    session.edits().resolveGrowth(retry.cardID);

    const Project& deck = session.project();
    BuildManager::Job job
        = BuildCard::job(retry.cardID, deck.id, deck.name, title, retry.binary, run, m_prefs.buildBudget());
    job.resume = resumed;
    // When resuming, the built message is kept in `fresh` and the message sent becomes the resume
    // text wrapping the old instruction.
    if (retry.resume) {
        job.fresh = job.message;
        job.message = resumeText(old.instruction);
    }
    m_manager.enqueue(std::move(job));
    session.navigator().selectOnly(retry.cardID);
}

} // namespace qh

/*
 * Turns a person's build request into a build card with a queued run, taking each request through
 * a chain of steps that may wait. Each way in (buildThis, buildNext, submitBuildRoot, startBuild)
 * fills a Request and launches a BuildRequestJob, whose first step calls step. The chain then runs
 * findAgent → passGates → placeRoot (only for a starting thought) → passFolder → passPath → place
 * → create. Every callback that resumes after a wait holds the job by QPointer and rechecks it
 * before going on, and answers to the consent and path questions restart the chain at findAgent.
 * Every ending goes through job.finish with Dropped, Refused or None, and launch removes the ended
 * job from m_jobs when it reports its result.
 */
#include "BuildSide/BuildRequests.h"

#include "App/AppPrompts.h"
#include "App/Preferences.h"
#include "BuildMode/BuildCard.h"
#include "BuildMode/BuildPrompt.h"
#include "BuildSide/BuildAgentChoice.h"
#include "BuildSide/BuildRequestJob.h"
#include "BuildSide/BuildSideKey.h"
#include "BuildSide/WorkspaceFolder.h"
#include "Context/ContextCompiler.h"
#include "Layout/CardLayout.h"
#include "Model/BuildAccess.h"
#include "Model/BuildPaths.h"
#include "Model/CardGeometry.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"
#include "Session/RootBranch.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/StartingCard.h"
#include "Support/TaskRunner.h"
#include "Support/Text.h"

#include <QDir>

#include <algorithm>

namespace qh {

namespace {

// A build card under the starting card takes branch 1 while that is free, else the next
// branch of the starting card's.
qint64 branchUnderRoot(const Project& deck, const QUuid& rootID, const QList<PendingSlot>& pending)
{
    // Slots in `pending` count as well as cards already in the deck, so two placements still in
    // flight under the starting card don't both claim branch 1.
    bool taken = std::any_of(pending.cbegin(), pending.cend(),
        [&](const PendingSlot& slot) { return slot.parentID == rootID && slot.branch == 1; });
    for (const Card& other : deck.cards)
        taken = taken || (other.parentID == rootID && other.branch == 1);
    return taken ? RootBranch::next(deck, pending) : 1;
}

} // namespace

BuildRequests::BuildRequests(Preferences& prefs, BuildManager& manager, TaskRunner& runner,
    AppPrompts& prompts, std::function<void()> openBuildSettings)
    : m_prefs(prefs)
    , m_manager(manager)
    , m_runner(runner)
    , m_prompts(prompts)
    , m_openBuildSettings(std::move(openBuildSettings))
{
}

// These texts are fixed. refuse shows a text in a notice and passes the same text to finish, so
// the job's result carries what the person saw.
QString BuildRequests::needsAgentText()
{
    return QStringLiteral("To build, Quillhaven needs Claude Code or Codex on this computer.");
}

QString BuildRequests::setUpTitle()
{
    return QStringLiteral("Set up");
}

QString BuildRequests::needsConsentText()
{
    return QStringLiteral("To build, first agree to what coding agents may do in your folder.");
}

QString BuildRequests::dollarLimitText()
{
    return QStringLiteral("A dollar limit needs Claude Code. Codex goals can use time and step limits.");
}

QString BuildRequests::noOwnCopyText()
{
    return QStringLiteral("This path couldn't get its own copy of the folder, so it didn't start.");
}

// With chooseWorkspace's fallback name, the text reads "Choose the folder the agent will work in.
// A new, empty folder is fine."
QString BuildRequests::folderPanelMessage(const QString& agentName)
{
    return QStringLiteral("Choose the folder ") + agentName
        + QStringLiteral(" will work in. A new, empty folder is fine.");
}

QString BuildRequests::folderPanelButton()
{
    return QStringLiteral("Build Here");
}

QPointer<BuildRequestJob> BuildRequests::buildThis(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card || card->asks)
        return nullptr;
    if (card->build) {
        session.navigator().reveal(cardID, true);
        return nullptr;
    }
    Request request;
    request.from = cardID;
    // The starting card's title is the whole instruction, and its label is clipped to 12. Any
    // other card gets the "Build this: " prefix, with its body after a blank line, and an
    // unclipped label; makeCard later clips every label to 14.
    if (card->origin == CardOrigin::Root) {
        request.instruction = card->title;
        request.label = Text::clip(card->title, 12);
    } else {
        request.instruction = QStringLiteral("Build this: ") + card->title;
        if (!card->body.isEmpty())
            request.instruction += QStringLiteral("\n\n") + card->body;
        request.label = QStringLiteral("Build: ") + card->title;
    }
    return startBuild(session, std::move(request));
}

QPointer<BuildRequestJob> BuildRequests::buildNext(
    ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card)
        return nullptr;
    // The door is looked up by id on this card only; an unknown door gives no job.
    const auto door = std::find_if(
        card->doors.cbegin(), card->doors.cend(), [&](const Door& each) { return each.id == doorID; });
    if (door == card->doors.cend())
        return nullptr;
    Request request;
    // The door's label serves as both the instruction and the card title. `via` ties the run back
    // to this door, so create can point the door at the new card.
    request.instruction = door->label;
    request.label = door->label;
    request.from = cardID;
    request.via = doorID;
    return startBuild(session, std::move(request));
}

QPointer<BuildRequestJob> BuildRequests::submitBuildRoot(
    ProjectSession& session, const QString& text, int ways)
{
    const QString thought = text.trimmed();
    // Text that is only whitespace, or a deck that already has a starting card, gives no job.
    // placeRoot checks the root again, because another request may place one while this one waits.
    if (thought.isEmpty() || session.project().root())
        return nullptr;
    // The Request starts empty; placeRoot fills it once the starting card exists.
    return launch(session, Request(), Root { thought, ways });
}

QPointer<BuildRequestJob> BuildRequests::startBuild(ProjectSession& session, Request request)
{
    return launch(session, std::move(request), std::nullopt);
}

QPointer<BuildRequestJob> BuildRequests::launch(
    ProjectSession& session, Request request, std::optional<Root> root)
{
    // Parenting to m_life makes each job a child of this object's lifetime QObject. The removal
    // connection also has m_life as its context, so it can never run on a destroyed BuildRequests.
    auto* job = new BuildRequestJob(*this, session, std::move(request), std::move(root), &m_life);
    m_jobs.append(job);
    QObject::connect(
        job, &BuildRequestJob::result, &m_life, [this](BuildRequestJob* ended) { m_jobs.removeAll(ended); });
    // start may run steps that end the job at once. The QPointer taken beforehand then reads null
    // if ending deleted the job, instead of dangling.
    const QPointer<BuildRequestJob> held(job);
    job->start();
    return held;
}

QList<BuildRequestJob*> BuildRequests::jobs() const
{
    // m_jobs can still hold null entries, or finished jobs whose result hasn't removed them yet,
    // so both are filtered out.
    QList<BuildRequestJob*> live;
    for (const QPointer<BuildRequestJob>& job : m_jobs)
        if (job && !job->isFinished())
            live.append(job);
    return live;
}

BuildRequestJob* BuildRequests::still(const QPointer<BuildRequestJob>& job)
{
    // Each resuming callback passes through here. A deleted or finished job is ignored, and a live
    // job whose session went away is ended as Dropped, so the caller may use session() without
    // checking it.
    if (!job || job->isFinished())
        return nullptr;
    if (!job->session()) {
        job->finish(key(), BuildRequestJob::Error::Dropped);
        return nullptr;
    }
    return job.data();
}

void BuildRequests::refuse(BuildRequestJob& job, const QString& text)
{
    // The caller must have checked that the session still exists; notify dereferences it.
    job.session()->notify(text);
    job.finish(key(), BuildRequestJob::Error::Refused, text);
}

void BuildRequests::drop(BuildRequestJob& job)
{
    job.finish(key(), BuildRequestJob::Error::Dropped);
}

bool BuildRequests::parentGone(BuildRequestJob& job)
{
    // Needed after every wait, because the parent card can be deleted while the job waits on the
    // task runner or on a question.
    if (job.session()->project().cards.contains(job.request().from))
        return false;
    drop(job);
    return true;
}

void BuildRequests::step(Badge<BuildRequestJob>, BuildRequestJob& job)
{
    // Badge<BuildRequestJob> lets only the job call this. A job whose session already went ends
    // before any agent lookup.
    if (job.session())
        findAgent(job);
    else
        drop(job);
}

void BuildRequests::findAgent(BuildRequestJob& job)
{
    ProjectSession& session = *job.session();
    Request& request = job.request(key());
    // Only a request that isn't a root request has a parent card to inherit from; a root request
    // has no card yet.
    if (!job.root(key())) {
        const Card* from = session.project().cards.find(request.from);
        if (!from) {
            drop(job);
            return;
        }
        // A request on a card of a way not yet decided stays in that way's folder and lane.
        if (!request.folder && from->build && from->build->variant && !from->build->variant->kept) {
            request.folder = from->build->folder;
            request.variant = from->build->variant;
            request.extra = from->build->variant->briefLine()
                + (request.extra ? QStringLiteral("\n") + *request.extra : QString());
        }
    }
    // enter records the step the job waits on; a killed job cancels that step.
    job.enter(key(), BuildRequestJob::Step::Agent);
    const QPointer<BuildRequestJob> held(&job);
    BuildAgentChoice::find(
        m_prefs, session.project().buildAgent, request.agent, &job,
        [this, held](const std::optional<std::pair<AgentKind, QString>>& found, bool passedOver) {
            BuildRequestJob* job = still(held);
            if (!job)
                return;
            // No agent found: a notice offering "Set up", and a Refused ending that carries the
            // same text.
            if (!found) {
                needsBuilder(*job->session());
                job->finish(key(), BuildRequestJob::Error::Refused, needsAgentText());
                return;
            }
            // Another agent can't continue the asked one's conversation.
            if (passedOver)
                job->request(key()).resume.reset();
            // binary is the found program's path; create later hands it to the build manager's
            // job.
            job->chosen(key()).agent = found->first;
            job->chosen(key()).binary = found->second;
            passGates(*job);
        },
        true);
}

void BuildRequests::passGates(BuildRequestJob& job)
{
    ProjectSession& session = *job.session();
    const Request& request = job.request();
    const bool root = job.root(key()).has_value();
    // Agent lookup may have taken a while, so the parent card is checked again before any folder
    // work.
    if (!root && !session.project().cards.contains(request.from)) {
        drop(job);
        return;
    }
    const AgentKind agent = job.chosen().agent;
    // A goal with a dollar limit is refused for any other agent kind before a folder is looked at
    // or a question is asked.
    if (request.goal && request.goal->limits.costUSD() && agent != AgentKind::ClaudeCode) {
        refuse(job, dollarLimitText());
        return;
    }
    // A folder the request already fixed skips the deck's folder and goes on with fromWorkspace
    // false, which later skips the path gate. A root request always goes to the deck's folder.
    if (request.folder && !root) {
        job.chosen(key()).folder = *request.folder;
        passFolder(job, false);
        return;
    }
    job.enter(key(), BuildRequestJob::Step::Folder);
    const QPointer<BuildRequestJob> held(&job);
    // hold keeps the TaskHandle, so killing the job cancels the folder look. When the panel opens
    // instead, the handle is empty.
    job.hold(key(), ensureWorkspace(session, agent, [this, held](const std::optional<QString>& folder) {
        BuildRequestJob* job = still(held);
        if (!job)
            return;
        // No folder means the panel was cancelled, or the folder was refused or missing. Any
        // notice was already shown, so the job is only dropped.
        if (!folder) {
            drop(*job);
            return;
        }
        job->chosen(key()).folder = *folder;
        // A root request places its starting card only now, after both an agent and a folder were
        // found.
        if (job->root(key()))
            placeRoot(*job);
        else
            passFolder(*job, true);
    }));
}

void BuildRequests::placeRoot(BuildRequestJob& job)
{
    ProjectSession& session = *job.session();
    // Copied, because the optional is reset below while the values are still needed.
    const Root root = *job.root(key());
    // Another request may have placed a starting card while this one waited, so nothing is placed
    // twice.
    if (session.project().root()) {
        drop(job);
        return;
    }
    const Card card
        = StartingCard::make(root.thought, session.clock().now(), *session.host().heightMeasurer(), true);
    BuildSideKey::writes(session).changeDeck(QStringLiteral("Start Building"),
        [&](Project& deck) { StartingCard::insert(deck, card, root.thought); });
    // With two or more ways and a way builder set, this job ends as None with no card of its own.
    // Otherwise, for example with 3 ways but no m_tryWays, it goes on as a single run.
    if (root.ways >= 2 && m_tryWays) {
        // The ways ask for their runs themselves.
        m_tryWays(session, root.thought, card.id, root.ways);
        job.finish(key(), BuildRequestJob::Error::None);
        return;
    }
    // The first run from the new card passes the gates as any other.
    job.root(key()).reset();
    Request& request = job.request(key());
    request.instruction = root.thought;
    request.label = Text::clip(root.thought, 12);
    request.from = card.id;
    findAgent(job);
}

void BuildRequests::passFolder(BuildRequestJob& job, bool fromWorkspace)
{
    if (parentGone(job))
        return;
    ProjectSession& session = *job.session();
    const Project& deck = session.project();
    const Request& request = job.request();
    const BuildRequests::Chosen& chosen = job.chosen();
    const QPointer<BuildRequestJob> held(&job);
    // Consent counts only when the stored access is offered for the chosen agent, so agreeing for
    // one agent kind need not pass another.
    if (!consented(chosen.agent)) {
        // Agreeing passes the gates again with the folder as it was before the deck's was
        // looked up; no answer ends the request.
        job.enter(key(), BuildRequestJob::Step::Consent);
        askConsent(
            session, chosen.agent, chosen.folder,
            [this, held] {
                if (BuildRequestJob* job = still(held))
                    findAgent(*job);
            },
            [held] {
                if (BuildRequestJob* job = still(held))
                    drop(*job);
            });
        return;
    }
    // The path gate is skipped when the folder came from the request, or when the request belongs
    // to a way or resumes an agent session.
    if (!fromWorkspace || request.variant || request.resume) {
        place(job);
        return;
    }
    // Which path last built in the folder takes a walk over the whole deck: it is worked
    // out on the task runner, from the deck as it is now.
    job.enter(key(), BuildRequestJob::Step::Path);
    job.hold(key(),
        m_runner.runFor(
            &job, [deck = deck, from = request.from] { return BuildPaths::splits(deck, from); },
            [this, held](std::optional<Card> other) {
                // A job whose session went away meanwhile is dropped instead of going on.
                if (held && held->session())
                    passPath(*held, other);
                else if (held)
                    drop(*held);
            }));
}

void BuildRequests::passPath(BuildRequestJob& job, const std::optional<Card>& other)
{
    // The path walk ran on the task runner, so the parent card is checked again.
    if (parentGone(job))
        return;
    ProjectSession& session = *job.session();
    const Project& deck = session.project();
    const Request& request = job.request();
    // The folder last worked for another path: this one builds on top of that, or in its
    // own copy, as the person answers, or as the deck remembers.
    if (other) {
        // The answer comes, in order, from the request's own fork, then from the deck's remembered
        // word, and only then from asking the person.
        std::optional<BuildPathChoice::Answer> answer = request.fork;
        if (!answer && deck.buildPaths)
            answer = BuildPathChoice::fromWord(*deck.buildPaths);
        if (!answer) {
            askPath(job, *other);
            return;
        }
        if (*answer == BuildPathChoice::Answer::Copy) {
            // Without a way to make own copies, a Copy answer is refused with a notice and nothing
            // is built.
            if (!m_ownCopy) {
                refuse(job, noOwnCopyText());
                return;
            }
            // The own copies ask for the run again, in the copy.
            job.enter(key(), BuildRequestJob::Step::OwnCopy);
            m_ownCopy(session, request, job.chosen().folder);
            // Ends as None without a card id; the copy makes its own request.
            job.finish(key(), BuildRequestJob::Error::None);
            return;
        }
    }
    // When no other path built in the folder, or the answer isn't Copy, the card is placed in the
    // chosen folder.
    place(job);
}

void BuildRequests::askPath(BuildRequestJob& job, const Card& other)
{
    ProjectSession& session = *job.session();
    const QPointer<BuildRequestJob> held(&job);
    BuildPathChoice question;
    question.projectID = session.project().id;
    question.otherRun = other.title;
    // Tells the question whether the other path's run is still active.
    question.otherRunning = other.build && other.build->isActive();
    question.folder = job.chosen().folder;
    question.proceed = [this, held](BuildPathChoice::Answer chosen) {
        BuildRequestJob* job = still(held);
        if (!job)
            return;
        Request& again = job->request(key());
        // Clearing resume and folder sends the restart back through the deck's folder with
        // fromWorkspace true, so passPath is reached again. fork is set, so passPath then uses
        // this answer without asking.
        again.resume.reset();
        again.folder.reset();
        again.variant.reset();
        again.fork = chosen;
        findAgent(*job);
    };
    question.dropped = [held] {
        if (BuildRequestJob* job = still(held))
            drop(*job);
    };
    job.enter(key(), BuildRequestJob::Step::PathQuestion);
    // Remembered so answerPathChoice can store a remembered answer on this session's deck.
    m_pathSession = &session;
    // A question this one replaces runs its dropped, which ends the job that waited on it.
    replacePathChoice(std::move(question));
}

void BuildRequests::needsBuilder(ProjectSession& session) const
{
    // The callback is copied, so the notice's action doesn't reach into this object, and an empty
    // callback is skipped.
    const std::function<void()> open = m_openBuildSettings;
    session.notify(needsAgentText(), setUpTitle(), ProjectSession::noticeSeconds, [open] {
        if (open)
            open();
    });
}

bool BuildRequests::consented(AgentKind agent) const
{
    return m_prefs.buildConsented() && buildAccessOptions(agent).contains(m_prefs.buildAccess());
}

void BuildRequests::askConsent(ProjectSession& session, AgentKind agent, const QString& folder,
    std::function<void()> proceed, std::function<void()> dropped)
{
    BuildConsentRequest question;
    question.projectID = session.project().id;
    question.agent = agent;
    question.folder = folder;
    question.proceed = std::move(proceed);
    question.dropped = std::move(dropped);
    // The question it replaces goes unanswered.
    const std::optional<BuildConsentRequest> replaced = m_questions.consent();
    m_questions.setConsent(std::move(question));
    if (replaced && replaced->dropped)
        replaced->dropped();
}

void BuildRequests::replacePathChoice(BuildPathChoice question)
{
    // Same order as askConsent: store the new question, then drop the old one.
    const std::optional<BuildPathChoice> replaced = m_questions.pathChoice();
    m_questions.setPathChoice(std::move(question));
    if (replaced && replaced->dropped)
        replaced->dropped();
}

TaskHandle BuildRequests::ensureWorkspace(
    ProjectSession& session, AgentKind agent, std::function<void(std::optional<QString>)> found)
{
    const std::optional<QString> stored = session.project().workspace;
    // A missing or empty stored folder opens the panel. The empty TaskHandle means there is no
    // look to cancel.
    if (!stored || stored->isEmpty()) {
        chooseWorkspace(session, agent, std::move(found));
        return TaskHandle();
    }
    // When the stored folder is usable, found hears the stored string, not the path the look
    // reports.
    return lookAt(session, *stored,
        [this, agent, stored, found](ProjectSession& s, const QString&, bool usable, const QString&) {
            // A deleted or refused folder is asked for again; the panel opens where it was.
            if (usable)
                found(*stored);
            else
                chooseWorkspace(s, agent, found);
        });
}

void BuildRequests::chooseWorkspace(ProjectSession& session, std::optional<AgentKind> agent,
    std::function<void(std::optional<QString>)> chosen)
{
    // A no-op default lets every later branch call chosen without checking it.
    if (!chosen)
        chosen = [](const std::optional<QString>&) {};
    // The agent named in the panel falls back to the deck's agent, then the person's choice. With
    // none of them, the panel says "the agent".
    if (!agent)
        agent = session.project().buildAgent ? session.project().buildAgent : m_prefs.buildAgentChoice();
    const QString name = agent ? agentDisplayName(*agent) : QStringLiteral("the agent");
    // The panel answers later; these guards let a late answer find the session or this object gone
    // and report nothing.
    QPointer<ProjectSession> held(&session);
    QPointer<QObject> life(&m_life);
    m_prompts.chooseFolder(folderPanelMessage(name), folderPanelButton(),
        session.project().workspace.value_or(QString()),
        [this, life, held, agent, chosen](const std::optional<QString>& folder) {
            if (!life || !held || held->isDiscarded() || !folder) {
                chosen(std::nullopt);
                return;
            }
            lookAt(*held, *folder,
                [this, agent, chosen](
                    ProjectSession& s, const QString& path, bool usable, const QString& refusedName) {
                    // Only a folder that exists and isn't too broad becomes the deck's folder.
                    if (refusedName.isEmpty() && usable) {
                        setWorkspace(s, path);
                        chosen(path);
                        return;
                    }
                    if (!refusedName.isEmpty()) {
                        // "Choose…" stores another folder; the refused request isn't resumed.
                        QPointer<ProjectSession> again(&s);
                        QPointer<QObject> life(&m_life);
                        s.notify(WorkspaceFolder::refusedText(refusedName),
                            WorkspaceFolder::chooseAgainTitle(), ProjectSession::noticeSeconds,
                            [this, life, again, agent] {
                                if (life && again && !again->isDiscarded())
                                    chooseWorkspace(*again, agent);
                            });
                    }
                    // A refused folder and a folder that doesn't exist both end with no folder.
                    // Only the refused one shows a notice.
                    chosen(std::nullopt);
                });
        });
}

void BuildRequests::setWorkspace(ProjectSession& session, const QString& folder)
{
    // An unchanged folder writes nothing. A change is stored without an undo step.
    if (session.project().workspace == folder)
        return;
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) { deck.workspace = folder; });
}

TaskHandle BuildRequests::lookAt(ProjectSession& session, const QString& folder,
    std::function<void(ProjectSession&, const QString& path, bool usable, const QString& refusedName)> seen)
{
    QPointer<ProjectSession> held(&session);
    return m_runner.runFor(
        &m_life,
        [folder] {
            // This runs on the task runner. The refused name is worked out only for a folder that
            // is too broad, so it stays empty otherwise.
            const WorkspaceFolder::Look look = WorkspaceFolder::look(folder);
            const QString refusedName
                = look.tooBroad ? WorkspaceFolder::refusedName(look.path, QDir::homePath()) : QString();
            return std::make_pair(look, refusedName);
        },
        [held, seen = std::move(seen)](const std::pair<WorkspaceFolder::Look, QString>& found) {
            const WorkspaceFolder::Look& look = found.first;
            // A usable folder must exist and not be too broad. When the session has gone or was
            // discarded, seen is not called at all.
            if (held && !held->isDiscarded())
                seen(*held, look.path, look.exists && !look.tooBroad, found.second);
        });
}

void BuildRequests::answerBuildConsent(std::optional<BuildAccess> access)
{
    if (!m_questions.consent())
        return;
    // The question is copied and cleared before either callback runs, so a callback that asks
    // again can store a new question.
    const BuildConsentRequest question = *m_questions.consent();
    m_questions.setConsent(std::nullopt);
    // Cancel, or an access not offered for this agent, stores nothing and ends the waiting
    // request.
    if (!access || !buildAccessOptions(question.agent).contains(*access)) {
        if (question.dropped)
            question.dropped();
        return;
    }
    // Stored before proceed, so the restarted chain finds consented true at passFolder.
    m_prefs.setBuildAccess(*access);
    m_prefs.setBuildConsented(true);
    if (question.proceed)
        question.proceed();
}

void BuildRequests::answerPathChoice(std::optional<BuildPathChoice::Answer> answer, bool remember)
{
    if (!m_questions.pathChoice())
        return;
    const BuildPathChoice question = *m_questions.pathChoice();
    // The session is copied before m_pathSession is cleared, so a remembered answer can still
    // reach its deck.
    const QPointer<ProjectSession> session = m_pathSession;
    m_questions.setPathChoice(std::nullopt);
    m_pathSession.clear();
    if (!answer) {
        if (question.dropped)
            question.dropped();
        return;
    }
    // A remembered answer is stored only when the session is still open and shows the same project
    // the question came from. It is stored without undo, as the word later read by passPath.
    if (remember && session && !session->isDiscarded() && session->project().id == question.projectID)
        BuildSideKey::writes(*session).changeDeckWithoutUndo(
            [&](Project& deck) { deck.buildPaths = BuildPathChoice::word(*answer); });
    if (question.proceed)
        question.proceed(*answer);
}

void BuildRequests::place(BuildRequestJob& job)
{
    ProjectSession& session = *job.session();
    const Request& request = job.request();
    const Project& deck = session.project();
    // The card is made and measured here on the GUI thread; only its branch and place are worked
    // out on the worker.
    Card card = makeCard(session, request, job.chosen());
    const Card& parent = deck.cards.value(request.from);
    std::optional<double> fromY;
    // For a door, the card is placed from the door's anchor. For example, a parent at y 200 with
    // the door's anchor at 48 gives fromY 248. With no anchor found, fromY stays empty.
    if (request.via)
        if (const std::optional<double> anchor
            = session.anchors().door(parent, *request.via, session.host().themeWord()))
            fromY = parent.y + *anchor;
    // The rectangles of slots still pending are reserved, so the new place avoids them.
    const QList<PendingSlot> pending = session.dealing().pending();
    QList<QRectF> reserved;
    for (const PendingSlot& slot : pending)
        reserved.append(slot.rect);
    // The card's place is asked for the parent's branch, and for branch 1 under the
    // starting card.
    const bool underRoot = parent.origin == CardOrigin::Root;
    const qint64 placeBranch = underRoot ? 1 : parent.branch;

    // The card's branch, the canvas context and the place are worked out from the deck as
    // it is now.
    const QSizeF size(card.width, card.height);
    auto work = [deck = deck, request, folder = job.chosen().folder, card = std::move(card), size, pending,
                    reserved, fromY, underRoot, placeBranch]() mutable {
        // The real branch under the starting card is worked out from the snapshot, with pending
        // slots counted.
        if (underRoot)
            card.branch = branchUnderRoot(deck, request.from, pending);
        Prepared prepared;
        prepared.brief = BuildPrompt::brief(
            deck, request.from, request.instruction, request.extra, request.variant, folder, request.via);
        ContextRequest context;
        context.operation = ContextOperation::Build;
        context.cardID = request.from;
        context.instruction = request.instruction;
        context.budget = receiptBudget;
        context.folder = folder;
        context.lane = request.variant;
        context.doorID = request.via;
        prepared.receipt = ContextCompiler::compile(deck, context).receipt;
        // The place is looked up from the snapshot's parent card, with the size measured earlier.
        prepared.at = CardLayout::placeChild(
            deck.cards.value(request.from), size, placeBranch, deck, reserved, fromY);
        return std::make_pair(std::move(card), std::move(prepared));
    };
    // A killed job cancels this step: its card is never placed.
    job.enter(key(), BuildRequestJob::Step::Placing);
    const QPointer<BuildRequestJob> held(&job);
    job.hold(
        key(), m_runner.runFor(&job, std::move(work), [this, held](std::pair<Card, Prepared> made) mutable {
            // The worker's result comes back on the GUI thread; a job whose session went away is
            // dropped.
            if (held && held->session())
                create(*held, std::move(made.first), made.second);
            else if (held)
                drop(*held);
        }));
}

BuildRun BuildRequests::queuedRun(const Preferences& prefs, AgentKind agent, const QString& folder,
    const QString& instruction, const QDateTime& now, const std::optional<QString>& resume)
{
    // The model is looked up by the agent's word. An empty entry gives no model, so the run has no
    // model set.
    const QString model = prefs.buildModels().value(agentKindWord(agent));
    return BuildRun::make(agent, folder, instruction, BuildRun::Status::Queued, now, resume,
        model.isEmpty() ? std::nullopt : std::optional(model), prefs.buildAccess());
}

void BuildRequests::measure(HeightMeasurer& measurer, Card& card)
{
    const CardHeights heights = measurer.measure(card, false);
    card.height = heights.height;
    card.themeHeights = heights.themeHeights;
    // Records which metrics the heights were measured with.
    card.metrics = Card::currentMetrics;
}

Card BuildRequests::makeCard(ProjectSession& session, const Request& request, const Chosen& chosen) const
{
    const QDateTime now = session.clock().now();
    BuildRun run = queuedRun(m_prefs, chosen.agent, chosen.folder, request.instruction, now, request.resume);
    // Empty extra material isn't attached to the run.
    if (request.extra && !request.extra->isEmpty())
        run.attached = request.extra;
    run.variant = request.variant;
    run.goal = request.goal;
    // The label is clipped to 14 for the card's title.
    Card card = BuildCard::make(session.project().cards.value(request.from), Text::clip(request.label, 14),
        request.via, std::move(run), now);
    measure(*session.host().heightMeasurer(), card);
    return card;
}

void BuildRequests::create(BuildRequestJob& job, Card card, const Prepared& prepared)
{
    ProjectSession& session = *job.session();
    const Request& request = job.request();
    // The card it hangs under may have gone meanwhile; then nothing is made.
    if (!session.project().cards.contains(request.from)) {
        drop(job);
        return;
    }
    const AgentKind agent = job.chosen().agent;
    card.x = prepared.at.x();
    card.y = prepared.at.y();
    card.build->brief = prepared.brief;
    card.build->contextReceipt = prepared.receipt;
    // Not the person's edit: no undo step for a build card.
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) {
        // The deck's agent is set only by its first build card. The serial is allocated inside the
        // same change as the insert.
        if (!deck.buildAgent)
            deck.buildAgent = agent;
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
        // The goal is marked running and the card is added to its runs only when the deck's goal
        // is the request's goal, matched by id. The card is added at most once.
        if (request.goal && deck.goal && deck.goal->id == request.goal->id) {
            deck.goal->status = HarnessGoal::Status::Running;
            if (!deck.goal->runCardIDs.contains(card.id))
                deck.goal->runCardIDs.append(card.id);
        }
        if (request.via)
            deck.cards.update(request.from, [&](Card& parent) {
                for (Door& door : parent.doors)
                    if (door.id == *request.via)
                        door.targetID = card.id;
            });
    });
    // Marks the card as arriving from the parent's centre.
    session.markArrived(card.id, session.project().cards.value(request.from).center());
    const Project& deck = session.project();
    BuildManager::Job run = BuildCard::job(
        card.id, deck.id, deck.name, card.title, job.chosen().binary, *card.build, m_prefs.buildBudget());
    // For a resumed session, fresh keeps the full message the job would have sent, message becomes
    // the bare instruction, and resume carries the session.
    if (request.resume) {
        run.fresh = run.message;
        run.message = request.instruction;
        run.resume = request.resume;
    }
    m_manager.enqueue(std::move(run));
    session.navigator().selectOnly(card.id);
    // The person who started the build watches for its card: it lands in view, wherever
    // the free place beside its parent turned out to be.
    session.navigator().showDealt({ card.frame() });
    // The job ends as None with the new card's id.
    job.finish(key(), BuildRequestJob::Error::None, QString(), card.id);
}

} // namespace qh

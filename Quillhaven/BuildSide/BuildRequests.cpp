#include "BuildSide/BuildRequests.h"

#include "App/AppPrompts.h"
#include "App/Preferences.h"
#include "BuildMode/BuildPrompt.h"
#include "BuildSide/BuildAgentChoice.h"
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

QString BuildRequests::folderPanelMessage(const QString& agentName)
{
    return QStringLiteral("Choose the folder ") + agentName
        + QStringLiteral(" will work in. A new, empty folder is fine.");
}

QString BuildRequests::folderPanelButton()
{
    return QStringLiteral("Build Here");
}

void BuildRequests::buildThis(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card || card->asks)
        return;
    if (card->build) {
        session.navigator().reveal(cardID, true);
        return;
    }
    Request request;
    request.from = cardID;
    if (card->origin == CardOrigin::Root) {
        request.instruction = card->title;
        request.label = Text::clip(card->title, 12);
    } else {
        request.instruction = QStringLiteral("Build this: ") + card->title;
        if (!card->body.isEmpty())
            request.instruction += QStringLiteral("\n\n") + card->body;
        request.label = QStringLiteral("Build: ") + card->title;
    }
    startBuild(session, std::move(request));
}

void BuildRequests::buildNext(ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card)
        return;
    const auto door = std::find_if(
        card->doors.cbegin(), card->doors.cend(), [&](const Door& each) { return each.id == doorID; });
    if (door == card->doors.cend())
        return;
    Request request;
    request.instruction = door->label;
    request.label = door->label;
    request.from = cardID;
    request.via = doorID;
    startBuild(session, std::move(request));
}

void BuildRequests::submitBuildRoot(ProjectSession& session, const QString& text, int ways)
{
    const QString thought = text.trimmed();
    if (thought.isEmpty() || session.project().root())
        return;
    QPointer<ProjectSession> held(&session);
    BuildAgentChoice::find(m_prefs, session.project().buildAgent, std::nullopt, &m_life,
        [this, held, thought, ways](const std::optional<std::pair<AgentKind, QString>>& found, bool) {
            if (!held || held->isDiscarded())
                return;
            if (!found) {
                needsBuilder(*held);
                return;
            }
            ensureWorkspace(
                *held, found->first, [this, held, thought, ways](const std::optional<QString>& folder) {
                    if (!folder || !held || held->isDiscarded() || held->project().root())
                        return;
                    ProjectSession& s = *held;
                    Card root;
                    root.id = QUuid::createUuid();
                    root.kind = CardKind::Idea;
                    root.origin = CardOrigin::Root;
                    root.title = thought;
                    root.branch = -1;
                    root.width = 380;
                    root.height = 220;
                    root.createdAt = s.clock().now();
                    const CardHeights heights = s.host().heightMeasurer()->measure(root, true);
                    root.height = heights.height;
                    root.themeHeights = heights.themeHeights;
                    root.metrics = Card::currentMetrics;
                    root.x = -root.width / 2;
                    root.y = -root.height / 2;
                    BuildSideKey::writes(s).changeDeck(QStringLiteral("Start Building"), [&](Project& deck) {
                        root.serial = deck.allocateSerial();
                        deck.cards.insert(root.id, root);
                        if (ProjectSession::isUntitled(deck.name))
                            deck.name = ProjectSession::provisionalName(thought);
                    });
                    if (ways >= 2 && m_tryWays) {
                        m_tryWays(s, thought, root.id, ways);
                        return;
                    }
                    Request request;
                    request.instruction = thought;
                    request.label = Text::clip(thought, 12);
                    request.from = root.id;
                    startBuild(s, std::move(request));
                });
        });
}

void BuildRequests::startBuild(ProjectSession& session, Request request)
{
    const Card* from = session.project().cards.find(request.from);
    if (!from)
        return;
    // A request on a card of a way not yet decided stays in that way's folder and lane.
    if (!request.folder && from->build && from->build->variant && !from->build->variant->kept) {
        request.folder = from->build->folder;
        request.variant = from->build->variant;
        request.extra = from->build->variant->briefLine()
            + (request.extra ? QStringLiteral("\n") + *request.extra : QString());
    }
    QPointer<ProjectSession> held(&session);
    BuildAgentChoice::find(m_prefs, session.project().buildAgent, request.agent, &m_life,
        [this, held, request](
            const std::optional<std::pair<AgentKind, QString>>& found, bool passedOver) mutable {
            if (!held || held->isDiscarded())
                return;
            if (!found) {
                needsBuilder(*held);
                return;
            }
            // Another agent can't continue the asked one's conversation.
            if (passedOver)
                request.resume.reset();
            passGates(*held, std::move(request), found->first, found->second);
        });
}

void BuildRequests::needsBuilder(ProjectSession& session) const
{
    const std::function<void()> open = m_openBuildSettings;
    session.notify(needsAgentText(), setUpTitle(), ProjectSession::noticeSeconds, [open] {
        if (open)
            open();
    });
}

void BuildRequests::passGates(
    ProjectSession& session, Request request, AgentKind agent, const QString& binary)
{
    if (!session.project().cards.contains(request.from))
        return;
    if (request.goal && request.goal->limits.costUSD() && agent != AgentKind::ClaudeCode) {
        session.notify(dollarLimitText());
        return;
    }
    if (request.folder) {
        const QString folder = *request.folder;
        passFolder(session, std::move(request), agent, binary, folder, false);
        return;
    }
    QPointer<ProjectSession> held(&session);
    ensureWorkspace(session, agent,
        [this, held, request = std::move(request), agent, binary](
            const std::optional<QString>& folder) mutable {
            if (folder && held && !held->isDiscarded())
                passFolder(*held, std::move(request), agent, binary, *folder, true);
        });
}

void BuildRequests::passFolder(ProjectSession& session, Request request, AgentKind agent,
    const QString& binary, const QString& folder, bool fromWorkspace)
{
    const Project& deck = session.project();
    if (!deck.cards.contains(request.from))
        return;
    QPointer<ProjectSession> held(&session);
    QPointer<QObject> life(&m_life);
    if (!consented(agent)) {
        // Asked again with the folder as it was before the deck's was looked up.
        askConsent(session, agent, folder, [this, life, held, request] {
            if (life && held && !held->isDiscarded())
                startBuild(*held, request);
        });
        return;
    }
    if (!fromWorkspace || request.variant || request.resume) {
        place(session, folder, agent, binary, std::move(request));
        return;
    }
    // Which path last built in the folder takes a walk over the whole deck: it is worked
    // out on the task runner, from the deck as it is now.
    const QUuid from = request.from;
    m_runner.runFor(
        &m_life, [deck = deck, from] { return BuildPaths::splits(deck, from); },
        [this, held, request = std::move(request), agent, binary, folder](std::optional<Card> other) mutable {
            if (held && !held->isDiscarded())
                passPath(*held, std::move(request), agent, binary, folder, other);
        });
}

void BuildRequests::passPath(ProjectSession& session, Request request, AgentKind agent, const QString& binary,
    const QString& folder, const std::optional<Card>& other)
{
    const Project& deck = session.project();
    if (!deck.cards.contains(request.from))
        return;
    // The folder last worked for another path: this one builds on top of that, or in its
    // own copy, as the person answers, or as the deck remembers.
    if (other) {
        std::optional<BuildPathChoice::Answer> answer = request.fork;
        if (!answer && deck.buildPaths)
            answer = BuildPathChoice::fromWord(*deck.buildPaths);
        if (!answer) {
            QPointer<ProjectSession> held(&session);
            QPointer<QObject> life(&m_life);
            BuildPathChoice question;
            question.projectID = deck.id;
            question.otherRun = other->title;
            question.otherRunning = other->build && other->build->isActive();
            question.folder = folder;
            question.proceed = [this, life, held, request](BuildPathChoice::Answer chosen) {
                if (!life || !held || held->isDiscarded())
                    return;
                Request again = request;
                again.resume.reset();
                again.folder.reset();
                again.variant.reset();
                again.fork = chosen;
                startBuild(*held, std::move(again));
            };
            m_pathSession = &session;
            m_questions.setPathChoice(std::move(question));
            return;
        }
        if (*answer == BuildPathChoice::Answer::Copy) {
            if (m_ownCopy)
                m_ownCopy(session, request, folder);
            else
                session.notify(noOwnCopyText());
            return;
        }
    }
    place(session, folder, agent, binary, std::move(request));
}

bool BuildRequests::consented(AgentKind agent) const
{
    return m_prefs.buildConsented() && buildAccessOptions(agent).contains(m_prefs.buildAccess());
}

void BuildRequests::askConsent(
    ProjectSession& session, AgentKind agent, const QString& folder, std::function<void()> proceed)
{
    BuildConsentRequest question;
    question.projectID = session.project().id;
    question.agent = agent;
    question.folder = folder;
    question.proceed = std::move(proceed);
    m_questions.setConsent(std::move(question));
}

void BuildRequests::ensureWorkspace(
    ProjectSession& session, AgentKind agent, std::function<void(std::optional<QString>)> found)
{
    const std::optional<QString> stored = session.project().workspace;
    if (!stored || stored->isEmpty()) {
        chooseWorkspace(session, agent, std::move(found));
        return;
    }
    lookAt(session, *stored,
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
    if (!chosen)
        chosen = [](const std::optional<QString>&) {};
    if (!agent)
        agent = session.project().buildAgent ? session.project().buildAgent : m_prefs.buildAgentChoice();
    const QString name = agent ? agentDisplayName(*agent) : QStringLiteral("the agent");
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
                    chosen(std::nullopt);
                });
        });
}

void BuildRequests::setWorkspace(ProjectSession& session, const QString& folder)
{
    if (session.project().workspace == folder)
        return;
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) { deck.workspace = folder; });
}

void BuildRequests::lookAt(ProjectSession& session, const QString& folder,
    std::function<void(ProjectSession&, const QString& path, bool usable, const QString& refusedName)> seen)
{
    QPointer<ProjectSession> held(&session);
    m_runner.runFor(
        &m_life,
        [folder] {
            const WorkspaceFolder::Look look = WorkspaceFolder::look(folder);
            const QString refusedName
                = look.tooBroad ? WorkspaceFolder::refusedName(look.path, QDir::homePath()) : QString();
            return std::make_pair(look, refusedName);
        },
        [held, seen = std::move(seen)](const std::pair<WorkspaceFolder::Look, QString>& found) {
            const WorkspaceFolder::Look& look = found.first;
            if (held && !held->isDiscarded())
                seen(*held, look.path, look.exists && !look.tooBroad, found.second);
        });
}

void BuildRequests::answerBuildConsent(std::optional<BuildAccess> access)
{
    if (!m_questions.consent())
        return;
    const BuildConsentRequest question = *m_questions.consent();
    m_questions.setConsent(std::nullopt);
    if (!access || !buildAccessOptions(question.agent).contains(*access))
        return;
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
    const QPointer<ProjectSession> session = m_pathSession;
    m_questions.setPathChoice(std::nullopt);
    m_pathSession.clear();
    if (!answer)
        return;
    if (remember && session && !session->isDiscarded() && session->project().id == question.projectID)
        BuildSideKey::writes(*session).changeDeckWithoutUndo(
            [&](Project& deck) { deck.buildPaths = BuildPathChoice::word(*answer); });
    if (question.proceed)
        question.proceed(*answer);
}

void BuildRequests::place(
    ProjectSession& session, const QString& folder, AgentKind agent, const QString& binary, Request request)
{
    Passed passed { std::move(request), agent, binary, folder };
    const Project& deck = session.project();
    Card card = makeCard(session, passed);
    const Card& parent = deck.cards.value(passed.request.from);
    std::optional<double> fromY;
    if (passed.request.via)
        if (const std::optional<double> anchor
            = session.anchors().door(parent, *passed.request.via, session.host().themeWord()))
            fromY = parent.y + *anchor;
    const QList<PendingSlot> pending = session.dealing().pending();
    QList<QRectF> reserved;
    for (const PendingSlot& slot : pending)
        reserved.append(slot.rect);
    // The card's place is asked for the parent's branch, and for branch 1 under the
    // starting card.
    const bool underRoot = parent.origin == CardOrigin::Root;
    card.branch = parent.branch;
    const qint64 placeBranch = underRoot ? 1 : parent.branch;

    // The card's branch, the canvas context and the place are worked out from the deck as
    // it is now.
    QPointer<ProjectSession> held(&session);
    const QSizeF size(card.width, card.height);
    auto work = [deck = deck, request = passed.request, folder, card = std::move(card), size, pending,
                    reserved, fromY, underRoot, placeBranch]() mutable {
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
        prepared.at = CardLayout::placeChild(
            deck.cards.value(request.from), size, placeBranch, deck, reserved, fromY);
        return std::make_pair(std::move(card), std::move(prepared));
    };
    m_runner.runFor(&m_life, std::move(work),
        [this, held, passed = std::move(passed)](std::pair<Card, Prepared> made) mutable {
            if (held && !held->isDiscarded())
                create(*held, passed, std::move(made.first), made.second);
        });
}

Card BuildRequests::makeCard(ProjectSession& session, const Passed& passed) const
{
    const Request& request = passed.request;
    const Card& parent = session.project().cards.value(request.from);
    const QDateTime now = session.clock().now();
    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Idea;
    card.origin = CardOrigin::Build;
    card.title = Text::clip(request.label, 14);
    card.parentID = request.from;
    card.viaDoorID = request.via;
    card.depth = parent.depth + 1;
    card.width = cardWidth;
    card.height = cardHeight;
    card.createdAt = now;
    const QString model = m_prefs.buildModels().value(agentKindWord(passed.agent));
    BuildRun run = BuildRun::make(passed.agent, passed.folder, request.instruction, BuildRun::Status::Queued,
        now, request.resume, model.isEmpty() ? std::nullopt : std::optional(model), m_prefs.buildAccess());
    if (request.extra && !request.extra->isEmpty())
        run.attached = request.extra;
    run.variant = request.variant;
    run.goal = request.goal;
    card.build = std::move(run);
    const CardHeights heights = session.host().heightMeasurer()->measure(card, false);
    card.height = heights.height;
    card.themeHeights = heights.themeHeights;
    card.metrics = Card::currentMetrics;
    return card;
}

void BuildRequests::create(ProjectSession& session, const Passed& passed, Card card, const Prepared& prepared)
{
    const Request& request = passed.request;
    // The card it hangs under may have gone meanwhile; then nothing is made.
    if (!session.project().cards.contains(request.from))
        return;
    card.x = prepared.at.x();
    card.y = prepared.at.y();
    card.build->brief = prepared.brief;
    card.build->contextReceipt = prepared.receipt;
    // Not the person's edit: no undo step for a build card.
    BuildSideKey::writes(session).changeDeckWithoutUndo([&](Project& deck) {
        if (!deck.buildAgent)
            deck.buildAgent = passed.agent;
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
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
    session.markArrived(card.id, session.project().cards.value(request.from).center());
    m_manager.enqueue(makeJob(session.project(), passed, card));
    session.navigator().selectOnly(card.id);
    // The person who started the build watches for its card: it lands in view, wherever
    // the free place beside its parent turned out to be.
    session.navigator().showDealt({ card.frame() });
}

BuildManager::Job BuildRequests::makeJob(const Project& deck, const Passed& passed, const Card& card) const
{
    const Request& request = passed.request;
    const BuildRun& run = *card.build;
    QString tail = run.brief.value_or(QString());
    if (request.goal)
        tail += QStringLiteral("\n\n") + request.goal->instruction();
    const QString text = BuildPrompt::message(request.instruction, tail);
    BuildManager::Job job;
    job.cardID = card.id;
    job.projectID = deck.id;
    job.deckName = deck.name;
    job.label = card.title;
    job.folder = passed.folder;
    job.agent = passed.agent;
    job.binary = passed.binary;
    job.instruction = request.instruction;
    job.message = request.resume ? request.instruction : text;
    job.resume = request.resume;
    if (request.resume)
        job.fresh = text;
    job.model = run.model;
    job.access = run.access;
    if (request.goal && request.goal->limits.costUSD())
        job.budget = request.goal->limits.costUSD();
    else if (m_prefs.buildBudget() > 0)
        job.budget = m_prefs.buildBudget();
    job.templateRun = run;
    return job;
}

} // namespace qh

/*
 * Turns a request to build into a new build card and a queued job, across several asynchronous
 * steps. startBuild picks the lane's folder, and findAgent looks up an installed agent through the
 * preferences. passGates refuses with a sentence to the session when a limit, folder, consent or
 * path rule fails. The brief, the context receipt and the card's place are then worked out on the
 * task runner, and create adds the card without undo and enqueues the job. Between steps the
 * session is held by QPointer and m_life guards this object, so a discarded session or a destroyed
 * BuildRequests quietly drops the request.
 */
#include "Build/BuildRequests.h"

#include "App/Preferences.h"
#include "BuildMode/BuildPrompt.h"
#include "Context/ContextCompiler.h"
#include "Layout/CardLayout.h"
#include "Model/BuildAccess.h"
#include "Model/BuildPaths.h"
#include "Model/CardGeometry.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"
#include "Support/TaskRunner.h"
#include "Support/Text.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qh {

BuildRequests::BuildRequests(Preferences& prefs, BuildManager& manager, TaskRunner& runner)
    : m_prefs(prefs)
    , m_manager(manager)
    , m_runner(runner)
{
}

QString BuildRequests::needsAgentText()
{
    return QStringLiteral("To build, Quillhaven needs Claude Code or Codex on this computer.");
}

QString BuildRequests::dollarLimitText()
{
    return QStringLiteral("A dollar limit needs Claude Code. Codex goals can use time and step limits.");
}

QString BuildRequests::needsFolderText()
{
    return QStringLiteral("To build, choose a folder for this deck's builds first.");
}

QString BuildRequests::needsConsentText()
{
    return QStringLiteral("To build, first agree to what coding agents may do in your folder.");
}

QString BuildRequests::otherPathText()
{
    return QStringLiteral("Another path of this deck last built in this folder, so this one didn't start.");
}

void BuildRequests::buildThis(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    // A card with asks set is ignored; a card that already has a build is only revealed, so a
    // second click does not start a second run.
    if (!card || card->asks)
        return;
    if (card->build) {
        session.navigator().reveal(cardID, true);
        return;
    }
    Request request;
    request.from = cardID;
    // The starting card's title is itself the instruction. Other cards get a prefix and their
    // body: title "Login" with body "Use email" gives "Build this: Login\n\nUse email" and the
    // label "Build: Login".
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

void BuildRequests::startBuild(ProjectSession& session, Request request)
{
    const Card* from = session.project().cards.find(request.from);
    if (!from)
        return;
    // A request on a card of a way not yet decided stays in that way's folder and lane.
    if (!request.folder && from->build && from->build->variant && !from->build->variant->kept) {
        request.folder = from->build->folder;
        request.variant = from->build->variant;
        // The lane's brief line goes before any extra text the request already carried, joined by
        // a newline.
        request.extra = from->build->variant->briefLine()
            + (request.extra ? QStringLiteral("\n") + *request.extra : QString());
    }
    // The session may close while the agent is looked up, so it is held weakly and checked in the
    // answer.
    QPointer<ProjectSession> held(&session);
    findAgent(session, request,
        [this, held, request](
            const std::optional<std::pair<AgentKind, QString>>& found, bool dropResume) mutable {
            // request is a mutable copy, so dropping the resume below changes only this copy.
            if (!held || held->isDiscarded())
                return;
            if (!found) {
                held->notify(needsAgentText());
                return;
            }
            // The asked-for agent was missing and a fallback agent is used, so a resume meant for
            // the other agent is not carried over.
            if (dropResume)
                request.resume.reset();
            passGates(*held, std::move(request), found->first, found->second);
        });
}

void BuildRequests::findAgent(ProjectSession& session, const Request& request,
    std::function<void(const std::optional<std::pair<AgentKind, QString>>&, bool dropResume)> found)
{
    // The deck's agent, else the person's, with its program; used when no agent is asked
    // for, or the one asked for isn't installed.
    const auto fallBack = [this, deckAgent = session.project().buildAgent, found](bool dropResume) {
        const auto answer = [found, dropResume](const std::optional<std::pair<AgentKind, QString>>& agent) {
            found(agent, dropResume);
        };
        // With no deck agent, the person's preferred agent comes back with its path in one lookup;
        // with a deck agent, only its path is looked up, and a missing path means no agent at all.
        if (!deckAgent) {
            m_prefs.lookUpBuildAgent(&m_life, answer);
            return;
        }
        m_prefs.lookUpBuildPath(
            *deckAgent, &m_life, [agent = *deckAgent, answer](const std::optional<QString>& path) {
                answer(path ? std::optional(std::pair(agent, *path)) : std::nullopt);
            });
    };
    if (!request.agent) {
        fallBack(false);
        return;
    }
    // Asking for an agent that isn't installed goes to fallBack(true), so the eventual answer
    // tells startBuild to drop the resume.
    m_prefs.lookUpBuildPath(*request.agent, &m_life,
        [agent = *request.agent, found, fallBack](const std::optional<QString>& path) {
            if (path)
                found(std::pair(agent, *path), false);
            else
                fallBack(true);
        });
}

void BuildRequests::passGates(
    ProjectSession& session, Request request, AgentKind agent, const QString& binary)
{
    const Project& deck = session.project();
    // Checked again because the card may have been deleted while the agent was looked up.
    if (!deck.cards.contains(request.from))
        return;
    // A goal with a dollar limit is refused for any agent but Claude Code.
    if (request.goal && request.goal->limits.costUSD() && agent != AgentKind::ClaudeCode) {
        session.notify(dollarLimitText());
        return;
    }
    // True when the folder comes from the deck's workspace rather than from the request, such as a
    // lane's folder.
    const bool fromWorkspace = !request.folder;
    const std::optional<QString> folder = request.folder ? request.folder : deck.workspace;
    // An empty folder string counts as no folder.
    if (!folder || folder->isEmpty()) {
        session.notify(needsFolderText());
        return;
    }
    // Consent must be given, and the chosen access level must be one this agent offers.
    if (!m_prefs.buildConsented() || !buildAccessOptions(agent).contains(m_prefs.buildAccess())) {
        session.notify(needsConsentText());
        return;
    }
    // The folder holds another path's changes: building on top of them is the person's
    // choice, remembered on the deck.
    if (fromWorkspace && !request.variant && !request.resume && BuildPaths::splits(deck, request.from)
        && deck.buildPaths != QStringLiteral("same")) {
        session.notify(otherPathText());
        return;
    }

    // From here the request lives in passed; the card is made now so its size is known when it is
    // placed.
    Passed passed { std::move(request), agent, binary, *folder };
    Card card = makeCard(session, passed);
    const Card& parent = deck.cards.value(passed.request.from);
    std::optional<double> fromY;
    // A request made through a door starts placement at that door's anchor height on the parent;
    // an unknown door leaves fromY unset.
    if (passed.request.via)
        if (const auto anchor = session.anchors().doors().constFind(*passed.request.via);
            anchor != session.anchors().doors().cend())
            fromY = parent.y + *anchor;
    // Slots still being dealt are reserved, so the new card doesn't land where a pending card will
    // appear.
    QList<QRectF> reserved;
    for (const PendingSlot& slot : session.dealing().pending())
        reserved.append(slot.rect);
    // The card takes its branch now; its place is asked for the parent's branch, and for
    // branch 1 under the starting card.
    const bool underRoot = parent.origin == CardOrigin::Root;
    card.branch = parent.branch;
    if (underRoot) {
        // Under the starting card, the first child takes branch 1. If a pending slot or an
        // existing child already holds branch 1, the card gets a new root branch from the edits
        // instead. Elsewhere the card stays on its parent's branch.
        bool taken = std::any_of(session.dealing().pending().cbegin(), session.dealing().pending().cend(),
            [&](const PendingSlot& slot) { return slot.parentID == parent.id && slot.branch == 1; });
        for (const Card& other : deck.cards)
            taken = taken || (other.parentID == parent.id && other.branch == 1);
        card.branch = taken ? session.edits().nextRootBranch() : 1;
    }
    // A child of the starting card is always placed as branch 1, even when it took a new branch
    // above.
    const qint64 placeBranch = underRoot ? 1 : parent.branch;

    // The canvas context and the place are worked out from the deck as it is now.
    QPointer<ProjectSession> held(&session);
    QPointer<QObject> life(&m_life);
    const QSizeF size(card.width, card.height);
    // deck = deck copies the Project into the job, so the worker never reads the session's live
    // deck off the GUI thread.
    m_runner.run([this, life, held, deck = deck, passed = std::move(passed), card = std::move(card), size,
                     reserved, fromY, placeBranch]() mutable {
        const Request& request = passed.request;
        Prepared prepared;
        prepared.brief = BuildPrompt::brief(deck, request.from, request.instruction, request.extra,
            request.variant, passed.folder, request.via);
        ContextRequest context;
        context.operation = ContextOperation::Build;
        context.cardID = request.from;
        context.instruction = request.instruction;
        context.budget = receiptBudget;
        context.folder = passed.folder;
        context.lane = request.variant;
        context.doorID = request.via;
        // Only the compiled context's receipt is kept, for the card's run; receiptBudget bounds
        // that compile.
        prepared.receipt = ContextCompiler::compile(deck, context).receipt;
        prepared.at = CardLayout::placeChild(
            deck.cards.value(request.from), size, placeBranch, deck, reserved, fromY);
        // The result is queued to the application object's thread, where life and held are checked
        // again before create.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, life, held, passed = std::move(passed), card = std::move(card), prepared]() mutable {
                if (life && held && !held->isDiscarded())
                    create(*held, passed, std::move(card), prepared);
            },
            Qt::QueuedConnection);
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
    // Clipped for the card title whatever buildThis already clipped, since requests can come from
    // other callers.
    card.title = Text::clip(request.label, 14);
    card.parentID = request.from;
    card.viaDoorID = request.via;
    card.depth = parent.depth + 1;
    card.width = cardWidth;
    card.height = cardHeight;
    card.createdAt = now;
    // The model preference is keyed by the agent's stored word; an empty entry becomes nullopt, so
    // the run records no model.
    const QString model = m_prefs.buildModels().value(agentKindWord(passed.agent));
    BuildRun run = BuildRun::make(passed.agent, passed.folder, request.instruction, BuildRun::Status::Queued,
        now, request.resume, model.isEmpty() ? std::nullopt : std::optional(model), m_prefs.buildAccess());
    if (request.extra && !request.extra->isEmpty())
        run.attached = request.extra;
    run.variant = request.variant;
    run.goal = request.goal;
    card.build = std::move(run);
    // Measured after card.build is set, so the measurement sees the card with its run.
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
    // Place, brief and receipt come from the worker's copy of the deck; the live deck may have
    // changed since.
    card.x = prepared.at.x();
    card.y = prepared.at.y();
    card.build->brief = prepared.brief;
    card.build->contextReceipt = prepared.receipt;
    // Not the person's edit: no undo step for a build card.
    session.changeWithoutUndo([&](Project& deck) {
        // The first build fixes the deck's agent; later builds with another agent leave it as it
        // is.
        if (!deck.buildAgent)
            deck.buildAgent = passed.agent;
        // The serial is allocated inside the change, on the live deck, not on the worker's copy.
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
        // Only the deck's current goal with the same id is marked running, and the card id is
        // added to it once.
        if (request.goal && deck.goal && deck.goal->id == request.goal->id) {
            deck.goal->status = HarnessGoal::Status::Running;
            if (!deck.goal->runCardIDs.contains(card.id))
                deck.goal->runCardIDs.append(card.id);
        }
        // The door the request came through now points at the new card.
        if (request.via)
            deck.cards.update(request.from, [&](Card& parent) {
                for (Door& door : parent.doors)
                    if (door.id == *request.via)
                        door.targetID = card.id;
            });
    });
    // Made from the deck after the change, so the job carries the deck's current name.
    m_manager.enqueue(makeJob(session.project(), passed, card));
    session.navigator().selectOnly(card.id);
}

BuildManager::Job BuildRequests::makeJob(const Project& deck, const Passed& passed, const Card& card) const
{
    const Request& request = passed.request;
    const BuildRun& run = *card.build;
    // The brief, plus the goal's instruction after a blank line when there is a goal.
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
    // A resumed run is sent the bare instruction, with the full message kept in fresh beside it; a
    // new run is sent the full message.
    job.message = request.resume ? request.instruction : text;
    job.resume = request.resume;
    if (request.resume)
        job.fresh = text;
    job.model = run.model;
    job.access = run.access;
    // A goal's dollar limit takes precedence over the preference; a preference of zero or less
    // sets no budget.
    if (request.goal && request.goal->limits.costUSD())
        job.budget = request.goal->limits.costUSD();
    else if (m_prefs.buildBudget() > 0)
        job.budget = m_prefs.buildBudget();
    job.templateRun = run;
    return job;
}

} // namespace qh

/*
 * Carries out the thinking panel's operations for a ProjectSession: finding the card the panel
 * works on, changing context scope, revising decisions, judging and reviewing cards whose context
 * changed, bringing cards from other decks, saving and returning to waypoints, comparing
 * alternatives and setting a goal. Deck edits go through the session's change, which copies the
 * deck, applies a lambda and commits the copy under one undo name. Slow work follows one order:
 * beginHarnessStep marks the panel busy and holds a fresh token, then runHarnessStep runs the work
 * off the GUI thread and hands back a continuation. That continuation runs on the session only if
 * the token wasn't cancelled and the session wasn't discarded, and each one shown here clears the
 * busy flag itself. The busy flag also keeps captureWaypoint, continueFromWaypoint and
 * comparePaths from starting while another step is under way.
 */
#include "Session/SessionThinking.h"

#include "BuildMode/Snapshots.h"
#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"
#include "Dealing/Schemas.h"
#include "Layout/CardLayout.h"
#include "Session/BuildCommands.h"
#include "Session/DealtCard.h"
#include "Session/ProjectSession.h"
#include "Store/Exchange.h"
#include "Store/ProjectStore.h"
#include "Support/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qh {

// Holds only a reference, so the session must outlive this object; every operation reads and
// changes the session's members directly.
SessionThinking::SessionThinking(ProjectSession& session)
    : m_session(session)
{
}

// The thinking panel's state and context operations, the review of changed context and
// thinking brought in from other decks.

namespace {

// The door text revisitCard adds and then walks on the card being revisited.
const QString revisitDoorText
    = QStringLiteral("Revisit this answer using my current decisions and corrections. Explain what changes.");
// The single door a card brought in by bringMemory starts with.
const QString memoryDoorText = QStringLiteral("How does this apply to what I'm exploring?");

// Whitespace counts as blank: "  " is blank, " a " is not.
bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// MARK: Panel state

void SessionThinking::showHarness(std::optional<HarnessPanel> page)
{
    // Passing nothing is how the operations below put the panel away once they have finished.
    m_session.m_panels.setShowHarness(page);
}

// Prefers the card open in the panel, then the focused card. The result is a copy, so the deck
// changing afterward does not alter what the caller holds; callers treat an empty result as
// nothing to work on.
std::optional<Card> SessionThinking::harnessCard() const
{
    std::optional<QUuid> id = m_session.m_panels.openCardID();
    if (!id)
        id = m_session.m_view.focusID();
    if (id) {
        if (const Card* card = m_session.project().cards.find(*id))
            return *card;
    }
    // An open card that left the deck falls through to the root, not to the focus.
    return m_session.project().root();
}

// Unlike cancelStep, the token stays held and the busy flag and error are cleared at once. The
// cancelled work's continuation still checks the token when it arrives, so its result never lands.
void SessionThinking::cancelHarnessWork()
{
    if (m_harnessTask)
        m_harnessTask->cancel();
    m_session.m_dealingController.state().setHarnessBusy(false);
    m_session.m_dealingController.state().setHarnessError(std::nullopt);
    m_session.notify(QStringLiteral("Stopped this step. Your cards are still here."));
}

// Cancels and drops the held token without touching the busy flag or the error, and without a
// notice.
void SessionThinking::cancelStep()
{
    if (m_harnessTask)
        m_harnessTask->cancel();
    m_harnessTask.reset();
}

void SessionThinking::clearHarnessError()
{
    m_session.m_dealingController.state().setHarnessError(std::nullopt);
}

// Every slow panel step starts here. The caller passes the token to runHarnessStep, and the step's
// continuation is then responsible for clearing the busy flag.
CancellationToken SessionThinking::beginHarnessStep()
{
    m_session.m_dealingController.state().setHarnessBusy(true);
    m_session.m_dealingController.state().setHarnessError(std::nullopt);
    // A step still held is replaced, not cancelled: its result lands as any other would.
    CancellationToken token;
    m_harnessTask = token;
    return token;
}

// `work` runs off the GUI thread and returns what to do on the session. The wrapper returned to
// the session drops that continuation when the token was cancelled meanwhile, when the session was
// discarded, or when the work returned an empty function.
void SessionThinking::runHarnessStep(const CancellationToken& token,
    std::function<std::function<void(ProjectSession&)>(const CancellationToken&)> work)
{
    m_session.runOffThread([token, work = std::move(work)]() -> std::function<void(ProjectSession&)> {
        std::function<void(ProjectSession&)> then = work(token);
        return [token, then = std::move(then)](ProjectSession& session) {
            // Checked on the GUI thread when the result arrives, so a cancel that happened while
            // the work was running still stops the result from landing.
            if (token.isCancelled() || session.m_discarded || !then)
                return;
            then(session);
        };
    });
}

// Gives the card its parent, the parent's branch, depth one deeper and the standard width, then
// measures it before asking the layout for a spot.
void SessionThinking::placeUnder(Card& card, const Card& parent)
{
    card.parentID = parent.id;
    card.branch = parent.branch;
    card.depth = parent.depth + 1;
    card.width = CardGeometry::width;
    // Measured first: placeChild is given the card's height, so it must already be current.
    m_session.edits().measureEdited(card, false);
    const QPointF at = CardLayout::placeChild(parent, QSizeF(CardGeometry::width, card.height), parent.branch,
        m_session.project(), {}, std::nullopt);
    card.x = at.x();
    card.y = at.y();
}

// MARK: Scope and revision

void SessionThinking::setContextScope(const ContextScope& scope, const QUuid& cardID)
{
    // An unknown card is ignored silently, with no undo step.
    if (!m_session.project().cards.contains(cardID))
        return;
    // Registered even when the scope stays the same: the stamp changes.
    m_session.change(QStringLiteral("Change Context Scope"),
        [&](Project& deck) { deck.cards.update(cardID, [&](Card& card) { card.contextScope = scope; }); });
}

// The old decision's text is not edited. A new decided card that supersedes it is placed under it,
// and the old card loses its decided mark and ground rule, all in one undo step. A missing card or
// a blank title does nothing.
void SessionThinking::reviseDecision(const QUuid& cardID, const QString& title, const QString& body)
{
    const Card* found = m_session.project().cards.find(cardID);
    if (!found || isBlank(title))
        return;
    // A copy, so the steps that follow don't read through the pointer into the deck the change
    // commits over.
    const Card old = *found;
    const QDateTime now = m_session.clock().now();
    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Decision;
    card.origin = CardOrigin::User;
    card.title = title;
    card.body = body;
    card.kept = true;
    card.keptAt = now;
    card.decided = true;
    card.createdAt = now;
    card.contextScope = old.contextScope;
    card.supersedes = old.id;
    placeUnder(card, old);
    m_session.change(QStringLiteral("Revise Decision"), [&](Project& deck) {
        // The serial is taken inside the edit so that it comes from the deck being committed.
        card.serial = deck.allocateSerial();
        deck.cards.update(old.id, [](Card& c) {
            c.decided = false;
            c.groundRule = std::nullopt;
        });
        deck.cards.insert(card.id, card);
    });
    // Revealed only after the commit, once the new card is part of the deck.
    m_session.navigator().reveal(card.id, true);
}

// MARK: Review of changed context

QList<QUuid> SessionThinking::cardsNeedingReview() const
{
    // Only cards with a receipt are judged; one check indexes the deck once for every
    // receipt.
    QList<const Card*> judged;
    // Cards without a receipt never enter the list, so a deck with no receipts builds no check at
    // all.
    for (const Card& card : m_session.project().cards) {
        if (StalenessCheck::receiptOf(card))
            judged.append(&card);
    }
    QList<QUuid> list;
    if (judged.isEmpty())
        return list;
    // Ordered by serial, with ties broken by id text, so the list is stable: serials 3, 1, 1 come
    // out as the two 1s (by id) and then 3.
    std::sort(judged.begin(), judged.end(), [](const Card* a, const Card* b) {
        return a->serial != b->serial ? a->serial < b->serial : a->id.toString() < b->id.toString();
    });
    StalenessCheck check(m_session.project());
    for (const Card* card : std::as_const(judged)) {
        // A non-empty result from the check means something the receipt relied on changed, so the
        // card needs review.
        if (!check.of(*StalenessCheck::receiptOf(*card)).isEmpty())
            list.append(card->id);
    }
    return list;
}

// Closes the panel, adds the revisit door, and walks the one door that appeared because of it,
// using the plain walk without depth or web.
void SessionThinking::revisitCard(const QUuid& cardID)
{
    if (m_session.m_panels.showHarness())
        showHarness(std::nullopt);
    // The door ids before the add, so the new door can be found by difference: with A and B before
    // and A, B, C after, C is walked.
    QSet<QUuid> before;
    if (const Card* card = m_session.project().cards.find(cardID)) {
        for (const Door& door : card->doors)
            before.insert(door.id);
    }
    m_session.edits().addDoor(revisitDoorText, cardID);
    // Only the door just added is walked again, and only where walking it twice starts
    // nothing new: a card waiting on an agent took the text as its answer and gained no
    // door, and a build card already continued its build with it.
    const Card* card = m_session.project().cards.find(cardID);
    // Looked up again because the add changed the deck; a card that is gone, or a build card,
    // stops here.
    if (!card || card->isBuild())
        return;
    for (const Door& door : card->doors) {
        if (!before.contains(door.id)) {
            m_session.choose(door.id, cardID, false, false);
            return;
        }
    }
}

// Compiles a memory context packet for the card with a budget of 8000 and stores its receipt as
// the reviewed one, clearing the stale dependencies; the card's own receipt field is not written.
void SessionThinking::markReviewed(const QUuid& cardID)
{
    if (!m_session.project().cards.contains(cardID))
        return;
    ContextRequest request;
    request.operation = ContextOperation::Memory;
    request.cardID = cardID;
    request.instruction = QStringLiteral("The person reviewed this card against the current context.");
    request.budget = 8000;
    const ContextPacket packet = ContextCompiler::compile(m_session.project(), request);
    m_session.change(QStringLiteral("Review Card"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) {
            card.reviewedReceipt = packet.receipt;
            card.staleDependencies = std::nullopt;
        });
    });
    m_session.notify(
        QStringLiteral("Reviewed against your current context. Its original receipt is preserved."));
}

// MARK: Thinking from other decks

void SessionThinking::bringMemory(const Card& other, const ProjectSummary& from, bool asDecision)
{
    // The new card goes under the panel's card, so its context scope is that card's path.
    const std::optional<Card> parent = harnessCard();
    if (!parent)
        return;
    const QDateTime now = m_session.clock().now();
    // Only the fields set here come from the other card; everything else starts at Card's
    // defaults.
    Card card;
    card.id = QUuid::createUuid();
    card.kind = other.kind;
    card.origin = CardOrigin::User;
    card.title = other.title;
    card.body = other.body;
    card.notes = other.notes;
    // The other deck's name in curly quotes, as shown on the card.
    card.source = QStringLiteral("From “") + from.name + QStringLiteral("”");
    card.doors = { Door { QUuid::createUuid(), memoryDoorText, std::nullopt, true, std::nullopt } };
    card.kept = true;
    card.keptAt = now;
    card.createdAt = now;
    card.decided = asDecision;
    const QList<WebSource> sources = other.allWebSources();
    // An empty list leaves webSources at its default rather than storing an empty list.
    if (!sources.isEmpty())
        card.webSources = sources;
    card.sourceDoc = other.sourceDoc;
    // Points back at the deck and card it came from; reuseEcho reads this to fetch a fresh copy
    // later.
    card.echo = EchoRef { from.id, from.name, other.id, other.title };
    card.contextScope = ContextScope::path(parent->id);
    placeUnder(card, *parent);
    // The undo name follows the flag: "Adopt Memory" for a decision, "Bring Memory" otherwise.
    m_session.change(
        asDecision ? QStringLiteral("Adopt Memory") : QStringLiteral("Bring Memory"), [&](Project& deck) {
            card.serial = deck.allocateSerial();
            deck.cards.insert(card.id, card);
        });
    if (m_session.m_panels.showHarness())
        showHarness(std::nullopt);
    m_session.navigator().reveal(card.id, true);
    m_session.notify(asDecision
            ? QStringLiteral("Brought here as your decision for this path.")
            : QStringLiteral("Brought here as material to consider. Its old rules weren't imported."));
}

// Each call takes a new request number and only the latest one may call `done`. If requests 1 and
// 2 are both in flight, 1 arrives with the counter at 2 and is dropped. Without a store, `done`
// gets nothing at once; a superseded request, or one that lands after the session was discarded,
// never calls `done`.
void SessionThinking::loadOtherDeck(const QUuid& projectID, std::function<void(std::optional<Project>)> done)
{
    const quint64 request = ++m_otherDeckRequest;
    ProjectStore* store = m_session.host().store();
    if (!store) {
        if (done)
            done(std::nullopt);
        return;
    }
    m_session.runOffThread(
        [store, projectID, request, done = std::move(done)]() -> std::function<void(ProjectSession&)> {
            // The load runs off the GUI thread; `loaded` is empty when the store can't give the
            // deck.
            std::optional<Project> loaded = store->load(projectID);
            return [request, done, loaded = std::move(loaded)](ProjectSession& session) {
                // A later choice replaced this one.
                if (request != session.thinking().m_otherDeckRequest || session.m_discarded || !done)
                    return;
                done(loaded);
            };
        });
}

// Requires the card to carry an echo. Only values are captured for the callback, not the card or
// door, since the deck may change before the other deck loads.
void SessionThinking::reuseEcho(const Card& echoCard, const Door& door, bool deep, bool web)
{
    const EchoRef echo = *echoCard.echo;
    const QUuid cardID = echoCard.id;
    const QUuid doorID = door.id;
    loadOtherDeck(echo.projectID, [this, echo, cardID, doorID, deep, web](std::optional<Project> other) {
        const Card* found = other ? other->cards.find(echo.cardID) : nullptr;
        std::optional<ProjectSummary> summary;
        for (const ProjectSummary& row : m_session.host().projectSummaries()) {
            if (row.id == echo.projectID) {
                summary = row;
                break;
            }
        }
        // A fresh copy is brought only when the original card is still in its deck and that deck
        // is listed among the host's summaries; otherwise the door is walked as any other would
        // be.
        if (found && summary) {
            bringMemory(*found, *summary, false);
            return;
        }
        m_session.walkDoor(doorID, cardID, deep, web);
    });
}

// MARK: Waypoints

// Waypoints: the deck's thinking saved at a card with a snapshot of its folder, and opened
// again as a separate deck, the files restored into a copy of the folder on request.

namespace {

// The folder's path with links resolved, so that two ways to one folder compare equal.
QString resolvedFolder(const QString& path)
{
    // canonicalFilePath is empty for a path that doesn't exist, so the cleaned absolute path is
    // the fallback: "/w/./app" compares as "/w/app" either way.
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The folder a waypoint at this card keeps: the card's run folder, else the workspace.
std::optional<QString> waypointFolder(const Card& card, const Project& deck)
{
    // Empty strings count as no folder for both the run folder and the workspace.
    if (card.build && !card.build->folder.isEmpty())
        return card.build->folder;
    if (deck.workspace && !deck.workspace->isEmpty())
        return deck.workspace;
    return std::nullopt;
}

// The deck a waypoint returns to: its thinking under fresh identities, in a new deck
// named after both, whose build paths get their own copy of the folder.
Project returnedDeck(const Project& from, const Waypoint& waypoint, const QDateTime& now)
{
    // The name joins both: deck "Site" and waypoint "Before auth" give "Site · Before auth".
    Project deck
        = Project::create(QUuid::createUuid(), from.name + QStringLiteral(" · ") + waypoint.name, now);
    const WaypointState& state = waypoint.state;
    deck.cards = state.cards;
    deck.links = state.links;
    deck.constraints = state.constraints;
    deck.landings = state.landings;
    deck.goal = state.goal;
    deck.comparisons = state.comparisons;
    // The next serial follows the highest one kept: serials 2, 7 and 4 give 8, and a state with no
    // cards gives 1.
    qint64 highest = 0;
    for (const Card& card : state.cards)
        highest = std::max(highest, card.serial);
    deck.nextSerial = highest + 1;
    deck.dealerID = from.dealerID;
    deck = Exchange::reidentified(deck);
    // Cleared here; continueFromWaypoint sets it to the restored copy, or leaves it empty.
    deck.workspace = std::nullopt;
    deck.buildAgent = from.buildAgent;
    deck.buildPaths = QStringLiteral("copy");
    return deck;
}

// One file cloned copy-on-write where the file system shares blocks, else copied whole.
bool cloneWaypointFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Falls through to a whole copy when the source can't be opened, the target can't be created,
    // or the clone fails.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source >= 0) {
        // O_EXCL makes an existing file at the target fail the open rather than be overwritten.
        const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool cloned = target >= 0 && ::ioctl(target, FICLONE, source) == 0;
        if (target >= 0)
            ::close(target);
        ::close(source);
        // A target created but not cloned is removed, so copy_file can create it anew.
        if (target >= 0 && !cloned)
            std::filesystem::remove(to);
        if (cloned) {
            std::error_code error;
            // The clone was created with mode 0600, so the source's permissions are applied
            // afterward, and failing to apply them counts as failure.
            std::filesystem::permissions(to, std::filesystem::status(from).permissions(), error);
            return !error;
        }
    }
    std::error_code error;
    // With default options copy_file fails when the target already exists.
    return std::filesystem::copy_file(from, to, error) && !error;
}

// A copy of the folder as a folder of the same name inside `into`: links stay links and
// are never followed out of the folder. The saved folder itself is only read. A copy that
// can't be finished is removed.
std::optional<QString> cloneWaypointFolder(const QString& folder, const QString& into)
{
    namespace fs = std::filesystem;
    // The copy takes the folder's last name inside `into`: folder "/w/app/" and into
    // "/v/waypoint-x" give "/v/waypoint-x/app".
    const fs::path source = fs::path(QDir::cleanPath(folder).toStdString());
    const fs::path copy
        = fs::path(QDir(into).filePath(QFileInfo(QDir::cleanPath(folder)).fileName()).toStdString());
    std::error_code error;
    // symlink_status refuses a link to a directory as the source; create_directories returns false
    // when the copy path already exists, so an existing copy is never written into.
    if (!fs::is_directory(fs::symlink_status(source, error)) || !fs::create_directories(copy, error)) {
        return std::nullopt;
    }
    bool whole = true;
    // The iterator's default options don't descend into linked directories, and the loop stops at
    // the first failed entry.
    for (auto it = fs::recursive_directory_iterator(source, error); whole && !error && it != fs::end(it);
         it.increment(error)) {
        // Each entry's path relative to the source maps it to the same place inside the copy.
        const fs::path target = copy / fs::relative(it->path(), source, error);
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        // Links are copied as links, keeping their targets as written.
        if (fs::is_symlink(status))
            fs::copy_symlink(it->path(), target, error);
        else if (fs::is_directory(status))
            fs::create_directory(target, error);
        else if (fs::is_regular_file(status))
            whole = cloneWaypointFile(it->path(), target);
        // Sockets, pipes and devices are not workspace files; they are left out.
        whole = whole && !error;
    }
    // A copy left partial is removed as a whole, so a caller sees either a complete copy or none.
    if (!whole || error) {
        fs::remove_all(copy, error);
        return std::nullopt;
    }
    return QString::fromStdString(copy.string());
}

} // namespace

// Saves the deck's thinking at the panel's card, with a snapshot of its folder when the build side
// offers snapshots. No card, or a busy panel, does nothing.
void SessionThinking::captureWaypoint(const QString& typedName)
{
    const std::optional<Card> card = harnessCard();
    if (!card || m_session.m_dealingController.state().harnessBusy())
        return;
    // A copy of the deck, so the off-thread work reads a fixed deck while the person keeps
    // editing.
    const Project frozen = m_session.project();
    const std::optional<QString> folder = waypointFolder(*card, frozen);
    if (folder) {
        const QString mine = resolvedFolder(*folder);
        const BuildCommands* builds = m_session.builds();
        // Without a build side there are no running builds to check.
        for (const RunningBuild& build : builds ? builds->runningBuilds() : QList<RunningBuild> {}) {
            // Resolved paths make a link to the folder count as the same folder as the folder
            // itself.
            if (!build.folder.isEmpty() && resolvedFolder(build.folder) == mine) {
                m_session.m_dealingController.state().setHarnessError(
                    QStringLiteral("Wait for work in this folder to finish before saving a waypoint."));
                return;
            }
        }
    }
    const CancellationToken token = beginHarnessStep();
    const QString trimmed = typedName.trimmed();
    // A blank typed name, such as "  ", falls back to the card's title.
    const QString name = trimmed.isEmpty() ? card->title : trimmed;
    // Without a build side there is no snapshot store, and the waypoint keeps only thinking.
    const std::shared_ptr<const Snapshots> snapshots
        = m_session.builds() ? m_session.builds()->workspaceSnapshots() : nullptr;
    const QUuid cardID = card->id;
    runHarnessStep(token,
        [snapshots, folder, frozen, cardID, name](
            const CancellationToken&) -> std::function<void(ProjectSession&)> {
            std::optional<QString> snapshotID;
            if (folder && snapshots) {
                const Snapshots::Result<QString> taken = snapshots->snapshot(*folder);
                if (!taken) {
                    const QString message = taken.error().message();
                    return [message](ProjectSession& session) {
                        session.m_dealingController.state().setHarnessBusy(false);
                        session.m_dealingController.state().setHarnessError(
                            QStringLiteral("Couldn't save the waypoint: ") + message);
                    };
                }
                snapshotID = *taken;
            }
            ContextRequest request;
            request.operation = ContextOperation::Waypoint;
            request.cardID = cardID;
            request.budget = 8000;
            // The summary is compiled from the frozen deck with a budget of 8000, off the GUI
            // thread.
            const QString summary = ContextCompiler::compile(frozen, request).text;
            // Without a snapshot the state keeps the deck's workspace as its folder.
            WaypointState state
                = WaypointState::capture(frozen, snapshotID, snapshotID ? folder : std::nullopt);
            return [state = std::move(state), summary, cardID, name, snapshotID](ProjectSession& session) {
                // The waypoint's time is read on the GUI thread when the result lands, not when
                // the step began.
                const Waypoint waypoint { QUuid::createUuid(), name, cardID, state, session.m_clock.now(),
                    summary };
                session.change(QStringLiteral("Save Waypoint"), [&](Project& deck) {
                    // The waypoints list is optional; the first waypoint creates it.
                    QList<Waypoint> list = deck.waypoints.value_or(QList<Waypoint> {});
                    list.append(waypoint);
                    deck.waypoints = std::move(list);
                });
                session.m_dealingController.state().setHarnessBusy(false);
                session.notify(snapshotID
                        ? QStringLiteral("Waypoint saved with its thinking and workspace.")
                        : QStringLiteral("Waypoint saved with its thinking and decisions."));
            };
        });
}

// Opens a waypoint as a new deck, optionally with its files restored into a fresh folder under the
// host's variations folder. An unknown waypoint or a busy panel does nothing.
void SessionThinking::continueFromWaypoint(const QUuid& waypointID, bool restoreWorkspace)
{
    std::optional<Waypoint> found;
    for (const Waypoint& waypoint : m_session.project().waypoints.value_or(QList<Waypoint> {})) {
        if (waypoint.id == waypointID) {
            found = waypoint;
            break;
        }
    }
    if (!found || m_session.m_dealingController.state().harnessBusy())
        return;
    const Project from = m_session.project();
    const Waypoint waypoint = *found;
    const std::shared_ptr<const Snapshots> snapshots
        = m_session.builds() ? m_session.builds()->workspaceSnapshots() : nullptr;
    const QDateTime now = m_session.clock().now();
    // A unique folder per return, "waypoint-" followed by a new id without braces, so two returns
    // never share a copy.
    const QString destination
        = QDir(m_session.host().variationsFolder())
              .filePath(QStringLiteral("waypoint-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const CancellationToken token = beginHarnessStep();
    runHarnessStep(token,
        [from, waypoint, snapshots, now, restoreWorkspace, destination](
            const CancellationToken&) -> std::function<void(ProjectSession&)> {
            const WaypointState& state = waypoint.state;
            std::optional<QString> restored;
            // Without a restore request, or without both a folder and a snapshot id, the deck
            // opens with no workspace and nothing is copied.
            if (restoreWorkspace && state.folder && state.workspaceSnapshotID) {
                const auto failed = [](const QString& reason) {
                    return [reason](ProjectSession& session) {
                        session.m_dealingController.state().setHarnessBusy(false);
                        session.m_dealingController.state().setHarnessError(
                            QStringLiteral("Couldn't return to the waypoint: ") + reason);
                    };
                };
                const QString& folder = *state.folder;
                const QString& id = *state.workspaceSnapshotID;
                // A snapshot the store no longer holds fails the step with the store's own expired
                // message.
                if (!snapshots || !snapshots->contains(id, folder))
                    return failed(Snapshots::Failure::expired().message());
                // A variations folder that can't be found leaves nothing to copy into.
                restored = QFileInfo(destination).isAbsolute() ? cloneWaypointFolder(folder, destination)
                                                               : std::nullopt;
                // The folder is copied as it stands now, then the snapshot is restored into that
                // copy, so the saved folder is only read.
                if (restored && !snapshots->restore(folder, id, *restored)) {
                    // Removes the whole destination, the copy inside it included.
                    QDir(destination).removeRecursively();
                    restored.reset();
                }
                if (!restored)
                    return failed(
                        QStringLiteral("Couldn't restore the workspace. The original folder is unchanged."));
            }
            Project deck = returnedDeck(from, waypoint, now);
            deck.workspace = restored;
            // The waypoint card is remembered by serial, because the new deck's cards carry fresh
            // ids.
            std::optional<qint64> serial;
            if (const Card* saved = state.cards.find(waypoint.cardID))
                serial = saved->serial;
            const bool withFiles = restored.has_value();
            return [deck = std::move(deck), serial, withFiles](ProjectSession& session) {
                session.m_dealingController.state().setHarnessBusy(false);
                // Opening the new deck leaves this one: once it opened, nothing of this one
                // is touched.
                const QPointer<ProjectSession> from(&session);
                // A null `next` means the deck did not open; the error lands only if this session
                // still exists.
                session.m_host.openProject(deck, [from, serial, withFiles](ProjectSession* next) {
                    if (!next) {
                        if (from)
                            from->m_dealingController.state().setHarnessError(QStringLiteral(
                                "Couldn't open the restored path. Your current deck remains open."));
                        return;
                    }
                    if (serial) {
                        // The first card with the remembered serial is revealed; with no match
                        // nothing is revealed.
                        for (const Card& card : next->project().sortedCards()) {
                            if (card.serial == *serial) {
                                next->navigator().reveal(card.id, true);
                                break;
                            }
                        }
                    }
                    next->notify(withFiles
                            ? QStringLiteral("Returned to the saved thinking and files in a separate folder.")
                            : QStringLiteral("Returned to the saved thinking in a new deck."));
                });
            };
        });
}

// MARK: Comparing alternatives against criteria, adopting one, and the deck's goal

namespace {

// The size reserved when placing a comparison card; the lift puts the wished spot that far above
// the alternatives' top edge.
const QSizeF comparisonBox { 420, 340 };
constexpr double comparisonLift = 360;
// Reply tokens, context budget and temperature are passed as they are to the comparison request.
constexpr int comparisonReplyTokens = 2400;
constexpr int comparisonBudget = 8000;
constexpr double comparisonTemperature = 0.4;
// Goal card titles are clipped to this many words.
constexpr int goalTitleWords = 12;

// Joined one per line after the instruction to form the model's task.
const QStringList comparisonGuidance {
    QStringLiteral(
        "Give one card with a concrete recommendation and its most important tradeoff in the first "
        "paragraph."),
    QStringLiteral(
        "Then use a Markdown table with one row per alternative and one column per criterion. State "
        "uncertainties instead of inventing scores."),
    QStringLiteral("Explain which supplied evidence supports the differences. Use card references to make "
                   "provenance clear."),
    QStringLiteral(
        "This is a proposed comparison, not a decision. Only the person can adopt an alternative."),
    QStringLiteral("Offer useful follow-up questions. Return the cards schema with one card."),
};

// Each entry trimmed; the empty ones dropped; order and repeats kept.
QList<QString> cleanedEntries(const QList<QString>& entries)
{
    // [" a ", "", "a"] gives ["a", "a"].
    QList<QString> kept;
    for (const QString& entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept;
}

} // namespace

// In sorted order: every card but the root, set-aside cards, build cards and cards with a pending
// question.
QList<Card> SessionThinking::comparisonEligibleCards() const
{
    QList<Card> eligible;
    for (const Card& card : m_session.project().sortedCards()) {
        if (card.origin != CardOrigin::Root && !card.isSetAside() && !card.isBuild() && !card.asks)
            eligible.append(card);
    }
    return eligible;
}

// The selection wins only with at least two eligible selected cards: one selected and three kept
// gives the three kept.
QList<Card> SessionThinking::comparisonCandidates() const
{
    const QList<Card> eligible = comparisonEligibleCards();
    QList<Card> selected;
    QList<Card> kept;
    for (const Card& card : eligible) {
        if (m_session.m_view.selection().contains(card.id))
            selected.append(card);
        if (card.kept)
            kept.append(card);
    }
    return selected.size() >= 2 ? selected : kept;
}

// Compares at least two eligible cards against at least one non-blank criterion with one model
// call, then adds a synthesis card linked from each alternative and a comparison record. The
// alternatives keep sorted order, not the order of `cardIDs`.
void SessionThinking::comparePaths(const QList<QUuid>& cardIDs, const QList<QString>& criteria)
{
    const QSet<QUuid> wanted(cardIDs.cbegin(), cardIDs.cend());
    QList<Card> alternatives;
    QList<QUuid> alternativeIDs;
    for (const Card& card : comparisonEligibleCards()) {
        if (wanted.contains(card.id)) {
            alternatives.append(card);
            alternativeIDs.append(card.id);
        }
    }
    const QList<QString> cleaned = cleanedEntries(criteria);
    if (alternatives.size() < 2 || cleaned.isEmpty() || m_session.m_dealingController.state().harnessBusy())
        return;
    // A model that can't be used is reacted to before the panel goes busy.
    if (const std::optional<AIError> readiness = m_session.readinessError()) {
        m_session.reactToError(*readiness, false);
        return;
    }
    const QString instruction = QStringLiteral("Compare these alternatives against the same criteria: ")
        + cleaned.join(QStringLiteral("; "));
    const QString task = instruction + u'\n' + comparisonGuidance.join(u'\n');
    // Built on the GUI thread from the current deck, before the step begins; the receipt travels
    // with the generated card.
    const AIRequest request = Prompts::contextRequest(m_session.project(), ContextOperation::Comparison,
        std::nullopt, alternativeIDs, instruction, task, QStringLiteral("cards"), Prompts::cardsSchema(),
        comparisonReplyTokens, comparisonBudget, m_session.profile(), comparisonTemperature, std::nullopt);
    const std::optional<ContextReceipt> receipt = request.contextReceipt();
    const std::shared_ptr<const AIProvider> provider = m_session.host().makeProvider(false);
    const CancellationToken token = beginHarnessStep();
    runHarnessStep(token,
        [provider, request, receipt, alternatives, cleaned](
            const CancellationToken& stop) -> std::function<void(ProjectSession&)> {
            std::optional<GeneratedCard> generated;
            // The default failure covers a parse that succeeds with no cards, so an empty reply
            // reports as unreadable.
            AIError failure = AIError::unreadable();
            if (const Expected<QString, AIError> reply = provider->complete(request, stop); !reply) {
                failure = reply.error();
            } else if (const Expected<GeneratedDeal, AIError> deal = ResponseParser::cards(*reply, 1);
                       !deal) {
                failure = deal.error();
            } else if (!deal->cards.isEmpty()) {
                generated = deal->cards.first();
                generated->contextReceipt = receipt;
            }
            return [generated, failure, alternatives, cleaned](ProjectSession& session) {
                if (!generated) {
                    session.m_dealingController.state().setHarnessBusy(false);
                    session.m_dealingController.state().setHarnessError(
                        QStringLiteral("Couldn't compare these paths: ") + failure.headline()
                        + QStringLiteral(". ") + failure.detail());
                    return;
                }
                const QDateTime now = session.m_clock.now();
                Card card = DealtCard::make(
                    *generated, QUuid::createUuid(), CardOrigin::Synthesis, now, session.profile().name);
                card.branch = -1;
                card.depth = 1;
                QRectF united;
                // The alternatives' frames as they were when the step began: frames (0,0,100,50)
                // and (200,0,100,50) unite to (0,0,300,50), so the wished point is x 150, y −360.
                for (const Card& alternative : alternatives)
                    united = united.isNull() ? alternative.frame() : united.united(alternative.frame());
                const QPointF wished(united.center().x(), united.top() - comparisonLift);
                session.edits().measureEdited(card, false);
                const QPointF corner
                    = CardLayout::placeFree(wished, comparisonBox, session.m_project, {}, {});
                card.x = corner.x();
                card.y = corner.y();
                session.change(QStringLiteral("Compare Paths"), [&](Project& deck) {
                    card.serial = deck.allocateSerial();
                    deck.cards.insert(card.id, card);
                    QList<QUuid> ids;
                    for (const Card& alternative : alternatives) {
                        ids.append(alternative.id);
                        // An alternative deleted meanwhile gets no link to nowhere.
                        if (deck.cards.contains(alternative.id))
                            deck.links.append(
                                Link { QUuid::createUuid(), alternative.id, card.id, LinkKind::Synthesis });
                    }
                    // The record keeps every alternative id, including one deleted meanwhile, even
                    // though that one gets no link.
                    QList<CardComparison> comparisons = deck.comparisons.value_or(QList<CardComparison> {});
                    comparisons.append(
                        CardComparison { QUuid::createUuid(), card.title, ids, cleaned, card.id, now });
                    deck.comparisons = std::move(comparisons);
                });
                session.m_dealingController.state().setHarnessBusy(false);
                // The new card becomes the only selection and is opened, and the panel is closed
                // if it was showing.
                session.m_view.setFocusID(card.id);
                session.m_view.setSelection({ card.id });
                session.overlays().openCard(card.id);
                if (session.m_panels.showHarness())
                    session.thinking().showHarness(std::nullopt);
            };
        });
}

// Requires the comparison, the card's place in it and the card itself. The adopted card becomes a
// kept decision with deck-wide scope; every other alternative still in the deck is set aside with
// a reason and loses its decided mark, kept mark and ground rule.
void SessionThinking::adoptAlternative(const QUuid& cardID, const QUuid& comparisonID)
{
    std::optional<CardComparison> comparison;
    for (const CardComparison& made : m_session.project().comparisons.value_or(QList<CardComparison> {})) {
        if (made.id == comparisonID) {
            comparison = made;
            break;
        }
    }
    const Card* adopted = m_session.project().cards.find(cardID);
    if (!comparison || !comparison->cardIDs.contains(cardID) || !adopted)
        return;
    const QDateTime now = m_session.clock().now();
    // Criteria "speed" and "cost" for card "A" give: Chose “A” after comparing speed, cost.
    const QString reason = QStringLiteral("Chose “") + adopted->title + QStringLiteral("” after comparing ")
        + comparison->criteria.join(QStringLiteral(", ")) + u'.';
    m_session.change(QStringLiteral("Adopt Alternative"), [&](Project& deck) {
        deck.cards.update(cardID, [&](Card& card) {
            card.decided = true;
            card.kept = true;
            card.keptAt = now;
            card.setAside = std::nullopt;
            card.setAsideReason = std::nullopt;
            card.contextScope = ContextScope::deck();
        });
        for (const QUuid& other : comparison->cardIDs) {
            if (other == cardID || !deck.cards.contains(other))
                continue;
            deck.cards.update(other, [&](Card& card) {
                card.decided = false;
                card.kept = false;
                card.keptAt = std::nullopt;
                card.setAside = true;
                card.setAsideReason = reason;
                card.groundRule = std::nullopt;
            });
        }
    });
    if (m_session.m_panels.showHarness())
        showHarness(std::nullopt);
    m_session.navigator().reveal(cardID, true);
    m_session.notify(
        QStringLiteral("Your choice is now a decision. The alternatives and comparison are preserved."));
}

// Requires a non-blank goal, at least one non-blank criterion and a card for the panel, and
// refuses while any card's build has an active goal. Minutes become seconds for the limits: 15
// gives 900.0.
void SessionThinking::submitGoal(const QString& instruction, const QList<QString>& criteria, int minutes,
    int steps, int attempts, std::optional<double> cost, bool repair)
{
    const QString goalText = instruction.trimmed();
    const QList<QString> cleaned = cleanedEntries(criteria);
    if (goalText.isEmpty() || cleaned.isEmpty())
        return;
    const std::optional<Card> parent = harnessCard();
    if (!parent)
        return;
    for (const Card& card : m_session.project().cards) {
        if (card.build && card.build->goal && card.build->isActive()) {
            m_session.notify(QStringLiteral("Finish or stop the current goal before starting another."));
            return;
        }
    }
    const QDateTime now = m_session.clock().now();
    const BuildLimits limits(minutes * 60.0, cost, steps, attempts);
    const BuildGoal goal = BuildGoal::make(QUuid::createUuid(), cleaned, limits, repair, now);

    QStringList body { goalText, QString(), QStringLiteral("Success means:") };
    for (const QString& criterion : cleaned)
        body.append(QStringLiteral("- ") + criterion);
    body.append(QString());
    // The card's plural follows the count: 1 gives "1 attempt.", 2 gives "2 attempts."
    body.append(QStringLiteral("Limits: %1 minutes, %2 steps, %3 attempt%4.")
                    .arg(minutes)
                    .arg(steps)
                    .arg(attempts)
                    .arg(attempts == 1 ? QString() : QStringLiteral("s")));

    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Question;
    card.origin = CardOrigin::User;
    card.title = Text::clip(goalText, goalTitleWords);
    card.body = body.join(u'\n');
    card.kept = true;
    card.keptAt = now;
    card.createdAt = now;
    card.contextScope = ContextScope::path(parent->id);
    placeUnder(card, *parent);
    // Inserting the goal card and setting the deck's goal share one undo step; an earlier goal
    // record is replaced.
    m_session.change(QStringLiteral("Set Goal"), [&](Project& deck) {
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
        // The record's limits always say "attempts", whatever the count.
        deck.goal = HarnessGoal { goal.id, card.title, cleaned,
            { QStringLiteral("%1 minutes").arg(minutes), QStringLiteral("%1 steps").arg(steps),
                QStringLiteral("%1 attempts").arg(attempts) },
            HarnessGoal::Status::Planned, {}, card.id };
    });
    if (m_session.m_panels.showHarness())
        showHarness(std::nullopt);
    // Started only after the commit, so the goal card the build starts from is already in the
    // deck.
    m_session.startGoalBuild(goalText, card.id, goal);
}

} // namespace qh

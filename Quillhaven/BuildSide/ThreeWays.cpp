/*
 * Starts several builds of one instruction side by side, each in its own copy of a folder. tryCard
 * and tryWays check the card, then look up the deck's agent, make sure a workspace exists, and
 * check for git and the person's consent; each of these steps answers asynchronously. copyAndStart
 * clones the source folder once per way on the task runner. When every copy exists, it starts one
 * build request per way, in order, each after the one before reports its result. keepWay asks the
 * build manager to keep the card's way.
 */
#include "BuildSide/ThreeWays.h"

#include "App/Preferences.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/Snapshots.h"
#include "BuildSide/BuildAgentChoice.h"
#include "BuildSide/BuildRequestJob.h"
#include "BuildSide/CopyNotice.h"
#include "BuildSide/OwnCopies.h"
#include "Model/BuildAccess.h"
#include "Model/BuildPaths.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qh {

ThreeWays::ThreeWays(Preferences& prefs, BuildManager& manager, BuildRequests& requests, TaskRunner& runner)
    : m_prefs(prefs)
    , m_manager(manager)
    , m_requests(requests)
    , m_runner(runner)
{
}

QString ThreeWays::needsGitText()
{
    return QStringLiteral("Trying several ways needs git. Install it with your package manager.");
}

QString ThreeWays::copyingText(const QString& folder, int count)
{
    return QStringLiteral("Copying “") + QFileInfo(QDir::cleanPath(folder)).fileName()
        + QStringLiteral("” for ") + QString::number(count) + QStringLiteral(" ways…");
}

QString ThreeWays::couldntCopyText()
{
    return QStringLiteral("Couldn't copy the folder to try several ways.");
}

QString ThreeWays::instructionFor(const Card& card)
{
    // A run's own instruction comes first. Example: a card titled Login form with no body and no
    // run gives "Build this: Login form".
    if (card.build)
        return card.build->instruction;
    if (card.origin == CardOrigin::Root)
        return card.title;
    QString instruction = QStringLiteral("Build this: ") + card.title;
    if (!card.body.isEmpty())
        instruction += QStringLiteral("\n\n") + card.body;
    return instruction;
}

void ThreeWays::tryCard(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    // Cards that ask are skipped, and the member ways is passed as the count.
    if (!card || card->asks)
        return;
    tryWays(session, instructionFor(*card), cardID, ways);
}

void ThreeWays::keepWay(ProjectSession& session, const QUuid& cardID)
{
    if (session.project().cards.contains(cardID))
        m_manager.keep(session.project().id, cardID, false);
}

void ThreeWays::tryWays(ProjectSession& session, const QString& instruction, const QUuid& from, int count)
{
    const QString trimmed = instruction.trimmed();
    // A blank instruction, fewer than two ways, or a card no longer in the deck starts nothing.
    if (trimmed.isEmpty() || count < 2 || !session.project().cards.contains(from))
        return;
    // Each later step runs after an asynchronous answer, so the session is held weakly and checked
    // again, along with the card, before it is used.
    QPointer<ProjectSession> held(&session);
    const auto gates
        = [this, held, trimmed, from, count](const std::optional<std::pair<AgentKind, QString>>& agent) {
              if (!held || held->isDiscarded() || !held->project().cards.contains(from))
                  return;
              if (!agent) {
                  m_requests.needsBuilder(*held);
                  return;
              }
              // The deck's folder when it is usable, else the panel's; nothing once it is closed.
              const AgentKind builder = agent->first;
              QPointer<QObject> life(&m_life);
              m_requests.ensureWorkspace(*held, builder,
                  [this, life, held, trimmed, from, count, builder](const std::optional<QString>& workspace) {
                      if (!workspace || !life || !held || held->isDiscarded()
                          || !held->project().cards.contains(from))
                          return;
                      ProjectSession& session = *held;
                      // Git is checked only once the workspace is known, and a missing git shows
                      // the notice before any copy is made.
                      if (!m_manager.snapshots() || !m_manager.snapshots()->git()) {
                          session.notify(needsGitText());
                          return;
                      }
                      if (!m_requests.consented(builder)) {
                          // Agreeing asks for the ways again.
                          m_requests.askConsent(
                              session, builder, *workspace, [this, life, held, trimmed, from, count] {
                                  if (life && held && !held->isDiscarded())
                                      tryWays(*held, trimmed, from, count);
                              });
                          return;
                      }
                      copyAndStart(session, trimmed, from, count, *workspace);
                  });
          };
    // A deck whose agent can't build counts as naming none, as for every build.
    BuildAgentChoice::find(
        m_prefs, session.project().buildAgent, std::nullopt, &m_life,
        [gates](const std::optional<std::pair<AgentKind, QString>>& found, bool) { gates(found); }, true);
}

void ThreeWays::copyAndStart(ProjectSession& session, const QString& instruction, const QUuid& from,
    int count, const QString& workspace)
{
    const Project& deck = session.project();
    const Card& fromCard = deck.cards.value(from);
    // From an undecided way the new ways build on top of it, in copies of its folder.
    QString source = workspace;
    std::optional<OwnCopies::Restore> restore;
    if (fromCard.build && fromCard.build->variant && !fromCard.build->variant->kept) {
        source = fromCard.build->folder;
    } else if (BuildPaths::splits(deck, from)) {
        if (const std::optional<QString> forkPoint = BuildPaths::forkPoint(deck, from))
            restore = OwnCopies::Restore { workspace, *forkPoint, m_manager.snapshots() };
    }
    const QUuid group = QUuid::createUuid();
    // Copies go to the group folder as 1 up to count, while ways are numbered from 0, so way i
    // builds in copy i+1.
    const QString groupFolder
        = QDir(OwnCopies::variationsFolder(session.host())).filePath(OwnCopies::shortName(group));
    const CopyNotice notice(session, copyingText(source, count));
    QPointer<ProjectSession> held(&session);
    QPointer<QObject> life(&m_life);
    // Captures values only and touches no session, since it runs on the task runner.
    auto work = [count, source, restore, groupFolder, notice] {
        QStringList copies;
        bool stopped = false;
        for (int number = 1; number <= count && !stopped; ++number) {
            const auto copied = OwnCopies::cloneFolder(source,
                QDir(groupFolder).filePath(QString::number(number)), restore, notice.stop(), notice.report());
            if (copied)
                copies.append(*copied);
            // Only a stop by the person ends the loop; any other failure goes on to the next copy.
            // Example: with 3 ways, if copy 2 fails then copy 3 is still made, the incomplete set
            // is removed, and couldntCopyText is shown.
            stopped = !copied && copied.error() == FolderCopy::Failure::Stopped;
        }
        // Ways are compared side by side: a set that isn't whole is no use.
        if (copies.size() < count)
            FolderCopy::remove(groupFolder);
        return std::make_pair(copies, stopped);
    };
    // Delivered to the application, not to this object: the notice ends even when the
    // ways went first.
    m_runner.runFor(QCoreApplication::instance(), std::move(work),
        [this, held, life, instruction, from, count, source, group, notice](
            const std::pair<QStringList, bool>& made) {
            const QStringList& copies = made.first;
            const bool stopped = made.second;
            notice.finish();
            if (!life || !held || held->isDiscarded())
                return;
            if (copies.size() < count) {
                held->notify(stopped ? CopyNotice::stoppedText() : couldntCopyText());
                return;
            }
            // One way after another: each asks for its place once the one before has its
            // card, so the ways land in their order under the card.
            // The waiting way's connection holds the steps; they go with the last job.
            auto next = std::make_shared<std::function<void(int)>>();
            // steps is weak so that the function doesn't own itself. The call with index 0 below
            // starts the chain; after that, the steps live on only through self, in a running call
            // or a waiting connection.
            const std::weak_ptr<std::function<void(int)>> steps = next;
            *next = [this, held, life, instruction, from, count, source, group, copies, steps](int index) {
                // self keeps the steps alive for the length of this call.
                const auto self = steps.lock();
                if (!self || index >= count || !life || !held || held->isDiscarded())
                    return;
                // Directions are reused in turn when there are more ways than directions.
                const BuildVariant variant = BuildVariant::make(group, index, count, source,
                    BuildVariant::directions().at(index % BuildVariant::directions().size()), false);
                BuildRequests::Request request;
                request.instruction = instruction;
                request.label = instruction;
                request.from = from;
                // extra carries the variant's brief line, and the label is the instruction itself.
                request.extra = variant.briefLine();
                request.folder = copies.at(index);
                request.variant = variant;
                const QPointer<BuildRequestJob> job = m_requests.startBuild(*held, std::move(request));
                // A missing or already finished job moves straight on to the next way. Otherwise
                // the result signal moves it on, through a connection whose context is m_life, so
                // the chain stops once this object goes.
                if (job && !job->isFinished())
                    QObject::connect(job, &BuildRequestJob::result, &m_life,
                        [self, index](BuildRequestJob*) { (*self)(index + 1); });
                else
                    (*self)(index + 1);
            };
            (*next)(0);
        });
}

} // namespace qh

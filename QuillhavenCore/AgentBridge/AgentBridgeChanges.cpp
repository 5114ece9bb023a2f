// The tools that change the canvas: answer cards dealt at once, and proposals that wait
// for the person's review.

#include "AgentBridge/AgentBridge.h"

#include "AgentTools/CanvasDrafts.h"
#include "AgentTools/CanvasProposals.h"
#include "AgentTools/ToolArguments.h"
#include "Context/ContextCompiler.h"
#include "Layout/CardLayout.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>

#include <QJsonArray>
#include <QJsonDocument>

namespace qh {
namespace {

// Door labels of the review card. Nothing here compares the reply with them, because the outcome
// is read back from the deck once the person answers.
const QString applyLabel = QStringLiteral("Apply these changes");
const QString keepLabel = QStringLiteral("Keep the canvas");

// Text that parses as a UUID is used as it stands, even if no such card exists. Anything else is
// looked up as a serial reference, and nullopt comes back when that finds nothing.
std::optional<QUuid> changeTarget(const QString& reference, const Project& project)
{
    const QUuid id = QUuid::fromString(reference);
    if (!id.isNull())
        return id;
    if (const std::optional<Card> card = project.cardForSerialRef(reference))
        return card->id;
    return std::nullopt;
}

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Deals up to eight answer cards at once, without review. It checks the input, turns each entry
// into a branch change from one parent, applies the changes inside a deck change, places the cards
// and reports the new card ids.
void AgentBridge::batch(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    BuildDeck* deck = m_deck;
    withProject(run.projectID,
        [deck, arguments, run, answer = std::move(answer)](const std::optional<Project>& project) {
            const QString countRefusal = QStringLiteral("Give 1\u20138 bounded answer cards.");
            const QJsonValue cards = arguments.value(QLatin1StringView("cards"));
            // One refusal covers a missing project, a non-array, an empty list and more than eight
            // entries. Nine cards are refused whole, and none is dealt.
            if (!project || !cards.isArray() || cards.toArray().isEmpty() || cards.toArray().size() > 8) {
                answer(AgentToolResult::error(countRefusal));
                return;
            }
            // Every entry is checked before any is parsed, so one non-object entry refuses the
            // batch.
            for (const QJsonValue& card : cards.toArray())
                if (!card.isObject()) {
                    answer(AgentToolResult::error(countRefusal));
                    return;
                }

            QUuid parent = run.cardID;
            // A parent reference that doesn't resolve falls back to the run card rather than being
            // refused.
            if (const auto reference = ToolArguments::string(arguments, QStringLiteral("parent")))
                parent = changeTarget(*reference, *project).value_or(run.cardID);
            // The parent, whether given or fallen back to, must lie on the run card's path, and
            // the run card must still be in the project.
            const QList<Card> path = project->path(run.cardID);
            if (!project->cards.contains(run.cardID)
                || std::none_of(
                    path.cbegin(), path.cend(), [&](const Card& card) { return card.id == parent; })) {
                answer(AgentToolResult::error(
                    QStringLiteral("The parent must be this run or a card on its current path.")));
                return;
            }

            CanvasProposal proposal;
            proposal.id = QUuid::createUuid();
            proposal.summary = QStringLiteral("Deal connected answers");
            proposal.runID = run.cardID;
            // Each entry is parsed on its own. The first that fails or lacks a door refuses the
            // whole batch, and every change branches from the same parent.
            for (const QJsonValue& value : cards.toArray()) {
                const auto draft = CanvasDrafts::parse(value.toObject());
                if (!draft) {
                    answer(AgentToolResult::error(draft.error().description()));
                    return;
                }
                if (!draft->door) {
                    answer(AgentToolResult::error(
                        QStringLiteral("Each answer needs its complete parent question in door.")));
                    return;
                }
                CanvasProposal::Change change;
                change.op = CanvasProposal::Kind::Branch;
                change.from = parent;
                change.card = *draft;
                change.door = draft->door;
                proposal.changes.append(change);
            }

            // What the change made, read once the deck is saved.
            struct Dealt {
                std::optional<CanvasOperationError> refused;
                QList<QUuid> made;
            };
            // Shared by the two lambdas: the change writes the refusal or the new ids into it, and
            // the completion reads them after the save.
            const auto dealt = std::make_shared<Dealt>();
            deck->changeProject(
                run.projectID,
                [dealt, proposal, deck](Project& changed) {
                    // Applied to the project as it is when written, not to the snapshot checked
                    // above. A refusal leaves the cards unmeasured and unplaced and is reported in
                    // place of the save result.
                    auto applied = CanvasProposals::apply(proposal, changed);
                    if (!applied) {
                        dealt->refused = applied.error();
                        return;
                    }
                    dealt->made = *applied;
                    // Measured, then placed under their parent one after another.
                    for (const QUuid& id : dealt->made)
                        changed.cards.update(id, [deck](Card& card) { deck->measure(card); });
                    for (const QUuid& id : dealt->made) {
                        const Card card = *changed.cards.find(id);
                        const Card* from = card.parentID ? changed.cards.find(*card.parentID) : nullptr;
                        // A card whose parent can't be found keeps the frame it was made with.
                        if (!from)
                            continue;
                        const QPointF spot = CardLayout::placeChild(
                            *from, QSizeF(card.width, card.height), card.branch, changed, {}, std::nullopt);
                        changed.cards.update(id,
                            [&spot](Card& placed) { placed.setFrame(QRectF(spot, placed.frame().size())); });
                    }
                },
                [dealt, answer](Expected<void, QString> saved) {
                    // A refusal is reported before the save result, so a deck that saved fine
                    // without the change still returns the refusal.
                    if (dealt->refused) {
                        answer(AgentToolResult::error(dealt->refused->description()));
                        return;
                    }
                    if (!saved) {
                        answer(AgentToolResult::error(
                            QStringLiteral("The deck could not be saved. ") + saved.error()));
                        return;
                    }
                    QJsonArray ids;
                    for (const QUuid& id : dealt->made)
                        ids.append(id.toString(QUuid::WithoutBraces).toUpper());
                    AgentToolResult result = AgentToolResult::text(
                        QStringLiteral("Added %1 connected cards. User stances are unchanged.")
                            .arg(dealt->made.size()));
                    result.structuredContent = compactJson({ { QStringLiteral("cardIDs"), ids } });
                    answer(result);
                });
        });
}

void AgentBridge::propose(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    QPointer<AgentBridge> self(this);
    withProject(run.projectID,
        [self, arguments, run, answer = std::move(answer)](const std::optional<Project>& project) mutable {
            self->proposeOn(project, arguments, run, std::move(answer));
        });
}

// Parses the proposal, tries it on a copy of the project and records the cards it touches. It then
// deals a review card and reports what the person did. The proposed changes themselves are not
// applied in this call.
void AgentBridge::proposeOn(const std::optional<Project>& project, const QJsonObject& arguments,
    const Run& run, AgentToolServer::Answer answer)
{
    if (!project) {
        answer(AgentToolResult::error(QStringLiteral("The deck is unavailable.")));
        return;
    }
    auto parsed = CanvasProposals::parse(arguments, *project, run.cardID);
    if (!parsed) {
        answer(AgentToolResult::error(parsed.error().description()));
        return;
    }
    CanvasProposal proposal = *parsed;
    // The dry run works on a copy, so a proposal that can't apply is refused before any card is
    // dealt, and the real project is left as it was.
    Project trial = *project;
    if (const auto dryRun = CanvasProposals::apply(proposal, trial); !dryRun) {
        answer(AgentToolResult::error(dryRun.error().description()));
        return;
    }

    // The cards the changes touch, so that applying them later can tell they changed.
    ContextRequest request;
    request.operation = ContextOperation::CanvasReading;
    request.cardID = run.cardID;
    // Both ends of each change, where set, and any cards it lists are gathered as the cards to
    // read.
    for (const CanvasProposal::Change& change : proposal.changes) {
        for (const auto& end : { change.from, change.to })
            if (end)
                request.cardIDs.append(*end);
        request.cardIDs.append(change.cards.value_or(QList<QUuid>()));
    }
    request.budget = 8000;
    request.folder = run.folder;
    const Card* runCard = project->cards.find(run.cardID);
    // The lane is the run card's build variant, or none if that card is missing or has no build.
    request.lane = runCard && runCard->build ? runCard->build->variant : std::nullopt;
    ContextReceipt receipt = ContextCompiler::compile(*project, request).receipt;
    // The run card is left out of the dependencies; awaitAnswer writes the question onto that card
    // while the review waits.
    receipt.dependencies.removeIf(
        [&](const ContextDependency& dependency) { return dependency.cardID == run.cardID; });
    proposal.receipt = receipt;

    AgentAsk ask = AgentAsk::make(AgentAsk::Kind::Question, run.cardID, run.agent);
    ask.proposal = proposal;
    BuildDeck* deck = m_deck;
    const QUuid projectID = run.projectID;
    const QUuid proposalID = proposal.id;
    deal(ask, CardKind::Question, proposal.summary, CanvasProposals::reviewText(proposal),
        QStringLiteral("Review canvas changes"), { applyLabel, keepLabel }, run,
        [deck, projectID, proposalID, answer = std::move(answer)](const std::optional<QString>& reply) {
            // No reply means the review card stays on the deck unanswered. Any reply, whichever
            // door was chosen, leads to reading the recorded outcome.
            if (!reply) {
                answer(AgentToolResult::text(QStringLiteral(
                    "No approval came. The canvas is unchanged; the review card remains available.")));
                return;
            }
            // The deck recorded what became of the proposal when the person answered.
            deck->project(projectID, [proposalID, answer](const std::optional<Project>& after) {
                bool applied = false;
                if (after)
                    for (const Card& card : after->cards)
                        if (card.asks && card.asks->proposal && card.asks->proposal->id == proposalID) {
                            if (card.asks->proposalError) {
                                answer(AgentToolResult::error(*card.asks->proposalError));
                                return;
                            }
                            applied = card.asks->proposalApplied.value_or(false);
                        }
                AgentToolResult result = AgentToolResult::text(applied
                        ? QStringLiteral("The person applied the reviewed changes.")
                        : QStringLiteral("The person kept the canvas unchanged."));
                result.structuredContent = compactJson({ { QStringLiteral("applied"), applied },
                    { QStringLiteral("proposalID"), proposalID.toString(QUuid::WithoutBraces).toUpper() } });
                answer(result);
            });
        });
}

namespace {

// Whether an evidence location names something that exists strictly inside the folder,
// links resolved: neither the folder itself nor a climb out of it.
bool evidenceInside(const QString& location, const QString& folder)
{
    // Both sides are compared as canonical paths. A folder that doesn't exist canonicalises to
    // empty and refuses every location.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The location is always joined under the root, so an absolute one is read inside the folder.
    // With root /srv/site, "../notes.txt" canonicalises to /srv/notes.txt and fails the prefix
    // check. An empty location gives /srv/site itself, which lacks the trailing slash and fails
    // too.
    const QString candidate = QFileInfo(QDir::cleanPath(root + u'/' + location)).canonicalFilePath();
    // A link that leads back to itself comes back as its own path, unresolved: only
    // something that exists once its links are followed counts.
    return !candidate.isEmpty() && candidate.startsWith(root == QLatin1String("/") ? root : root + u'/')
        && QFileInfo::exists(candidate);
}

} // namespace

// Adds evidence to the run card through the manager after bounding its title, detail, location and
// criteria. A bad field refuses the whole call, and nothing is attached.
void AgentBridge::attach(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    const std::optional<QString> title = ToolArguments::string(arguments, QStringLiteral("title"));
    const std::optional<QString> detail = ToolArguments::string(arguments, QStringLiteral("detail"));
    // Lengths are counted with Text::characterCount: the title may have up to 200 and the detail
    // up to 12,000.
    if (!title || !detail || Text::characterCount(*title) > 200 || Text::characterCount(*detail) > 12000) {
        answer(AgentToolResult::error(
            QStringLiteral("Evidence needs a short title and a bounded description.")));
        return;
    }
    const std::optional<QString> location = ToolArguments::string(arguments, QStringLiteral("location"));
    if (location) {
        if (location->startsWith(QLatin1String("http://"))
            || location->startsWith(QLatin1String("https://"))) {
            const QUrl address(*location, QUrl::StrictMode);
            if (!address.isValid() || address.host().isEmpty()) {
                answer(AgentToolResult::error(QStringLiteral("Use a valid source URL.")));
                return;
            }
        } else if (!evidenceInside(*location, run.folder)) {
            answer(AgentToolResult::error(
                QStringLiteral("An evidence file must exist inside the working folder.")));
            return;
        }
    }
    const QList<QString> criteria = ToolArguments::strings(arguments, QStringLiteral("criteria"));
    if (criteria.size() > 100 || std::any_of(criteria.begin(), criteria.end(), [](const QString& criterion) {
            return Text::characterCount(criterion) > 2000;
        })) {
        answer(AgentToolResult::error(
            QStringLiteral("Evidence may name up to 100 acceptance conditions, each within 2,000 characters. "
                           "Shorten the list and try again.")));
        return;
    }
    const BuildEvidence evidence { QUuid::createUuid(), *title, *detail, location, criteria, m_clock.now() };
    const QString ended
        = QStringLiteral("The run ended or its card is unavailable. No evidence was attached.");
    // With no manager there is no live run to attach to, so it answers as if the run had ended.
    if (!m_manager) {
        answer(AgentToolResult::error(ended));
        return;
    }
    QPointer<BuildManager> manager = m_manager;
    // The manager is checked again in the callback before its save error is read. A failure with
    // no save error reported is told as the run having ended.
    m_manager->attach(evidence, run.cardID, run.projectID, [manager, evidence, ended, answer](bool attached) {
        if (attached)
            answer(AgentToolResult::structured(
                QStringLiteral("Attached to the run card as unverified evidence."), evidence));
        else if (manager && manager->projectSaveError())
            answer(AgentToolResult::error(
                QStringLiteral("The evidence couldn't be saved. ") + *manager->projectSaveError()));
        else
            answer(AgentToolResult::error(ended));
    });
}

} // namespace qh

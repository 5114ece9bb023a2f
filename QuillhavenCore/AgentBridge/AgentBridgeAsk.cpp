// The tools that wait for the person: the ask card dealt under the run's card, and the
// questions and permission prompts that go through it.

#include "AgentBridge/AgentBridge.h"

#include "AgentTools/PermissionRequest.h"
#include "AgentTools/ToolArguments.h"
#include "Layout/CardLayout.h"
#include "Support/Text.h"

namespace qh {
namespace {

// The permission card's fixed door labels. approve matches the reply text against these same
// strings, so changing a label here changes both what the person sees and what counts as that
// choice.
const QString allowOnce = QStringLiteral("Allow once");
const QString dontAllow = QStringLiteral("Don't allow");

// Builds the ask card as a child of the run's build card, on the same branch and one level deeper.
// Each label becomes a door with a fresh id, the ask is stored on the card, and its context is
// scoped to the path of the run card. The card has no frame or serial yet; dealOn measures, places
// and numbers it.
Card askCard(const AgentAsk& ask, CardKind kind, const QString& title, const QString& body,
    const QString& kicker, const QList<QString>& doors, const Card& buildCard, const QDateTime& now)
{
    Card card;
    card.id = QUuid::createUuid();
    card.kind = kind;
    card.origin = CardOrigin::Ai;
    card.title = title;
    card.body = body;
    card.kicker = kicker;
    for (const QString& label : doors)
        card.doors.append(Door { QUuid::createUuid(), label, std::nullopt, false, std::nullopt });
    card.parentID = buildCard.id;
    card.branch = buildCard.branch;
    card.depth = buildCard.depth + 1;
    card.width = CardGeometry::width;
    card.createdAt = now;
    card.ended = false;
    card.asks = ask;
    card.contextScope = ContextScope::path(ask.runID);
    return card;
}

} // namespace

// Sent to the agent by ask when the reply is missing or empty.
QString AgentBridge::noAnswerText()
{
    return QStringLiteral("No answer came. Decide yourself, and say what you chose in notes.");
}

// Sent by approve when no reply came at all, which it answers as a refusal.
QString AgentBridge::noTimelyPermissionText()
{
    return QStringLiteral(
        "The person didn't answer in time, so this wasn't allowed. Carry on without it and say so in notes.");
}

// Reads the run's project asynchronously and hands the snapshot, which may be empty, to dealOn
// with everything needed to build the card.
void AgentBridge::deal(const AgentAsk& ask, CardKind kind, const QString& title, const QString& body,
    const QString& kicker, const QList<QString>& doors, const Run& run, Completion completion)
{
    QPointer<AgentBridge> self(this);
    withProject(run.projectID,
        [self, ask, kind, title, body, kicker, doors, run, completion = std::move(completion)](
            const std::optional<Project>& deck) mutable {
            self->dealOn(deck, ask, kind, title, body, kicker, doors, run, std::move(completion));
        });
}

void AgentBridge::dealOn(const std::optional<Project>& deck, const AgentAsk& ask, CardKind kind,
    const QString& title, const QString& body, const QString& kicker, const QList<QString>& doors,
    const Run& run, Completion completion)
{
    // ask.runID is the run card's id, since ask and approve make the ask from run.cardID. Without
    // a readable project or that card there is nothing to hang the ask under, so the completion
    // gets no answer straight away.
    const Card* buildCard = deck ? deck->cards.find(ask.runID) : nullptr;
    if (!buildCard) {
        completion(std::nullopt);
        return;
    }
    Card card = askCard(ask, kind, title, body, kicker, doors, *buildCard, m_clock.now());
    // Measured first so that placeChild is given the card's measured size.
    m_deck->measure(card);
    // placeChild picks a spot under the build card on its branch and keeps clear of the places the
    // deck has reserved in this project. The frame keeps the measured size.
    card.setFrame(QRectF(CardLayout::placeChild(*buildCard, QSizeF(card.width, card.height),
                             buildCard->branch, *deck, m_deck->reservedPlaces(run.projectID), std::nullopt),
        QSizeF(card.width, card.height)));
    // On the open deck it arrives as a dealt card does, from where it lands.
    m_deck->arriving(run.projectID, card.id, card.frame().center());
    QPointer<AgentBridge> self(this);
    // The serial is allocated inside the change, from the project as it is when written rather
    // than from the snapshot read earlier. awaitAnswer starts only if the card was added.
    m_deck->changeProject(
        run.projectID,
        [card](Project& project) mutable {
            card.serial = project.allocateSerial();
            project.cards.insert(card.id, card);
        },
        [self, ask, title, doors, run, deckName = deck->name, askCardID = card.id,
            completion = std::move(completion)](Expected<void, QString> added) mutable {
            // A card that never reached the deck can't be answered: the call goes on at once.
            if (!self || !added) {
                completion(std::nullopt);
                return;
            }
            self->awaitAnswer(ask, title, doors, run, deckName, askCardID, std::move(completion));
        });
}

// Tells the person, puts the question on the run's build card, asks for attention and then waits
// on the ask card. When the wait ends, the question is cleared before the completion sees the
// answer.
void AgentBridge::awaitAnswer(const AgentAsk& ask, const QString& title, const QList<QString>& doors,
    const Run& run, const QString& deckName, const QUuid& askCardID, Completion completion)
{
    // The notification depends on the open deck. This run's project gets one naming the agent and
    // the clipped title. Another open project gets one naming this deck. With no deck open, only
    // the attention request below is made.
    const bool onOpenDeck = m_deck->openProjectID() == run.projectID;
    const QUuid projectID = run.projectID;
    BuildDeck* deckAccess = m_deck;
    // Captures the deck pointer and ids by value, so the "Show" action opens the project at the
    // ask card without going through this bridge.
    const auto show = [deckAccess, projectID, askCardID] { deckAccess->open(projectID, askCardID); };
    if (onOpenDeck) {
        const QString verb
            = ask.kind == AgentAsk::Kind::Permission ? QStringLiteral("wants to") : QStringLiteral("asks");
        m_deck->notify(agentDisplayName(run.agent) + u' ' + verb + QStringLiteral(": \u201C")
                + Text::clip(title, 12) + QStringLiteral("\u201D"),
            std::chrono::seconds(30), QStringLiteral("Show"), show);
    } else if (m_deck->openProjectID()) {
        m_deck->notify(
            QStringLiteral("A build in \u201C") + deckName + QStringLiteral("\u201D is asking you something"),
            std::chrono::seconds(30), QStringLiteral("Show"), show);
    }
    // The build card carries the question while the call waits: through the manager, which
    // shows it on the live run too, else on the stored card alone.
    // The question is set and cleared by two calls rather than one taking an optional:
    // copying an empty optional through these lambdas made GCC's optimiser warn that its
    // contents might be read uninitialised.
    QPointer<BuildManager> manager = m_manager;
    if (manager) {
        manager->setQuestion(BuildQuestion { title, doors }, ask.runID, projectID);
    } else {
        deckAccess->write(
            projectID, ask.runID, true, false, [question = BuildQuestion { title, doors }](Card& runCard) {
                if (runCard.build)
                    runCard.build.value().question = question;
            });
    }
    m_deck->requestAttention(BuildDeck::Attention::UntilActivated);

    // The question is cleared the same way it was set: through the manager if it still exists at
    // answer time, otherwise by writing the stored card. The manager is checked again then, so a
    // manager that disappears during the wait falls back to the stored card.
    const auto clearQuestion = [deckAccess, manager, projectID](const QUuid& runCardID) {
        if (manager) {
            manager->setQuestion(std::nullopt, runCardID, projectID);
            return;
        }
        deckAccess->write(projectID, runCardID, true, false, [](Card& runCard) {
            if (runCard.build)
                runCard.build.value().question.reset();
        });
    };
    const QUuid runCardID = ask.runID;
    wait(askCardID, run.cardID,
        [clearQuestion, runCardID, completion = std::move(completion)](const std::optional<QString>& answer) {
            // Cleared before the completion, so by the time the agent's call returns the run card
            // no longer shows the question.
            clearQuestion(runCardID);
            completion(answer);
        });
}

// A question is required. Choices are collapsed, clipped with Text::clip to 8, emptied ones
// dropped and only the first four kept. So six choices give four doors, and no choices give a
// free-text card.
void AgentBridge::ask(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    const std::optional<QString> question = ToolArguments::string(arguments, QStringLiteral("question"));
    if (!question) {
        answer(AgentToolResult::error(QStringLiteral("Ask a question.")));
        return;
    }
    QList<QString> doors;
    for (const QString& choice : ToolArguments::strings(arguments, QStringLiteral("choices")))
        doors.append(Text::clip(Text::collapse(choice), 8));
    // Empty labels are removed before the count check, so they don't take one of the four places.
    doors.removeAll(QString());
    if (doors.size() >= 5)
        doors.resize(4);
    // With no doors the body asks for a reply in the person's own words; with doors the body is
    // left empty.
    deal(AgentAsk::make(AgentAsk::Kind::Question, run.cardID, run.agent), CardKind::Question,
        Text::clip(Text::collapse(*question), 40),
        doors.isEmpty() ? QStringLiteral("Answer in your own words.") : QString(),
        agentDisplayName(run.agent) + QStringLiteral(" asks"), doors, run,
        [answer = std::move(answer)](const std::optional<QString>& reply) {
            // An empty reply is treated like no reply, so the agent is told to decide for itself.
            answer(AgentToolResult::text(
                reply && !reply->isEmpty() ? QStringLiteral("They answered: ") + *reply : noAnswerText()));
        });
}

// Rules already saved for the run's folder can allow the request at once, with no card. Otherwise
// a constraint card offers "allow once", the request's own always label, and "don't allow".
void AgentBridge::approve(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    const QString tool = ToolArguments::string(arguments, QStringLiteral("tool_name")).value_or(QString());
    const QJsonObject input = arguments.value(QLatin1StringView("input")).toObject();
    const QList<QString> rules = m_rules ? m_rules->rules(run.folder) : QList<QString>();
    if (PermissionRequest::allows(rules, tool, input, run.folder)) {
        answer(AgentToolResult::text(PermissionRequest::reply(true, input)));
        return;
    }
    const PermissionRequest request(tool, input, run.folder);
    BuildRules* saved = m_rules;
    const QString folder = run.folder;
    deal(AgentAsk::make(AgentAsk::Kind::Permission, run.cardID, run.agent, request.rule),
        CardKind::Constraint, request.title, request.detail.value_or(QString()),
        agentDisplayName(run.agent) + QStringLiteral(" wants to"),
        { allowOnce, request.alwaysLabel, dontAllow }, run,
        [answer = std::move(answer), request, input, saved, folder](const std::optional<QString>& reply) {
            // Replies are matched in this order: none is a refusal noting the timeout; allowOnce
            // allows; the always label saves the rule for the folder and allows; dontAllow
            // refuses; any other text refuses and passes that text to the agent. If two labels are
            // equal, the first match wins.
            if (!reply)
                answer(
                    AgentToolResult::text(PermissionRequest::reply(false, input, noTimelyPermissionText())));
            else if (*reply == allowOnce)
                answer(AgentToolResult::text(PermissionRequest::reply(true, input)));
            else if (*reply == request.alwaysLabel) {
                // Added unless there: two prompts granted at once keep one rule.
                if (saved)
                    saved->addRule(folder, request.rule);
                answer(AgentToolResult::text(PermissionRequest::reply(true, input)));
            } else if (*reply == dontAllow)
                answer(AgentToolResult::text(PermissionRequest::reply(false, input)));
            else
                answer(AgentToolResult::text(PermissionRequest::reply(
                    false, input, QStringLiteral("The person didn't allow this, and said: ") + *reply)));
        });
}

} // namespace qh

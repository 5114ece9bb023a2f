/*
 * Connects agent runs to the program's tools. Each registered run gets a random token, the
 * endpoint admits only requests whose token is in the run table, and perform routes each admitted
 * call to the handler set for its tool. A call that waits for the person parks its completion in
 * the waiting table, keyed by ask card, with a time limit from the session clock. resolve, claim,
 * unregisterRun and the limit each take the entry out before calling anything, so a completion
 * runs at most once. A wait that ends without an answer first passes its ask card to the lapse
 * hook.
 */
#include "AgentBridge/AgentBridge.h"

#include <sys/random.h>

namespace qh {

AgentBridge::AgentBridge(SessionClock& clock, BuildDeck* deck, BuildRules* rules, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_deck(deck)
    , m_rules(rules)
    , m_endpoint(
          clock, [this](const QString& token) { return m_runs.contains(token); },
          [this](const QString& token, const QByteArray& body, ToolEndpoint::Reply reply) {
              // The run as it stood when the request was looked up.
              const Run run = m_runs.value(token);
              AgentToolServer::handle(
                  body,
                  [this, run](AgentTool tool, const QJsonObject& arguments, AgentToolServer::Answer answer) {
                      perform(tool, arguments, run, std::move(answer));
                  },
                  [reply](const AgentToolServer::Response& response) { reply(response); });
          })
{
    // By default a lapsed wait marks the ask card on the open deck; setLapse can replace this.
    m_lapse = [this](const QUuid& askCardID) { markLapsed(askCardID); };
    // One handler per tool. perform answers that any tool left without a handler isn't available.
    setHandler(AgentTool::AskPerson,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            ask(arguments, run, std::move(answer));
        });
    setHandler(AgentTool::Approve,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            approve(arguments, run, std::move(answer));
        });
    setHandler(
        AgentTool::ReadCanvas, [this](const QJsonObject&, const Run& run, AgentToolServer::Answer answer) {
            canvas(run, std::move(answer));
        });
    setHandler(AgentTool::QueryWorkspace,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            query(arguments, run, std::move(answer));
        });
    setHandler(AgentTool::DealMany,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            batch(arguments, run, std::move(answer));
        });
    setHandler(AgentTool::ProposeChanges,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            propose(arguments, run, std::move(answer));
        });
    setHandler(AgentTool::ReadGoal,
        [this](const QJsonObject&, const Run& run, AgentToolServer::Answer answer) { answer(goal(run)); });
    setHandler(AgentTool::AttachToCard,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            attach(arguments, run, std::move(answer));
        });
    setHandler(AgentTool::LookAtPage,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            look(arguments, run, std::move(answer));
        });
    setHandler(AgentTool::ShowPage,
        [this](const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer) {
            answer(show(arguments, run));
        });
}

AgentBridge::~AgentBridge()
{
    // Waiting calls hold answers bound to the endpoint's connections: end them quietly.
    m_waiting.clear();
}

void AgentBridge::prepare()
{
    m_endpoint.prepare();
}

std::optional<QString> AgentBridge::makeToken()
{
    // 24 bytes become 48 hexadecimal digits.
    unsigned char bytes[24];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may fill fewer bytes than asked, so the loop continues until all are filled.
        // An interrupted call is retried, and any other failure yields no token.
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += size_t(got);
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

std::optional<QUrl> AgentBridge::registerRun(const Run& run)
{
    const std::optional<quint16> port = m_endpoint.port();
    // Without a port this try fails, and the listener is started so that a later registration can
    // succeed.
    if (!port) {
        prepare();
        return std::nullopt;
    }
    // Unregistering first leaves the card with a single token, and ends its earlier waits without
    // an answer.
    unregisterRun(run.cardID);
    const std::optional<QString> token = makeToken();
    if (!token)
        return std::nullopt;
    m_runs.insert(*token, run);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/mcp/%2").arg(*port).arg(*token));
}

void AgentBridge::unregisterRun(const QUuid& cardID)
{
    m_runs.removeIf([&](const auto& entry) { return entry.value().cardID == cardID; });
    QList<QUuid> asks;
    // The matching ask cards are collected before anything ends. endWithoutAnswer calls out to the
    // lapse hook and the completion, and those may change the waiting table.
    for (const auto& [askCardID, waiting] : m_waiting)
        if (waiting.runCardID == cardID)
            asks.append(askCardID);
    for (const QUuid& askCardID : asks) {
        const auto found = m_waiting.find(askCardID);
        if (found == m_waiting.end())
            continue; // a completion ended it meanwhile
        Completion completion = std::move(found->second.completion);
        m_waiting.erase(found);
        endWithoutAnswer(askCardID, std::move(completion));
    }
}

void AgentBridge::wait(const QUuid& askCardID, const QUuid& runCardID, Completion completion)
{
    // A second wait on the same card ends the first without an answer.
    resolve(askCardID, std::nullopt);
    Waiting& waiting = m_waiting[askCardID];
    waiting.runCardID = runCardID;
    waiting.completion = std::move(completion);
    // When the limit fires it resolves with no answer. If the entry is already gone by then,
    // resolve finds nothing and does nothing.
    waiting.limit = m_clock.after(answerLimit, [this, askCardID] { resolve(askCardID, std::nullopt); });
}

void AgentBridge::resolve(const QUuid& askCardID, const std::optional<QString>& answer)
{
    const auto found = m_waiting.find(askCardID);
    if (found == m_waiting.end())
        return;
    // Out of the table before it is called, so it is called once whatever it does.
    Completion completion = std::move(found->second.completion);
    m_waiting.erase(found);
    if (answer)
        completion(answer->trimmed());
    else
        endWithoutAnswer(askCardID, std::move(completion));
}

bool AgentBridge::isWaiting(const QUuid& askCardID) const
{
    return m_waiting.contains(askCardID);
}

std::optional<AgentBridge::Completion> AgentBridge::claim(const QUuid& askCardID)
{
    const auto found = m_waiting.find(askCardID);
    if (found == m_waiting.end())
        return std::nullopt;
    // Unlike resolve, claiming calls nothing: no lapse and no completion.
    Completion completion = std::move(found->second.completion);
    m_waiting.erase(found);
    return completion;
}

void AgentBridge::giveBack(const QUuid& askCardID, const QUuid& runCardID, Completion completion)
{
    // Waiting again starts a new full limit; a run no longer registered ends the call as lapsed.
    if (isRegistered(runCardID))
        wait(askCardID, runCardID, std::move(completion));
    else
        endWithoutAnswer(askCardID, std::move(completion));
}

void AgentBridge::endWithoutAnswer(const QUuid& askCardID, Completion completion)
{
    // After setLapse with an empty function, only the completion is called.
    if (m_lapse)
        m_lapse(askCardID);
    completion(std::nullopt);
}

void AgentBridge::markLapsed(const QUuid& askCardID)
{
    // Only the open deck is marked; a stored deck's card stays as it was.
    if (!m_deck)
        return;
    if (const std::optional<QUuid> open = m_deck->openProjectID())
        m_deck->write(*open, askCardID, false, false, [](Card& card) {
            if (card.asks && card.asks->isOpen())
                card.asks.value().lapsed = true;
        });
}

void AgentBridge::setHandler(AgentTool tool, Handler handler)
{
    // A second handler for the same tool replaces the first.
    m_handlers[int(tool.value())] = std::move(handler);
}

bool AgentBridge::isRegistered(const QUuid& cardID) const
{
    // A card counts as registered while any of its tokens is in the run table.
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [&](const Run& run) { return run.cardID == cardID; });
}

void AgentBridge::perform(
    AgentTool tool, const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    // A call accepted while the run was registered may arrive after it ended.
    if (!isRegistered(run.cardID)) {
        // The Run was copied when the request was looked up, so its registration is checked again
        // here.
        answer(AgentToolResult::error(QStringLiteral("This run has ended.")));
        return;
    }
    const auto handler = m_handlers.find(int(tool.value()));
    if (handler == m_handlers.end()) {
        answer(AgentToolResult::error(tool.rawName() + QStringLiteral(" isn't available in this version.")));
        return;
    }
    // The handler now owns the answer and must call it exactly once.
    handler->second(arguments, run, std::move(answer));
}

} // namespace qh

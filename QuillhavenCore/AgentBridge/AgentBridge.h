#pragma once

#include "AgentBridge/ToolEndpoint.h"
#include "AgentTools/AgentTool.h"
#include "AgentTools/AgentToolServer.h"
#include "BuildMode/BuildDeck.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/BuildRules.h"
#include "BuildMode/PageCapture.h"
#include "BuildMode/RunTools.h"
#include "Model/AgentAsk.h"
#include "Model/CardKind.h"
#include "Support/SessionClock.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace qh {

// Which agent runs may call this program's tools, under which private address, and which
// of their calls wait for the person. It owns the tool endpoint and sends each call of a
// registered run to its tool's handler. Everything runs on the thread that owns it.
class AgentBridge final : public QObject, public RunTools {
public:
    // A tool's work: calls `answer` exactly once, now or later.
    using Handler
        = std::function<void(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)>;
    // The answer to a call that waits for the person; none when no answer came.
    using Completion = std::function<void(const std::optional<QString>& answer)>;

    // How long a call waits for the person before it goes on without an answer.
    static constexpr std::chrono::seconds answerLimit { 600 };

    // Without a deck the tools that need one answer that it isn't available; without rules
    // every permission prompt asks the person.
    explicit AgentBridge(SessionClock& clock, BuildDeck* deck = nullptr, BuildRules* rules = nullptr,
        QObject* parent = nullptr);
    ~AgentBridge() override;

    // Starts the endpoint's listener when it has none.
    void prepare() override;
    // The run's tool address, "http://127.0.0.1:<port>/mcp/<token>"; none while the
    // endpoint has no port (it starts listening for the next try) or when no token could
    // be made. Registering a card again ends its earlier token and waits.
    std::optional<QUrl> registerRun(const Run& run) override;
    // Ends the card's tokens and its waiting calls, which go on without an answer.
    void unregisterRun(const QUuid& cardID) override;

    // Suspends a call of `runCardID` until the ask card is answered, the answer limit
    // passes or the run ends; `completion` is called exactly once.
    void wait(const QUuid& askCardID, const QUuid& runCardID, Completion completion);
    // Ends the wait on the ask card: with the answer trimmed (blank gives empty text), or
    // none. A wait that already ended is left alone.
    void resolve(const QUuid& askCardID, const std::optional<QString>& answer);
    bool isWaiting(const QUuid& askCardID) const;
    // Takes the wait on the ask card out of the table, its time limit with it, for an
    // answer that counts only once it is saved: neither the limit nor the run's end can
    // end it meanwhile. None when nothing waits. `giveBack` waits again with a full limit
    // while the run is registered, else ends the call without an answer.
    std::optional<Completion> claim(const QUuid& askCardID);
    void giveBack(const QUuid& askCardID, const QUuid& runCardID, Completion completion);

    // Marks an ask card whose wait ended without an answer lapsed; by default on the open
    // deck, before the waiting call goes on.
    void setLapse(std::function<void(const QUuid& askCardID)> lapse) { m_lapse = std::move(lapse); }
    // Replaces the work of one tool; tools without any answer that they aren't available.
    void setHandler(AgentTool tool, Handler handler);

    // Deals an ask card under the run's build card, tells the person, puts the question on
    // the build card and waits; `completion` gets the answer, or none at once when the deck,
    // the build card or the stored deck's save is missing.
    void deal(const AgentAsk& ask, CardKind kind, const QString& title, const QString& body,
        const QString& kicker, const QList<QString>& doors, const Run& run, Completion completion);

    // The tools' texts that more than one source shares.
    static QString noAnswerText();
    static QString noTimelyPermissionText();

    // One tool call of a run found by its token, answered exactly once.
    void perform(
        AgentTool tool, const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);

    // The live runs behind read_goal, attach_to_card and the question a run waits on;
    // without it those tools answer that the run ended.
    void setManager(BuildManager* manager) { m_manager = manager; }

    // The camera behind look_at_page and the check of a run's page; without one those
    // tools answer that pages can't be shown.
    void setCamera(PageCapture* camera) { m_camera = camera; }

    // A page argument made a target: the page to use (a file inside the run's folder, or an
    // address on this computer), or the sentence that refuses it. Without a page the one the
    // run's card shows is taken, else "index.html".
    using PageTarget = std::variant<QUrl, QString>;
    static PageTarget pageTarget(
        const std::optional<QString>& page, const std::optional<QString>& shown, const QString& folder);
    // How look_at_page takes a page, its arguments read and clamped.
    struct PageLook {
        int width = 1280;
        int height = 800;
        bool fullPage = false;
        std::optional<QString> script;
        int waitMs = 700;
        bool operator==(const PageLook&) const = default;
    };
    static PageLook pageLook(const QJsonObject& arguments);
    // A target as the agent and the person read it: a file by its path in the folder.
    static QString pageName(const QUrl& target, const QString& folder);
    // What look_at_page answers for a shot.
    static AgentToolResult lookAnswer(const QString& name, const PageCapture::Shot& shot);

    ToolEndpoint& endpoint() { return m_endpoint; }
    // 24 random bytes as 48 lower-case hexadecimal digits; none when the system's random
    // source fails.
    static std::optional<QString> makeToken();

private:
    struct Waiting {
        QUuid runCardID;
        Completion completion;
        std::unique_ptr<SessionClock::Wait> limit;
    };

    void endWithoutAnswer(const QUuid& askCardID, Completion completion);
    void markLapsed(const QUuid& askCardID);

    // The tools, one source per group.
    void ask(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    void approve(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    void canvas(const Run& run, AgentToolServer::Answer answer);
    void query(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    void batch(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    void propose(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    void proposeOn(const std::optional<Project>& project, const QJsonObject& arguments, const Run& run,
        AgentToolServer::Answer answer);
    AgentToolResult goal(const Run& run);
    void attach(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    void look(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer);
    AgentToolResult show(const QJsonObject& arguments, const Run& run);
    std::optional<QString> shownPage(const QUuid& cardID) const;
    // The deck of a run, read; `then` runs while the bridge lives, with nothing when
    // there is no deck.
    void withProject(const QUuid& projectID, std::function<void(const std::optional<Project>&)> then);
    // The ask card dealt once the run's deck is read.
    void dealOn(const std::optional<Project>& deck, const AgentAsk& ask, CardKind kind, const QString& title,
        const QString& body, const QString& kicker, const QList<QString>& doors, const Run& run,
        Completion completion);
    // Tells the person of a dealt ask card, shows the question on its build card and
    // waits for the answer.
    void awaitAnswer(const AgentAsk& ask, const QString& title, const QList<QString>& doors, const Run& run,
        const QString& deckName, const QUuid& askCardID, Completion completion);
    bool isRegistered(const QUuid& cardID) const;

    SessionClock& m_clock;
    BuildDeck* m_deck;
    BuildRules* m_rules;
    QPointer<BuildManager> m_manager;
    PageCapture* m_camera = nullptr;
    QHash<QString, Run> m_runs; // by token
    std::map<QUuid, Waiting> m_waiting; // by ask card
    std::map<int, Handler> m_handlers; // by tool
    std::function<void(const QUuid&)> m_lapse;
    ToolEndpoint m_endpoint;
};

} // namespace qh

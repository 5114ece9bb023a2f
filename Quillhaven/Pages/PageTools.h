#pragma once

#include "BuildMode/PageCapture.h"
#include "Pages/PageCamera.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace qh {

class SessionClock;
class TaskRunner;

// The program's page camera as the agent's page tools and the checks reach it: at most
// two captures at once (each is a renderer of its own), the others waiting in turn
// inside their own time limit. An offline capture may reach the folder's own dev server
// besides its files, nothing else. GUI thread only.
class PageTools final : public QObject, public PageCapture {
    Q_OBJECT

public:
    static constexpr int atOnce = 2;

    PageTools(TaskRunner& runner, const SessionClock& clock, PageCamera::Limits limits = {},
        QObject* parent = nullptr);
    ~PageTools() override;

    void capture(const Request& request, std::function<void(Shot)> done) override;

    // The port of the folder's dev server while this program runs it; an offline capture
    // may reach it as well as the port its package.json names.
    void setServerPort(std::function<std::optional<int>(const QString& folder)> port)
    {
        m_serverPort = std::move(port);
    }

    int running() const { return m_running; }
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }

private:
    struct Waiting {
        Request request;
        std::function<void(Shot)> done;
        QDateTime limit; // the earlier of its deadline and its whole time limit
        std::optional<QSet<int>> ports; // known once the folder was looked at
    };

    void startNext();
    void watchWaiting();
    void take(Waiting waiting);

    TaskRunner& m_runner;
    const SessionClock& m_clock;
    PageCamera::Limits m_limits;
    std::deque<std::shared_ptr<Waiting>> m_waiting;
    int m_running = 0;
    QTimer m_watch;
    std::function<std::optional<int>(const QString& folder)> m_serverPort;
};

} // namespace qh

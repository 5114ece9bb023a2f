/*
 * Queues page captures and runs at most atOnce of them at a time, each on a PageCamera made for it
 * and dropped afterwards. capture records a Waiting with its absolute limit and, for an offline
 * capture, looks up the allowed ports off the GUI thread; an entry is ready only once its ports
 * are known. startNext takes ready entries from the front of the queue in order, take hands each
 * one to a camera, and the camera's callback frees its slot and schedules startNext again. A poll
 * timer, running only while something waits, ends waiting captures that were stopped or ran out of
 * time.
 */
#include "Pages/PageTools.h"

#include "BuildMode/DevServerPlan.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <QPointer>

namespace qh {

PageTools::PageTools(
    TaskRunner& runner, const SessionClock& clock, PageCamera::Limits limits, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
    , m_clock(clock)
    , m_limits(limits)
{
    m_watch.setInterval(int(limits.poll.count()));
    connect(&m_watch, &QTimer::timeout, this, &PageTools::watchWaiting);
}

PageTools::~PageTools() = default;

void PageTools::capture(const Request& request, std::function<void(Shot)> done)
{
    auto waiting = std::make_shared<Waiting>();
    waiting->request = request;
    waiting->done = std::move(done);
    // Worked example: a 90 s capture limit and a deadline 30 s from now give a limit 30 s from
    // now; a deadline 2 minutes away leaves the 90 s limit.
    waiting->limit = m_clock.now().addMSecs(m_limits.capture.count());
    if (request.deadline && *request.deadline < waiting->limit)
        waiting->limit = *request.deadline;
    if (!request.offline) {
        // An online capture needs no lookup, so it is ready at once with an empty port set.
        waiting->ports = QSet<int>();
    } else {
        // The folder's dev server: the one running now, and the port its package.json
        // names, read off the GUI thread.
        const QString folder = request.folder;
        const std::optional<int> running = m_serverPort ? m_serverPort(folder) : std::nullopt;
        m_runner.runFor(
            this,
            [folder, running] {
                QSet<int> ports;
                if (running)
                    ports.insert(*running);
                if (const auto plan = DevServerPlan::plan(folder); plan && plan->port)
                    ports.insert(*plan->port);
                return ports;
            },
            [this, waiting](QSet<int> ports) {
                waiting->ports = std::move(ports);
                startNext();
            });
    }
    m_waiting.push_back(waiting);
    m_watch.start();
    // Deferred, so no capture starts inside the caller's own call; an offline capture is still
    // unready then and starts from the lookup's callback instead.
    QTimer::singleShot(0, this, &PageTools::startNext);
}

void PageTools::startNext()
{
    while (m_running < atOnce) {
        const auto ready = std::find_if(m_waiting.begin(), m_waiting.end(),
            [](const std::shared_ptr<Waiting>& waiting) { return waiting->ports.has_value(); });
        if (ready == m_waiting.end())
            break;
        // Moved out and erased so watchWaiting no longer sees it; from here only the camera's
        // limit ends it.
        Waiting waiting = std::move(**ready);
        m_waiting.erase(ready);
        take(std::move(waiting));
    }
    if (m_waiting.empty())
        m_watch.stop();
}

void PageTools::take(Waiting waiting)
{
    ++m_running;
    auto* camera = new PageCamera(m_runner, m_clock, m_limits, this);
    Request request = waiting.request;
    // The camera gets the same absolute limit, so time spent in the queue counts against it.
    request.deadline = waiting.limit;
    QPointer<PageTools> self(this);
    camera->capture(request, *waiting.ports, [self, camera, done = std::move(waiting.done)](Shot shot) {
        // The camera goes once it is out of its own callbacks.
        QTimer::singleShot(0, camera, [camera] { camera->deleteLater(); });
        if (self) {
            --self->m_running;
            QTimer::singleShot(0, self, &PageTools::startNext);
        }
        done(std::move(shot));
    });
}

void PageTools::watchWaiting()
{
    // A capture waiting for its turn still stops when asked, and still ends in time.
    const QDateTime now = m_clock.now();
    // Ended entries are collected first and their callbacks run only after the queue is updated,
    // so a callback that calls capture again doesn't change m_waiting mid-loop.
    std::vector<std::pair<std::shared_ptr<Waiting>, QString>> ended;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const std::shared_ptr<Waiting>& waiting = *it;
        const bool cancelled = waiting->request.cancelled && waiting->request.cancelled();
        if (cancelled || now >= waiting->limit) {
            ended.emplace_back(waiting,
                cancelled ? QStringLiteral("This page check was stopped.")
                          : QStringLiteral("The page check reached its time limit."));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (m_waiting.empty())
        m_watch.stop();
    for (auto& [waiting, failure] : ended) {
        Shot shot;
        shot.failure = failure;
        waiting->done(std::move(shot));
    }
}

} // namespace qh

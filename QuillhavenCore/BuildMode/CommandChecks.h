#pragma once

#include "BuildMode/BuildRules.h"
#include "BuildMode/PageCapture.h"
#include "BuildMode/RunChecks.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <QUrl>

#include <memory>

#include <chrono>

class QNetworkAccessManager;

namespace qh {

// The acceptance commands of a run's folder, run one after another as shell processes
// on a worker; the time limits and the watch for a stop run on the GUI thread's clock.
// An edit-only run runs only the commands the folder's saved rules cover.
class CommandChecks final : public RunChecks {
public:
    static constexpr std::chrono::seconds commandLimit { 150 };
    static constexpr qsizetype keptLines = 200;
    static constexpr qsizetype excerptLines = 14;

    CommandChecks(const BuildRules* rules, SessionClock& clock, TaskRunner& runner);
    ~CommandChecks() override;

    void run(const BuildRun& run, std::function<bool()> cancelled,
        std::function<void(QList<BuildCheck>)> done) override;

    // Whether a page on this computer answers with a successful page: none when it does,
    // else what went wrong. Redirects are followed while they stay local; localhost names
    // are asked at 127.0.0.1 with their Host header, never looked up. On the GUI thread;
    // `answer` comes once, later.
    void probe(const QUrl& page, std::chrono::milliseconds limit,
        std::function<void(std::optional<QString>)> answer);

    // The camera that takes a run's page at the end of its checks; without one only the
    // probes and the folder test add a page check.
    void setCamera(PageCapture* camera) { m_camera = camera; }

private:
    // The page check after the commands: a page on this computer is probed first, a page
    // file must lie in the run's folder, then the camera takes it.
    void checkPage(const BuildRun& run, QList<BuildCheck> checks, const std::function<bool()>& cancelled,
        std::function<void(QList<BuildCheck>)> done);

    // Takes the page once it may be taken; `done` hears the checks with the page's.
    void capturePage(const BuildRun& run, const QUrl& page, QList<BuildCheck> checks,
        const std::function<bool()>& cancelled, std::function<void(QList<BuildCheck>)> done);

    const BuildRules* m_rules;
    PageCapture* m_camera = nullptr;
    // The probes' requests, made on the GUI thread; nothing cached or stored.
    std::unique_ptr<QNetworkAccessManager> m_network;
    SessionClock& m_clock;
    TaskRunner& m_runner;
};

} // namespace qh

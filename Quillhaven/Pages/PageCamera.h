#pragma once

#include "BuildMode/PageCapture.h"
#include "Support/TaskHandle.h"

#include <QDateTime>
#include <QImage>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEngineView;

namespace qh {

class PageBridge;
class PageProfile;
class SessionClock;
class TaskRunner;

// One capture of one page: loaded out of sight in a window nobody sees, left to settle,
// optionally scripted, measured when the whole page is asked for, and taken as a JPEG
// with its title and the problems it reported. Every failure is a shot with a failure
// sentence. A camera takes one capture and is then done; GUI thread only. Only the grabs
// happen on the GUI thread: comparing looks, scaling and encoding run on the task runner.
class PageCamera final : public QObject {
    Q_OBJECT

public:
    struct Limits {
        std::chrono::milliseconds load { 20'000 }; // from the start of the load
        std::chrono::milliseconds capture { 30'000 }; // the whole capture, at most
        std::chrono::milliseconds poll { 100 }; // how often `cancelled` is asked
        std::chrono::milliseconds afterScript { 450 };
        // After the window grows to the whole page, before it is first looked at: software
        // drawing of a 2,560 × 4,000 page needs far more than 350 ms; the page is then taken
        // once it stops changing.
        std::chrono::milliseconds afterResize { 700 };
    };

    static constexpr int tallest = 4000; // CSS pixels of a full page
    static constexpr int widestImage = 1440;
    static constexpr int keptProblems = 30;

    PageCamera(TaskRunner& runner, const SessionClock& clock, Limits limits, QObject* parent = nullptr);
    ~PageCamera() override;

    // Starts the capture; `done` comes once, later. `ports` are the local ports an
    // offline page may reach besides its own files.
    void capture(const PageCapture::Request& request, const QSet<int>& ports,
        std::function<void(PageCapture::Shot)> done);

    // A script's result as the agent reads it.
    static QString describe(const QJsonValue& value);
    // The picture scaled to `width` pixels (aspect kept), on white, as JPEG at 82.
    static std::optional<QByteArray> jpeg(const QImage& image, int width);

    // The sentences a capture can fail with.
    static QString nothingAnswering();

private:
    void loadPage();
    void loaded(const QWebEngineLoadingInfo& info);
    // The wait after the load, left out for a verdict on a page that runs nothing.
    void waitIfScripted();
    void afterLoad();
    void runScript();
    void measure();
    void take();
    void take(const QImage& picture);
    // Grabs the page into a picture made and first written on the task runner, then hands
    // it to `then`: the first touch of a fresh picture of a tall page costs the thread that
    // makes it far more than drawing into it.
    void grabPage(std::function<void(QImage)> then);
    static QImage blank(QSize size, qreal ratio);
    // Waits until the page reports its new height, then looks at it every 200 ms until
    // three looks agree; each wait at most `maxLooks` times.
    void whenResized(int looks);
    void takeWhenStill(const QImage& before, int looks, int same);
    static constexpr int maxLooks = 15;
    void watch();
    void finishLoading(std::optional<QString> failure);
    void answer(PageCapture::Shot shot);
    void fail(const QString& failure, bool withProblems);
    void addProblem(const QString& line);
    bool answered() const { return !m_done; }
    // Runs `step` after `delay`, unless the capture was answered meanwhile.
    void after(std::chrono::milliseconds delay, std::function<void()> step);

    TaskRunner& m_runner;
    const SessionClock& m_clock;
    Limits m_limits;
    PageCapture::Request m_request;
    PageProfile* m_profile = nullptr;
    PageBridge* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    QList<QString> m_problems;
    std::function<void(PageCapture::Shot)> m_done;
    bool m_waitingForLoad = false;
    QTimer m_watchdog;
    QTimer m_loadLimit;
    QDateTime m_end; // the earlier of the deadline and the whole capture's limit
    TaskHandle m_work; // the comparison or encoding running on the task runner
    PageCapture::Shot m_shot;
    int m_height = 0;
    QString m_scriptId;
};

} // namespace qh

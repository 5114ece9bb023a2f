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

class QQuickWidget;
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
        // From the moment the page is to be taken until it has been seen whole at its size;
        // it ends a poll before the capture's own limit when that comes first.
        std::chrono::milliseconds drawing { 10'000 };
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
    static QString unfinishedDrawing();

    // Whether every pixel of a look was drawn by the page: the view's surface is cleared
    // to transparent behind the page, and the page itself always draws opaque.
    static bool whole(const QImage& look);

private:
    void loadPage();
    void loaded(const QWebEngineLoadingInfo& info);
    // The wait after the load, left out for a verdict on a page that runs nothing.
    void waitIfScripted();
    void afterLoad();
    void runScript();
    void measure();
    void take(const QImage& picture);
    // Grabs the page into a picture made and first written on the task runner, then hands
    // it to `then`: the first touch of a fresh picture of a tall page costs the thread that
    // makes it far more than drawing into it.
    void grabPage(std::function<void(QImage)> then);
    static QImage blank(QSize size, qreal ratio);
    // What the view shows where the page has not drawn yet: nothing, so a look tells.
    // Asked again before every look, as the engine may make its surface anew.
    void clearBehindPage();
    // The page is taken once it has drawn at its size: the page reports two of its frames
    // at the new height, then it is looked at until two looks in a row are whole and the
    // same. A page that keeps moving is taken at its `maxLooks`th whole look. Past the
    // drawing limit the capture fails rather than hand back a picture drawn in part.
    void whenDrawn();
    void askFrames();
    void framesDrawn(const QJsonValue& height);
    void takeWhenStill(const QImage& before, int wholeLooks);
    static constexpr int maxLooks = 3;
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
    QPointer<QQuickWidget> m_surface; // the view's drawing surface, once its colour is kept clear
    QList<QString> m_problems;
    std::function<void(PageCapture::Shot)> m_done;
    bool m_waitingForLoad = false;
    QTimer m_watchdog;
    QTimer m_loadLimit;
    QTimer m_drawLimit;
    QDateTime m_end; // the earlier of the deadline and the whole capture's limit
    TaskHandle m_work; // the comparison or encoding running on the task runner
    PageCapture::Shot m_shot;
    int m_height = 0;
    QString m_scriptId;
    QString m_framesId; // every ask for the page's frames starts with it
    int m_frameAsks = 0;
    bool m_waitingForFrames = false;
};

} // namespace qh

#include "Pages/FolderScheme.h"
#include "Pages/PageAddress.h"
#include "Pages/PageProfile.h"
#include "Pages/PageTools.h"
#include "StallWatch.h"
#include "Support/ThreadPoolRunner.h"
#include "Support/TimerClock.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace qh {
namespace {

// A page as tall as a full-page capture takes (4,000 pixels), drawn to the bottom.
struct TallPage {
    QTemporaryDir dir;
    QString folder;

    TallPage()
    {
        folder = QFileInfo(dir.path()).canonicalFilePath();
        QFile index(folder + QStringLiteral("/index.html"));
        (void)index.open(QIODevice::WriteOnly);
        index.write("<!doctype html><title>bench</title><body style='margin:0'><h1>Tide tables</h1>"
                    "<div style='height:10000px;background:linear-gradient(#2a9d8f,#e76f51)'></div>");
    }
};

void reportStalls(const char* what, const bench::StallWatch& watch)
{
    QTextStream(stderr) << what << ": longest GUI-thread stall " << QString::number(watch.longestMs(), 'f', 1)
                        << " ms\n"
                        << watch.report();
}

struct ShownView {
    double drawingMs = 0; // the longest stall before the grab: the engine's own drawing
    double withGrabMs = 0; // and with one plain grab of the whole view
};

// The floor: the same page loaded into a view of the capture's size, shown out of sight as
// the camera's is, left to draw, then grabbed once; the longest GUI-thread stall from making
// the view to the drawn page, and to the grab. The first is what the engine itself costs
// the GUI thread for any view that tall, whoever takes the picture; the second adds one
// plain `QWidget::grab`.
ShownView shownViewStallMs(ThreadPoolRunner& runner, const TallPage& page, int width, int height)
{
    bench::StallWatch watch;
    PageProfile profile(runner);
    profile.scheme().setRoot(page.folder);
    auto* web = new QWebEnginePage(profile.profile());
    auto* view = new QWebEngineView();
    bool loaded = false;
    watch.span(QStringLiteral("view made, shown and asked to load"), [&] {
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setPage(web);
        view->resize(width, height);
        view->show();
        QObject::connect(web, &QWebEnginePage::loadingChanged, [&loaded](const QWebEngineLoadingInfo& info) {
            loaded = loaded || info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        });
        web->load(PageAddress::address(page.folder + QStringLiteral("/index.html"), page.folder));
    });
    watch.runUntil([&loaded] { return loaded; });
    // Long enough for a quiet machine to draw a page that tall.
    QElapsedTimer settle;
    settle.start();
    watch.runUntil([&settle] { return settle.elapsed() > 700; });
    ShownView shown;
    shown.drawingMs = watch.longestMs();
    watch.span(QStringLiteral("grab"), [&] {
        const QImage image = view->grab(QRect(0, 0, width, height)).toImage();
        benchmark::DoNotOptimize(image.constBits());
    });
    shown.withGrabMs = watch.longestMs();
    reportStalls("shown view", watch);
    delete view;
    delete web;
    return shown;
}

// What the GUI thread did per full-page capture before it went to the task runner: the
// two comparisons of whole looks that find a still page, and the scaling and encoding of
// the taken one, on a 1,280 × 4,000 picture.
double movedWorkMs()
{
    QImage look(1280, PageCamera::tallest, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&look);
    QLinearGradient gradient(0, 0, 0, look.height());
    gradient.setColorAt(0, QColor(42, 157, 143));
    gradient.setColorAt(1, QColor(231, 111, 81));
    painter.fillRect(look.rect(), gradient);
    painter.end();
    const QImage again = look.copy();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 2; ++i)
        benchmark::DoNotOptimize(look == again);
    benchmark::DoNotOptimize(PageCamera::jpeg(look, 1280));
    return clock.nsecsElapsed() / 1e6;
}

// One look_at_page capture of the 4,000-pixel page, full page and 1,280 wide, from the
// request to the JPEG: the longest stretch the GUI thread is busy without a break (target
// under one frame, 16.7 ms), over the engine's own drawing of a shown view that tall
// measured in the same run (`ratio`, target 1.5 or less; `shown_view_stall_ms` adds one
// plain grab to it), and the work moved off the GUI thread. On standard error, what fills
// each stretch longer than a frame. Where memory is slow to fault in, the first drawing of
// a 1,280 × 4,000 view (a fresh 20 MB image in the engine's widget and in the window)
// costs the GUI thread well over a frame by itself: `drawing_stall_ms` is then what the
// camera cannot go below while its view is as tall as the page.
void BM_PageCaptureGuiStall(benchmark::State& state)
{
    TallPage page;
    ThreadPoolRunner runner(4);
    TimerClock clock;
    PageCamera::Limits limits;
    limits.afterScript = std::chrono::milliseconds(0);
    PageTools tools(runner, clock, limits);
    const auto capture = [&](bench::StallWatch& watch) {
        PageCapture::Request request;
        request.page = QUrl::fromLocalFile(page.folder + QStringLiteral("/index.html"));
        request.folder = page.folder;
        request.fullPage = true;
        request.cancelled = [] { return false; };
        std::optional<PageCapture::Shot> shot;
        watch.span(QStringLiteral("capture asked for"),
            [&] { tools.capture(request, [&shot](PageCapture::Shot taken) { shot = std::move(taken); }); });
        watch.runUntil([&shot] { return shot.has_value(); });
        return shot && shot->image && !shot->failure;
    };
    {
        // The engine's start is in neither figure.
        bench::StallWatch warm;
        capture(warm);
        shownViewStallMs(runner, page, 1280, PageCamera::tallest);
    }
    double longest = 0;
    ShownView floor;
    for (auto _ : state) {
        bench::StallWatch watch;
        if (!capture(watch))
            state.SkipWithError("the capture failed");
        longest = std::max(longest, watch.longestMs());
        reportStalls("capture", watch);
        const ShownView shown = shownViewStallMs(runner, page, 1280, PageCamera::tallest);
        floor.drawingMs = std::max(floor.drawingMs, shown.drawingMs);
        floor.withGrabMs = std::max(floor.withGrabMs, shown.withGrabMs);
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["drawing_stall_ms"] = floor.drawingMs;
    state.counters["shown_view_stall_ms"] = floor.withGrabMs;
    state.counters["ratio"] = longest / std::max(floor.drawingMs, 0.001);
    state.counters["moved_off_gui_ms"] = movedWorkMs();
}
BENCHMARK(BM_PageCaptureGuiStall)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

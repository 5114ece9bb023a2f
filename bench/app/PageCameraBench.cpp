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

// The floor: the same page loaded into a view of the capture's size, shown out of sight as
// the camera's is, and grabbed once; the longest GUI-thread stall from making the view to
// the grab. This is what the engine itself and the one grab cost the GUI thread.
double shownViewStallMs(ThreadPoolRunner& runner, const TallPage& page, int width, int height)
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
    // As long as the camera leaves a tall page to draw before its first look.
    QElapsedTimer settle;
    settle.start();
    watch.runUntil([&settle] { return settle.elapsed() > 700; });
    watch.span(QStringLiteral("grab"), [&] {
        const QImage image = view->grab(QRect(0, 0, width, height)).toImage();
        benchmark::DoNotOptimize(image.constBits());
    });
    const double longest = watch.longestMs();
    reportStalls("shown view", watch);
    delete view;
    delete web;
    return longest;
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
// under one frame, 16.7 ms), over the floor above measured in the same run (`ratio`,
// target 1.5 or less), and the work moved off the GUI thread. On standard error, what
// fills each stretch longer than a frame.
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
    double floor = 0;
    for (auto _ : state) {
        bench::StallWatch watch;
        if (!capture(watch))
            state.SkipWithError("the capture failed");
        longest = std::max(longest, watch.longestMs());
        reportStalls("capture", watch);
        floor = std::max(floor, shownViewStallMs(runner, page, 1280, PageCamera::tallest));
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["shown_view_stall_ms"] = floor;
    state.counters["ratio"] = longest / std::max(floor, 0.001);
    state.counters["moved_off_gui_ms"] = movedWorkMs();
}
BENCHMARK(BM_PageCaptureGuiStall)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

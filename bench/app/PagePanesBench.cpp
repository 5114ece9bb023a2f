/*
 * Measures panning a 1920 × 1080 canvas over twelve build cards whose page panes are live web
 * views, against the same pan where every card shows a kept still picture. PaneTable builds a
 * session, a shown CanvasWidget and a PagePaneOverlays painted through the canvas's frame hook.
 * Its panFrame nudges the camera and renders. The benchmark writes a one-colour page to a
 * temporary folder and builds the still table, then the live one. It waits up to 30 seconds for
 * the live pages to load and reads resident memory from /proc before and after, to charge each
 * live view.
 */
#include "BigDeck.h"
#include "BuildMode/Snapshots.h"
#include "BuildSide/PagePreviews.h"
#include "Canvas/CanvasWidget.h"
#include "Canvas/PagePaneOverlays.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Support/ThreadPoolRunner.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace qh {
namespace {

// A host with no store and no running builds that reports reduced motion, so the tables do no
// saving.
class PanesBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    QList<RunningBuild> runningBuilds() const override { return {}; }
    void stopBuild(const QUuid&) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

const QSize panesView(1920, 1080);

// Twelve finished build cards, six by two, each showing the folder's one-colour page.
Project pageDeck(const QString& folder)
{
    Project deck = Project::create(QUuid::createUuid(), QStringLiteral("Pages"), bench::someTime);
    for (int i = 0; i < 12; ++i) {
        Card card;
        card.id = QUuid::createUuid();
        card.serial = i;
        // Only the first card is the root; the other eleven are builds.
        card.origin = i == 0 ? CardOrigin::Root : CardOrigin::Build;
        card.title = QStringLiteral("Build %1 of the tide page").arg(i);
        BuildRun run = BuildRun::make(AgentKind::ClaudeCode, folder, QStringLiteral("Make the page"),
            BuildRun::Status::Done, bench::someTime, std::nullopt, std::nullopt, BuildAccess::Edit);
        run.endedAt = bench::someTime.addSecs(60);
        run.preview = QStringLiteral("index.html");
        card.build = run;
        // The cards sit in a 6 × 2 grid, 340 apart across and 600 down: card 7 lands at x = 340, y
        // = 600.
        card.x = (i % 6) * 340;
        card.y = (i / 6) * 600;
        card.height = 560;
        card.userPositioned = true;
        card.metrics = Card::currentMetrics;
        card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
        card.createdAt = bench::someTime;
        deck.cards.insert(card.id, card);
    }
    // Set to follow the serials 0 to 11 given above.
    deck.nextSerial = 12;
    return deck;
}

// A shown table over the deck with its page panes, at most `live` of them live.
struct PaneTable {
    // host and clock are declared before session, so they are built before the session takes them;
    // reordering the fields would hand it members not yet constructed.
    PaneTable(Project deck, ThreadPoolRunner& runner, PagePreviews& previews, int live)
        : session(std::move(deck), host, clock)
    {
        session.navigator().resizeViewport(QSizeF(panesView));
        session.navigator().placeCamera(Camera { 1000, 560, 0.75 });
        canvas = std::make_unique<CanvasWidget>(session);
        canvas->resize(panesView);
        PagePaneOverlays::Services services;
        services.pane.runner = &runner;
        services.pane.previews = &previews;
        panes = new PagePaneOverlays(*canvas, services);
        // A limit of 0, as the still table uses, keeps every pane on its still picture.
        panes->setLimit(live);
        // The hook holds the pointer by value, so each canvas render paints the panes over the
        // frame.
        canvas->setFrameHook([panes = panes](QPainter& painter) { panes->paintFrame(painter); });
        canvas->show();
        image = QImage(panesView, QImage::Format_RGB32);
    }
    // One step of a pan to and fro, with the panes placed, then the frame.
    void panFrame(int step)
    {
        // Even steps pan 6 right and odd steps 6 left, so the camera swings to and fro in place:
        // step 0 moves +6, step 1 moves back.
        session.navigator().pan(QSizeF(step % 2 == 0 ? 6 : -6, 0));
        stillFrame();
    }
    void stillFrame()
    {
        canvas->render(&image);
        // Running events after the render lets the panes' posted work fall inside each frame's
        // time.
        QCoreApplication::processEvents();
    }

    PanesBenchHost host;
    ManualClock clock;
    ProjectSession session;
    std::unique_ptr<CanvasWidget> canvas;
    PagePaneOverlays* panes = nullptr;
    QImage image;
};

double secondsPerPan(PaneTable& table, int frames)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        table.panFrame(i);
    // The mean per frame: for example, 40 frames in 0.2 s give 0.005 s.
    return timer.nsecsElapsed() / 1e9 / frames;
}

// Resident memory of this process and of the engine's helpers below it, in MB.
double panesResidentMegabytes()
{
    // VmRSS is in kB, so it is divided by 1024; a missing file or line counts 0. For example,
    // "VmRSS: 204800 kB" gives 200.
    const auto resident = [](const QString& status) {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return 0.0;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        return 0.0;
    };
    double total = resident(QStringLiteral("/proc/self/status"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    QHash<QString, QString> parentOf;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields are read after the last ")" so that a command name holding spaces or ")"
        // cannot shift them; field 0 is the state and field 1 the parent pid.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, QString::fromLatin1(fields[1]));
    }
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QString up = it.value();
        // Checks up to four ancestors, so helpers up to four levels below this process are
        // counted, each once thanks to the break.
        for (int depth = 0; depth < 4 && !up.isEmpty(); ++depth) {
            if (up == self) {
                total += resident(QStringLiteral("/proc/%1/status").arg(it.key()));
                break;
            }
            up = parentOf.value(up);
        }
    }
    return total;
}

// Panning a table of twelve build cards that show their pages: the frame with four live
// panes over it against, as the floor in the same run, the same frame where every card
// shows its still picture. ratio <= 1.5.
void BM_PanWithLivePanes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    QFile page(QDir(folder).filePath("index.html"));
    (void)page.open(QIODevice::WriteOnly);
    page.write("<!doctype html><body style=\"margin:0;background:#2a9d8f\"><h1>Tides</h1></body>");
    page.close();
    ThreadPoolRunner runner(2);
    const Project deck = pageDeck(folder);

    PagePreviews stillPreviews;
    PaneTable stills(deck, runner, stillPreviews, 0);
    QImage picture(600, 200, QImage::Format_RGB32);
    picture.fill(QColor(42, 157, 143));
    // Every card gets a kept picture, so the floor table paints stills and loads no page.
    for (const QUuid& id : deck.cards.keys())
        stills.panes->keepStill(id, QString(), picture);

    // What the live views add, their renderers included.
    const double withoutViews = panesResidentMegabytes();
    PagePreviews livePreviews;
    PaneTable live(deck, runner, livePreviews, PagePaneOverlays::most);
    // The live pages load and draw before the timing starts.
    QElapsedTimer loading;
    loading.start();
    // Stops once `most` pages report Loaded, or after 30 s, rendering frames between 20 ms sleeps.
    while (loading.elapsed() < 30000) {
        live.stillFrame();
        int loaded = 0;
        for (const PagePreviews::Reach reach : livePreviews.reach())
            loaded += reach == PagePreviews::Reach::Loaded;
        if (loaded >= PagePaneOverlays::most)
            break;
        QThread::msleep(20);
    }
    const double withViews = panesResidentMegabytes();
    for (int i = 0; i < 20; ++i)
        live.panFrame(i); // warm
    // Renders the floor table once before it is timed.
    stills.stillFrame();
    int step = 0;
    for (auto _ : state)
        live.panFrame(step++);
    // The floor and the measured figure come from two separate 40-frame runs after the loop, so
    // the ratio does not use the loop's own time.
    const double floor = secondsPerPan(stills, 40);
    const double measured = secondsPerPan(live, 40);
    state.counters["live_panes"] = double(live.panes->liveCards().size());
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
    state.counters["mb_per_live_view"]
        = (withViews - withoutViews) / std::max<qsizetype>(1, live.panes->liveCards().size());
}
BENCHMARK(BM_PanWithLivePanes)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

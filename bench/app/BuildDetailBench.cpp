/*
 * Measures the build detail's drawing cost against a plain-card baseline taken in the same run.
 * One benchmark paints an open card with a large failed run and compares it with a plain card that
 * has the same body. The other paints a long diff in a DiffView and compares it with plain lines.
 * It then reads a real git diff on a worker pool while StallWatch times how long the GUI thread is
 * blocked. Time comes from threadSeconds and is reported through SetIterationTime.
 */
#include "../ThreadClock.h"
#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "BigDeck.h"
#include "BuildMode/GitRunner.h"
#include "BuildMode/Snapshots.h"
#include "BuildUI/DiffReader.h"
#include "BuildUI/DiffView.h"
#include "OpenCard/OpenCardHost.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Session/SessionOverlays.h"
#include "StallWatch.h"
#include "Support/ThreadPoolRunner.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <future>

namespace qh {
namespace {

using bench::someTime;
using bench::threadSeconds;

// A session host with no store and no provider that asks for reduced motion.
class BuildDetailBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// A finished run of 600 steps, 200 changed files and 100 lines of error output.
BuildRun bigBuildRun()
{
    // The run is made Failed, so its error output is what the detail folds.
    BuildRun run
        = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/srv/site"), QStringLiteral("Make the site"),
            BuildRun::Status::Failed, someTime, std::nullopt, std::nullopt, BuildAccess::Edit);
    const BuildStep::Kind kinds[] = { BuildStep::Kind::Command, BuildStep::Kind::Edit, BuildStep::Kind::Read,
        BuildStep::Kind::Search, BuildStep::Kind::Message };
    for (int i = 0; i < 600; ++i) {
        BuildStep step;
        step.id = QString::number(i);
        // The five kinds repeat, so step i is an Edit when i % 5 == 1, which gives 120 edit steps.
        step.kind = kinds[i % 5];
        step.title = QStringLiteral("Step %1 of the work").arg(i);
        // The step details name 200 distinct files; step 205 names src/file5.js again.
        step.detail = QStringLiteral("src/file%1.js").arg(i % 200);
        step.output = QStringLiteral("output line\n").repeated(3);
        // Steps 0, 37, …, 592 fail, which is 17 in all.
        step.state = i % 37 == 0 ? BuildStep::State::Failed : BuildStep::State::Ok;
        step.at = someTime.addSecs(i);
        // Only edit steps list a touched file, and it is their detail path.
        if (step.kind == BuildStep::Kind::Edit)
            step.files = QList<QString> { *step.detail };
        run.steps.append(step);
    }
    for (int i = 0; i < 200; ++i) {
        FileChange change;
        // Change paths are padded to three digits, so change 7 is src/file007.js.
        change.path = QStringLiteral("src/file%1.js").arg(i, 3, 10, QLatin1Char('0'));
        change.kind = FileChange::Kind::Modified;
        change.added = i;
        change.removed = i / 2;
        run.changes.append(change);
    }
    QStringList errors;
    for (int i = 0; i < 100; ++i)
        errors.append(QStringLiteral("error: something failed at line %1").arg(i));
    // This gives 100 lines of error text.
    run.errorDetail = errors.join(QLatin1Char('\n'));
    // The before and after snapshot ids are set, so the run has a diff to offer.
    run.before = QStringLiteral("a1");
    run.after = QStringLiteral("b2");
    return run;
}

// The open card's first frame: opened, laid out and painted; closed again after.
double openBuildAndPaint(ProjectSession& session, OpenCardHost& layer, const QUuid& id, QImage& frame)
{
    // The timer starts before the open, so the layout and the paint both count.
    const double start = threadSeconds();
    session.overlays().openCard(id);
    // The event loop runs so that posted layout work is done before the render.
    QApplication::processEvents();
    layer.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
    const double seconds = threadSeconds() - start;
    // The card is closed again, so each call opens it from scratch.
    session.overlays().closeCard();
    QApplication::processEvents();
    return seconds;
}

// Opening the finished build card of a big run against opening a plain card with the
// same body, in the same run: the detail lays out only what shows (closed facts, closed
// rows, the error output folded). Target: ratio <= 3.
void BM_OpenBigFinishedRun(benchmark::State& state)
{
    BuildDetailBenchHost host;
    ManualClock clock;
    Project deck = bench::bigDeck(20);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    const QUuid plain = ids.at(3);
    // These are two distinct cards of the 20; only the build and the origin make them differ.
    const QUuid built = ids.at(4);
    const QString body = QStringLiteral("Made the site; the build failed at the end.");
    deck.cards.update(plain, [&](Card& card) { card.body = body; });
    deck.cards.update(built, [&](Card& card) {
        card.body = body;
        card.origin = CardOrigin::Build;
        card.build = bigBuildRun();
    });
    // The session takes a copy of the edited deck.
    ProjectSession session(deck, host, clock);
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("Settings.json")), {});
    KeychainInMemory keychain;
    Preferences prefs(settings, keychain);
    OpenCardHost layer(session, prefs, DeckTheme::paperLight());
    layer.resize(1280, 820);
    layer.show();
    QImage frame(layer.size(), QImage::Format_ARGB32_Premultiplied);
    // A first paint whose time is discarded, so font loading stays out of both measures.
    openBuildAndPaint(session, layer, plain, frame); // warm the fonts
    double floor = 0;
    double measured = 0;
    int rounds = 0;
    for (auto _ : state) {
        floor += openBuildAndPaint(session, layer, plain, frame);
        const double seconds = openBuildAndPaint(session, layer, built, frame);
        measured += seconds;
        // Only the build card's time is reported as the iteration time; the plain card's time goes
        // into the floor.
        state.SetIterationTime(seconds);
        ++rounds;
    }
    state.counters["floorMs"] = floor / rounds * 1e3;
    state.counters["openMs"] = measured / rounds * 1e3;
    // Both totals cover the same rounds, so the ratio needs no division by rounds.
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_OpenBigFinishedRun)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Shows one text, sizes the view to the height that text needs, and paints it. It then clears the
// text, so the next call starts empty.
double showDiffAndPaint(DiffView& view, const QString& text, QImage& frame)
{
    const double start = threadSeconds();
    view.setText(text);
    view.resize(view.width(), view.heightForWidth(view.width()));
    view.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
    const double seconds = threadSeconds() - start;
    view.setText(std::nullopt);
    return seconds;
}

// If the file can't be opened, nothing is written and the caller isn't told.
void writeBenchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A 120,000-character diff shown (400 lines drawn) against 400 plain lines of the same
// length laid out in the same widget: the view splits the text once and draws only the
// lines it keeps. Target: ratio <= 1.5. Also reports the GUI thread's longest stall
// while the diff is read from a real repository (target: under one frame).
void BM_ShowLongDiff(benchmark::State& state)
{
    QString diff = QStringLiteral(
        "diff --git a/big.txt b/big.txt\n--- a/big.txt\n+++ b/big.txt\n@@ -0,0 +1,3000 @@\n");
    // Lines are added until the diff reaches the reader's limit; it is then cut at the limit and
    // an ellipsis line is added.
    while (diff.size() < DiffReader::limit)
        diff += QStringLiteral("+a line of forty characters, give or take\n");
    diff = diff.left(DiffReader::limit) + QStringLiteral("\n\u2026");
    QString plain = QStringLiteral("@@ -1,400 +1,400 @@\n");
    // Together with the hunk header this makes exactly maxLines lines.
    for (int i = 0; i < DiffView::maxLines - 1; ++i)
        plain += QStringLiteral(" a line of forty characters, give or take\n");
    DiffView view(DeckTheme::paperLight());
    view.resize(640, 100);
    // The frame is tall enough for maxLines rows plus a 20-pixel margin.
    QImage frame(
        640, int(DiffView::maxLines * DiffView::lineHeight) + 20, QImage::Format_ARGB32_Premultiplied);
    showDiffAndPaint(view, plain, frame);
    double floor = 0;
    double measured = 0;
    int rounds = 0;
    for (auto _ : state) {
        floor += showDiffAndPaint(view, plain, frame);
        const double seconds = showDiffAndPaint(view, diff, frame);
        measured += seconds;
        state.SetIterationTime(seconds);
        ++rounds;
    }
    state.counters["floorMs"] = floor / rounds * 1e3;
    state.counters["showMs"] = measured / rounds * 1e3;
    state.counters["ratio"] = measured / floor;

    // The read itself, from git on the pool, watched from the GUI thread.
    if (!GitRunner::located())
        return;
    // One folder is the working tree that gets snapshotted; the other holds the snapshots.
    QTemporaryDir folder;
    QTemporaryDir store;
    auto snapshots = std::make_shared<Snapshots>(store.path());
    // Each snapshot runs on a separate thread, and this call blocks until it returns.
    const auto snap = [&] {
        return std::async(std::launch::async, [&] { return snapshots->snapshot(folder.path()); }).get();
    };
    writeBenchFile(folder.filePath(QStringLiteral("keep.txt")), "keep\n");
    const auto before = snap();
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "a line of forty characters, give or take\n";
    // The file is 3000 lines of 41 bytes, or 123,000 bytes, so the diff exceeds the view's limit.
    writeBenchFile(folder.filePath(QStringLiteral("big.txt")), big);
    const auto after = snap();
    // If git fails to make either snapshot, the stall is not reported.
    if (!before || !after)
        return;
    BuildRun run = BuildRun::make(AgentKind::ClaudeCode, folder.path(), QStringLiteral("Write it"),
        BuildRun::Status::Done, someTime, std::nullopt, std::nullopt, BuildAccess::Edit);
    run.before = *before;
    run.after = *after;
    ThreadPoolRunner pool(2);
    DiffReader reader(snapshots, pool);
    DiffView shown(DeckTheme::paperLight());
    shown.resize(640, 100);
    // The view repaints at once when the text arrives, so its painting falls inside the watched
    // time.
    QObject::connect(&reader, &DiffReader::arrived, &shown, [&] {
        shown.setText(reader.text(run, QStringLiteral("big.txt")));
        shown.repaint();
    });
    bench::StallWatch watch;
    watch.span(QStringLiteral("row opened"), [&] { reader.read(run, QStringLiteral("big.txt")); });
    // The loop runs until the reader holds the text for the file or the 20000 bound passes.
    watch.runUntil([&] { return reader.text(run, QStringLiteral("big.txt")).has_value(); }, 20000);
    state.counters["readStallMs"] = watch.longestMs();
}
BENCHMARK(BM_ShowLongDiff)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

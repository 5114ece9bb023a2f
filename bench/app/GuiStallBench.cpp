#include "App/AppModel.h"
#include "BenchLibrary.h"
#include "BigDeck.h"
#include "Desktop/DesktopSettings.h"
#include "Session/ProjectSession.h"
#include "Shell/RootView.h"
#include "Shell/SessionView.h"
#include "StallWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextStream>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// A library of 200 decks whose most recently updated deck, the one that opens first,
// holds 10,000 cards; the others hold 20, apart from `bigOthers` more of 10,000.
struct StallLibrary {
    explicit StallLibrary(int bigOthers)
    {
        QList<Project> decks;
        for (int i = 0; i < 200 - 1 - bigOthers; ++i) {
            decks.append(bench::bigDeck(20));
            decks.back().name = QStringLiteral("Deck %1").arg(i);
        }
        for (int i = 0; i < bigOthers; ++i) {
            decks.append(bench::bigDeck(10'000));
            others.append(decks.back().id);
        }
        Project big = bench::bigDeck(10'000);
        big.updatedAt = big.updatedAt.addDays(1);
        last = big.id;
        decks.append(big);
        library.seed(decks);
    }

    bench::BenchLibrary library;
    QUuid last;
    QList<QUuid> others;
};

// Flags the first paint of the deck on the table once the deck's view is up.
class FirstFrame final : public QObject {
public:
    explicit FirstFrame(RootView& root)
        : m_root(root)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstFrame() override { QCoreApplication::instance()->removeEventFilter(this); }

    void expect(const QUuid& deck)
    {
        m_deck = deck;
        m_painted = false;
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_painted)
            return false;
        SessionView* view = m_root.sessionView();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (view && widget && view->session()->project().id == m_deck && view->isAncestorOf(widget))
            m_painted = true;
        return false;
    }

private:
    RootView& m_root;
    QUuid m_deck;
    bool m_painted = false;
};

void report(const char* what, const bench::StallWatch& watch)
{
    QTextStream(stderr) << what << ": longest GUI-thread stall " << QString::number(watch.longestMs(), 'f', 1)
                        << " ms\n"
                        << watch.report();
}

// From making the program's model and window to the first painted frame of the deck
// that opens first, with the window shown at once as the program does. Reported: the
// longest stretch the GUI thread is busy without a break, and on standard error what
// fills each stretch longer than a frame (16.7 ms).
void BM_GuiStallFromStartToFirstFrame(benchmark::State& state)
{
    StallLibrary decks(0);
    qputenv("QUILLHAVEN_NO_SPLASH", "1");
    double longest = 0;
    for (auto _ : state) {
        bench::StallWatch watch;
        std::unique_ptr<AppModel> app;
        std::unique_ptr<RootView> root;
        DesktopSettings desktop;
        watch.span(QStringLiteral("application model made (settings, keys asked for, library asked for)"),
            [&] { app = decks.library.openApp(false); });
        QObject::connect(app.get(), &AppModel::sessionChanged,
            [&] { watch.mark(QStringLiteral("deck's session made from the loaded deck")); });
        std::unique_ptr<FirstFrame> frame;
        watch.span(QStringLiteral("window made and shown"), [&] {
            root = std::make_unique<RootView>(*app, desktop, decks.library.clock);
            frame = std::make_unique<FirstFrame>(*root);
            frame->expect(decks.last);
            root->resize(1360, 841);
            root->show();
        });
        // After the view's own handler, which was connected when the view was made.
        QObject::connect(app.get(), &AppModel::sessionChanged,
            [&] { watch.mark(QStringLiteral("deck's view built for the session")); });
        watch.runUntil([&] { return frame->painted(); });
        longest = std::max(longest, watch.longestMs());
        if (!frame->painted())
            state.SkipWithError("the deck was never painted");
        report("start to first frame", watch);
        frame.reset();
        root.reset();
        app.reset();
    }
    qunsetenv("QUILLHAVEN_NO_SPLASH");
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_GuiStallFromStartToFirstFrame)->Iterations(2)->Unit(benchmark::kMillisecond);

// Switching between two decks of 10,000 cards in the same library, each time until the
// new deck's first painted frame. Reported as above.
void BM_GuiStallSwitchingLargeDecks(benchmark::State& state)
{
    StallLibrary decks(1);
    qputenv("QUILLHAVEN_NO_SPLASH", "1");
    std::unique_ptr<AppModel> app = decks.library.openApp();
    // Connected before the view is, so it runs first: the session is made by then.
    bench::StallWatch* current = nullptr;
    QObject::connect(app.get(), &AppModel::sessionChanged, [&current] {
        if (current)
            current->mark(QStringLiteral("open deck saved, new deck's session made"));
    });
    DesktopSettings desktop;
    RootView root(*app, desktop, decks.library.clock);
    FirstFrame frame(root);
    root.resize(1360, 841);
    root.show();
    double longest = 0;
    bool toOther = true;
    for (auto _ : state) {
        const QUuid target = toOther ? decks.others.first() : decks.last;
        toOther = !toOther;
        bench::StallWatch watch;
        current = &watch;
        const auto marker = QObject::connect(app.get(), &AppModel::sessionChanged,
            [&] { watch.mark(QStringLiteral("deck's view built for the session")); });
        frame.expect(target);
        watch.span(QStringLiteral("switch asked for"), [&] { app->open(target); });
        watch.runUntil([&] { return frame.painted(); });
        QObject::disconnect(marker);
        current = nullptr;
        if (!frame.painted())
            state.SkipWithError("the deck was never painted");
        longest = std::max(longest, watch.longestMs());
        report("switching decks", watch);
    }
    qunsetenv("QUILLHAVEN_NO_SPLASH");
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_GuiStallSwitchingLargeDecks)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

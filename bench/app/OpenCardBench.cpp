#include "../ThreadClock.h"
#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "BigDeck.h"
#include "Controls/ThoughtField.h"
#include "OpenCard/DeckLayer.h"
#include "OpenCard/OpenCardBack.h"
#include "OpenCard/OpenCardHost.h"
#include "OpenCard/OpenCardOverlay.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionOverlays.h"
#include "support/KeychainInMemory.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace qh {
namespace {

using bench::bigDeck;
using bench::someTime;
using bench::threadSeconds;

// No library and no motion: the figures are the layers' own work, not saving or flights.
class OpenCardBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return !motion; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }

    bool motion = false;
};

// What the notes keystrokes type: words of two to nine letters between spaces.
QString notesTyped(int keys)
{
    QString text;
    int word = 0;
    for (int i = 0; i < keys; ++i) {
        if (word >= 2 + (i * 7 % 8)) {
            text += u' ';
            word = 0;
        } else {
            text += QChar(u'a' + i % 26);
            ++word;
        }
    }
    return text;
}

void pressNoteKey(QWidget& field, QChar typed)
{
    const int key = typed == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (typed.unicode() - u'a');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(typed));
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(typed));
    QApplication::sendEvent(&field, &release);
}

// A notes keystroke on a 10,000-card deck with the card's back open: the key into the
// notes field, the session's setNotes it sends, the overlay renewing its card and the
// repaint that follows. Floor, in the same run: the same setNotes on a session of the
// same deck with no overlay, its posted work run too. Target: ratio <= 1.5.
void BM_NotesKeystrokeWithBackOpen10k(benchmark::State& state)
{
    constexpr int keys = 100;
    const QString typed = notesTyped(keys);
    OpenCardBenchHost host;
    ManualClock clock;
    const Project deck = bigDeck(10'000);
    const QUuid id = deck.cards.sortedKeys().at(5);
    ProjectSession bare(deck, host, clock);
    ProjectSession open(deck, host, clock);

    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("Settings.json")), {});
    KeychainInMemory keychain;
    Preferences prefs(settings, keychain);
    OpenCardHost layer(open, prefs, DeckTheme::paperLight());
    layer.resize(1280, 820);
    layer.show();
    open.edits().openBack(id, true);
    QApplication::processEvents();
    ThoughtField* notes
        = layer.overlay() && layer.overlay()->back() ? layer.overlay()->back()->notesField() : nullptr;
    if (!notes) {
        state.SkipWithError("the card's back did not open with its notes field");
        return;
    }

    double floor = 0;
    double measured = 0;
    int round = 0;
    for (auto _ : state) {
        // Each round starts from empty notes on both sessions, outside the timing.
        notes->setText(QString());
        open.edits().setNotes(id, QString());
        bare.edits().setNotes(id, QString());
        QApplication::processEvents();

        const double floorStart = threadSeconds();
        for (int i = 0; i < keys; ++i) {
            bare.edits().setNotes(id, typed.left(i + 1));
            QApplication::processEvents();
        }
        const double floorSeconds = threadSeconds() - floorStart;

        const double start = threadSeconds();
        for (int i = 0; i < keys; ++i) {
            pressNoteKey(*notes, typed.at(i));
            QApplication::processEvents();
        }
        const double seconds = threadSeconds() - start;

        const Card* card = open.project().cards.find(id);
        if (!card || card->notes != typed || bare.project().cards.find(id)->notes != typed) {
            state.SkipWithError("the typed notes did not reach the session");
            return;
        }
        floor += floorSeconds;
        measured += seconds;
        state.SetIterationTime(seconds / keys);
        ++round;
    }
    state.counters["floorUs"] = floor / double(round * keys) * 1e6;
    state.counters["keystrokeUs"] = measured / double(round * keys) * 1e6;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_NotesKeystrokeWithBackOpen10k)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

// A deck of 2,000 cards whose first `kept` cards are kept.
Project deckKeeping(int kept)
{
    Project deck = bigDeck(2'000);
    const QList<QUuid> ids = deck.cards.sortedKeys();
    for (int i = 0; i < kept; ++i)
        deck.cards.update(ids[i], [](Card& card) {
            card.kept = true;
            card.keptAt = someTime.addSecs(60);
        });
    return deck;
}

// My Deck's first frame (the layer made, sized and painted) and one scroll step painted
// after it; the thread time both take.
double myDeckFirstFrameAndScroll(ProjectSession& session, QImage& frame)
{
    const double start = threadSeconds();
    {
        DeckLayer layer(session, DeckTheme::paperLight());
        layer.resize(frame.size());
        layer.render(&frame);
        layer.scrollTo(layer.scrollOffset() + 120);
        layer.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    return threadSeconds() - start;
}

// My Deck of 2,000 kept cards: its first frame and a scroll step, against the same for
// 12 kept cards of a deck of the same size (the floor, measured in the same run): only
// the rows in view are laid out and painted, so ratio <= 1.5.
void BM_MyDeckKept2000(benchmark::State& state)
{
    OpenCardBenchHost host;
    ManualClock clock;
    ProjectSession many(deckKeeping(2'000), host, clock);
    ProjectSession few(deckKeeping(12), host, clock);
    QImage frame(1100, 760, QImage::Format_ARGB32_Premultiplied);
    // The fonts and the shadow caches warm once, outside the timing.
    myDeckFirstFrameAndScroll(few, frame);

    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        floor += myDeckFirstFrameAndScroll(few, frame);
        const double seconds = myDeckFirstFrameAndScroll(many, frame);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["floorMs"] = floor / double(state.iterations()) * 1e3;
    state.counters["keptMs"] = measured / double(state.iterations()) * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_MyDeckKept2000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A card with words enough to fill a 700-point face.
Project deckWithLongCard(int cards, QUuid& id, int paragraphs = 40)
{
    Project deck = bigDeck(cards);
    id = deck.cards.sortedKeys().at(5);
    deck.cards.update(id, [paragraphs](Card& card) {
        QString body;
        for (int i = 0; i < paragraphs; ++i)
            body
                += QStringLiteral("A paragraph of the card's body, long enough to wrap over a line or two. ");
        card.body = body;
    });
    return deck;
}

// Report: one frame of the open card turning over at 540 x 700, painted from the faces'
// pictures under the flip, against the 16.7 ms of a 60 Hz frame (ratio = frame / 16.7 ms).
// The same overlay's frame at rest, its live faces painted, is printed beside it.
void openCardFlipFrames(benchmark::State& state, int paragraphs)
{
    OpenCardBenchHost host;
    host.motion = true;
    ManualClock clock;
    QUuid id;
    ProjectSession session(deckWithLongCard(2'000, id, paragraphs), host, clock);
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("Settings.json")), {});
    KeychainInMemory keychain;
    Preferences prefs(settings, keychain);
    prefs.setOpenStyle(QStringLiteral("focus"));
    OpenCardHost layer(session, prefs, DeckTheme::paperLight());
    layer.resize(1280, 810); // focus: 540 wide, 700 tall
    layer.show();
    session.overlays().openCard(id);
    OpenCardOverlay* overlay = layer.overlay();
    if (!overlay) {
        state.SkipWithError("the card did not open");
        return;
    }
    while (overlay->isMoving())
        QApplication::processEvents();
    QImage frame(layer.size(), QImage::Format_ARGB32_Premultiplied);
    const double restStart = threadSeconds();
    overlay->render(&frame);
    const double rest = threadSeconds() - restStart;
    state.counters["cardW"] = overlay->cardRect().width();
    state.counters["cardH"] = overlay->cardRect().height();
    qreal lowest = overlay->cardRect().height();
    qreal highest = lowest;

    double measured = 0;
    int frames = 0;
    bool back = false;
    for (auto _ : state) {
        if (!overlay->isMoving()) {
            // A new turn; its first frame pictures the faces, once a turn.
            back = !back;
            overlay->turn(back ? PanelState::OpenSide::Back : PanelState::OpenSide::Front);
            overlay->render(&frame);
        }
        QApplication::processEvents();
        const double start = threadSeconds();
        overlay->render(&frame);
        const double seconds = threadSeconds() - start;
        benchmark::DoNotOptimize(frame.constBits());
        lowest = std::min(lowest, overlay->cardRect().height());
        highest = std::max(highest, overlay->cardRect().height());
        measured += seconds;
        ++frames;
        state.SetIterationTime(seconds);
    }
    const double frameMs = measured / frames * 1e3;
    state.counters["restMs"] = rest * 1e3;
    state.counters["frameMs"] = frameMs;
    state.counters["ratio"] = frameMs / 16.7;
    state.counters["lowH"] = lowest;
    state.counters["highH"] = highest;
}

void BM_OpenCardFlipFrame540x700(benchmark::State& state)
{
    openCardFlipFrames(state, 40);
}
BENCHMARK(BM_OpenCardFlipFrame540x700)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// The same for a short card whose back is taller than its front: every frame of the turn
// joins the top and the foot of a side's picture at the height the spring has reached.
void BM_OpenCardFlipFrameGrowing540(benchmark::State& state)
{
    openCardFlipFrames(state, 1);
}
BENCHMARK(BM_OpenCardFlipFrameGrowing540)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// Opening a card on 10,000 cards without motion: the overlay made with both faces, and
// its first frame. Floor, in the same run: the same on a deck of 12 cards. Report.
double openCardFirstFrame(ProjectSession& session, OpenCardHost& layer, const QUuid& id, QImage& frame)
{
    const double start = threadSeconds();
    session.overlays().openCard(id);
    if (layer.overlay())
        layer.overlay()->render(&frame);
    const double seconds = threadSeconds() - start;
    session.overlays().closeCard();
    QApplication::processEvents();
    return seconds;
}

void BM_OpenCardOn10k(benchmark::State& state)
{
    OpenCardBenchHost host;
    ManualClock clock;
    QUuid bigID;
    QUuid smallID;
    ProjectSession big(deckWithLongCard(10'000, bigID), host, clock);
    ProjectSession small(deckWithLongCard(12, smallID), host, clock);
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("Settings.json")), {});
    KeychainInMemory keychain;
    Preferences prefs(settings, keychain);
    OpenCardHost bigLayer(big, prefs, DeckTheme::paperLight());
    OpenCardHost smallLayer(small, prefs, DeckTheme::paperLight());
    for (OpenCardHost* layer : { &bigLayer, &smallLayer }) {
        layer->resize(1280, 820);
        layer->show();
    }
    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);
    openCardFirstFrame(small, smallLayer, smallID, frame); // fonts warm outside the timing
    double floor = 0;
    double measured = 0;
    for (auto _ : state) {
        floor += openCardFirstFrame(small, smallLayer, smallID, frame);
        const double seconds = openCardFirstFrame(big, bigLayer, bigID, frame);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["floorMs"] = floor / double(state.iterations()) * 1e3;
    state.counters["openMs"] = measured / double(state.iterations()) * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_OpenCardOn10k)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh

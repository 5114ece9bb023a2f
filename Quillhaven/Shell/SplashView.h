#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Support/SessionClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qh {

// The opening animation over the main window: the logo's back card fans out, the
// wordmark rises beneath it, and the whole picture fades; then `finished` is emitted,
// once. With less motion the finished picture only fades. QUILLHAVEN_NO_SPLASH=1 (that
// value only) skips it: `finished` comes at once from start().
class SplashView final : public QWidget {
    Q_OBJECT

public:
    SplashView(const DeckTheme& theme, bool reduceMotion, SessionClock& clock, QWidget* parent = nullptr);
    ~SplashView() override;

    // The logo's side, the gap under it and the wordmark's size; the wordmark comes up
    // from this far below its place.
    struct Style {
        qreal logoSide = 84;
        qreal gap = 18;
        qreal wordmarkSize = 26;
        qreal wordmarkDrop = 4;
    };

    // Begins the timeline; called once when the splash is shown.
    void start();

    void setTheme(const DeckTheme& theme);

    static bool skippedByEnvironment();

    // The timeline, in seconds from start().
    static constexpr double turnDelay = 0.12;
    static constexpr double wordmarkDelay = 0.3;
    static constexpr double wordmarkDuration = 0.35;
    static constexpr double hold = 1.05;
    static constexpr double reducedHold = 0.6;
    static constexpr double fadeDuration = 0.35;
    static constexpr double doneAfterFade = 0.36;

    // What is drawn `t` seconds after start().
    struct Frame {
        double turn = 0;
        double wordmark = 0; // 0 hidden and 4 points low, 1 in place
        double opacity = 1;
    };
    static Frame frameAt(double t, bool reduceMotion);

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    bool m_reduceMotion;
    Style m_look;
    SessionClock& m_clock;
    bool m_started = false;
    QElapsedTimer m_elapsed;
    QTimer m_frames;
    std::unique_ptr<SessionClock::Wait> m_fadeWait;
    std::unique_ptr<SessionClock::Wait> m_doneWait;
};

} // namespace qh

/*
 * Tests for the splash view, driven by a manual clock instead of real time. They check that
 * finished fires exactly once at the end of the timeline, at 1410 ms with motion and 960 ms with
 * reduced motion. They also check that the QUILLHAVEN_NO_SPLASH variable skips the splash only
 * when it is "1", that frameAt gives the expected turn, wordmark and opacity at chosen seconds,
 * and that the finished picture is drawn on the canvas colour. The fixture clears the variable
 * before each test and afterwards restores its earlier value or absence, so the environment the
 * tests run in can't change their results.
 */
#include "Shell/SplashView.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qh;
using namespace std::chrono_literals;

namespace {

class SplashViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the value and whether the variable was set are kept, because a set-but-empty
        // variable and an unset one have to be restored differently.
        m_saved = qgetenv("QUILLHAVEN_NO_SPLASH");
        m_had = qEnvironmentVariableIsSet("QUILLHAVEN_NO_SPLASH");
        qunsetenv("QUILLHAVEN_NO_SPLASH");
    }
    void TearDown() override
    {
        if (m_had)
            qputenv("QUILLHAVEN_NO_SPLASH", m_saved);
        else
            qunsetenv("QUILLHAVEN_NO_SPLASH");
    }

private:
    QByteArray m_saved;
    bool m_had = false;
};

TEST_F(SplashViewTest, DoneComesOnceAtTheEndOfTheTimeline)
{
    const struct {
        const char* name;
        bool reduceMotion;
        std::chrono::milliseconds done;
    } cases[] = { { "with motion", false, 1410ms }, { "reduced motion", true, 960ms } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        SplashView splash(DeckTheme::paperLight(), c.reduceMotion, clock);
        QSignalSpy finished(&splash, &SplashView::finished);
        splash.start();
        // start() is called twice; the single emission counted below shows that a second start
        // neither restarts nor doubles the timeline.
        splash.start();
        // Stopping 1 ms short of the end and then stepping 1 ms pins the exact moment of emission;
        // the extra 10 s afterwards must bring no repeat.
        clock.advance(c.done - 1ms);
        EXPECT_EQ(finished.size(), 0);
        clock.advance(1ms);
        EXPECT_EQ(finished.size(), 1);
        clock.advance(10s);
        EXPECT_EQ(finished.size(), 1);
    }
}

TEST_F(SplashViewTest, OnlyTheValueOneSkipsIt)
{
    const struct {
        const char* value;
        bool skipped;
    } cases[] = { { "1", true }, { "true", false }, { "0", false }, { "", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("QUILLHAVEN_NO_SPLASH", c.value);
        ManualClock clock;
        SplashView splash(DeckTheme::paperLight(), false, clock);
        QSignalSpy finished(&splash, &SplashView::finished);
        splash.start();
        // A skip shows as finished being emitted inside start() itself, with no clock advance at
        // all.
        EXPECT_EQ(finished.size(), c.skipped ? 1 : 0);
    }
}

TEST_F(SplashViewTest, FramesTurnRiseAndFade)
{
    const SplashView::Frame start = SplashView::frameAt(0, false);
    EXPECT_EQ(start.turn, 0);
    EXPECT_EQ(start.wordmark, 0);
    EXPECT_EQ(start.opacity, 1);
    // frameAt takes seconds and a reduce-motion flag. With motion, the turn stays exactly 0 at
    // 0.12 s, passes half by 0.5 s and is within 0.05 of 1 at 1.0 s. The wordmark is full at 0.65
    // s, and opacity holds at 1 until 1.05 s and reaches 0 at 1.40 s, 10 ms before the 1410 ms
    // finish.
    EXPECT_EQ(SplashView::frameAt(0.12, false).turn, 0) << "the turn waits 0.12 s";
    EXPECT_GT(SplashView::frameAt(0.5, false).turn, 0.5);
    EXPECT_NEAR(SplashView::frameAt(1.0, false).turn, 1, 0.05);
    EXPECT_EQ(SplashView::frameAt(0.65, false).wordmark, 1);
    EXPECT_EQ(SplashView::frameAt(1.05, false).opacity, 1);
    EXPECT_EQ(SplashView::frameAt(1.40, false).opacity, 0);

    // With reduced motion the turn and wordmark are complete from time zero; only opacity changes,
    // full at 0.6 s and gone by 0.95 s.
    const SplashView::Frame reduced = SplashView::frameAt(0, true);
    EXPECT_EQ(reduced.turn, 1) << "nothing moves with less motion";
    EXPECT_EQ(reduced.wordmark, 1);
    EXPECT_EQ(SplashView::frameAt(0.6, true).opacity, 1);
    EXPECT_EQ(SplashView::frameAt(0.95, true).opacity, 0);
}

TEST_F(SplashViewTest, PaintsTheFinishedPictureOnTheTable)
{
    ManualClock clock;
    // Reduced motion means the first frame after start() is already the finished picture, so no
    // clock advance is needed before grabbing.
    SplashView splash(DeckTheme::paperLight(), true, clock);
    splash.resize(720, 480);
    splash.start();
    const QImage image = splash.grab().toImage();
    QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
    image.save(QStringLiteral(QH_SPECIMEN_DIR "/splash.png"));
    const QColor canvas = DeckTheme::paperLight().canvas;
    // The corner pixel must be exactly the canvas colour, and the central box x 300–419, y 150–329
    // must hold more than 1000 pixels that differ from it.
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), canvas.rgb());
    int inked = 0;
    for (int y = 150; y < 330; ++y)
        for (int x = 300; x < 420; ++x)
            inked += image.pixelColor(x, y).rgb() != canvas.rgb();
    EXPECT_GT(inked, 1000);
}

} // namespace

#include "Design/ThoughtField.h"
#include "Shell/QuickCapture.h"
#include "Shell/QuickCapturePrompt.h"

#include "app/App/AppTestSupport.h"

#include <QTest>

using namespace qh;
using namespace qh::apptest;

TEST(QuickCapturePromptTest, SitsCentredWithItsBottomAt62PercentAboveTheAreaBottom)
{
    const struct {
        QRect available;
        QRect placed;
    } cases[] = {
        { QRect(0, 0, 1400, 900), QRect(440, 152, 520, 190) },
        { QRect(0, 32, 1920, 1048), QRect(700, 240, 520, 190) },
        { QRect(1920, 0, 1000, 1000), QRect(2160, 190, 520, 190) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickCapturePrompt::placement(c.available), c.placed) << c.available.width();
}

TEST(QuickCaptureTest, ReturnHandsOverTheTrimmedThoughtAndARefusalBringsItBack)
{
    QStringList started;
    bool accept = false;
    QuickCapture capture(
        [&](const QString& thought) {
            started.append(thought);
            return accept;
        },
        [] { return DeckTheme::paperLight(); });
    capture.show();
    ASSERT_TRUE(capture.isShown());
    ThoughtField& field = capture.prompt()->field();

    field.setText(QStringLiteral("  \n "));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(started.isEmpty()) << "blanks deal nothing";
    EXPECT_TRUE(capture.isShown());

    field.setText(QStringLiteral("  a thought \n"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(started, QStringList { "a thought" });
    EXPECT_TRUE(capture.isShown()) << "refused: the prompt is back";
    EXPECT_EQ(field.text(), "a thought");

    accept = true;
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_FALSE(capture.isShown());

    capture.toggle();
    EXPECT_TRUE(capture.isShown());
    EXPECT_TRUE(capture.prompt()->field().text().isEmpty()) << "each show starts empty";
    QTest::keyClick(&capture.prompt()->field(), Qt::Key_Escape);
    EXPECT_FALSE(capture.isShown());
}

TEST(QuickCaptureTest, WithoutAnX11SessionTheKeyIsNotOffered)
{
    const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    QuickCapture capture([](const QString&) { return true; }, [] { return DeckTheme::paperLight(); });
    capture.update(true);
    EXPECT_FALSE(capture.isHeld());
    EXPECT_EQ(capture.note(), QuickCapture::waylandNote());
    capture.update(false);
    EXPECT_TRUE(capture.note().isEmpty());
    qputenv("WAYLAND_DISPLAY", saved);
}

namespace {

class CaptureHandOverTest : public AppTest { };

// The thought goes to the session the capture opened, even when captures follow each
// other; a refused switch opens nothing and hands nothing over.
TEST_F(CaptureHandOverTest, TheThoughtReachesTheDeckItOpened)
{
    const Project seeded = sessiontest::settledDeck(QStringLiteral("Seeded"));
    seed({ seeded });
    start();
    QList<QPair<QPointer<ProjectSession>, QString>> handed;
    const auto handOver = [&](ProjectSession& session, const QString& thought) {
        handed.append({ &session, thought });
    };
    ASSERT_TRUE(QuickCapture::startDeck(*app, QStringLiteral("first"), handOver));
    ASSERT_TRUE(QuickCapture::startDeck(*app, QStringLiteral("second"), handOver));
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0].second, "first");
    EXPECT_EQ(handed[1].second, "second");
    EXPECT_EQ(handed[1].first, app->session());
    EXPECT_NE(handed[0].first.data(), handed[1].first.data());
    EXPECT_EQ(app->session()->project().name, "New project");

    // A deck with cards whose save fails, where the person stays.
    app->open(seeded.id);
    app->session()->rename(QStringLiteral("Unsaved"));
    breakWrites();
    prompts.answers = { [] { return AppPrompts::SaveFailureChoice::Stay; } };
    EXPECT_FALSE(QuickCapture::startDeck(*app, QStringLiteral("third"), handOver));
    EXPECT_EQ(handed.size(), 2);
    EXPECT_EQ(app->session()->project().name, "Unsaved");
    mendWrites();
}

} // namespace

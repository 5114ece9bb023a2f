/*
 * Tests the quick-capture prompt and the QuickCapture controller that shows it. They cover where
 * the prompt sits in an available area, how it draws without compositing, how Return, a refusal
 * and Escape treat the typed thought, and what a Wayland session does to the offered key. A
 * fixture then runs QuickCapture::startDeck against a full application model whose provider is a
 * MockProvider. It checks that each capture opens a new deck dealing three cards, and that a
 * switch refused after a failed save brings the thought back to the prompt.
 */
#include "App/Preferences.h"
#include "Controls/ThoughtField.h"
#include "Session/ProjectSession.h"
#include "Shell/QuickCapture.h"
#include "Shell/QuickCapturePrompt.h"
#include "support/MockProvider.h"

#include "Session/SessionEdits.h"
#include "app/App/AppTestSupport.h"

#include <QTest>

using namespace qh;
using namespace qh::apptest;

TEST(QuickCapturePromptTest, SitsCentredWithItsBottomAt62PercentAboveTheAreaBottom)
{
    // Worked numbers for the first case: x = (1400 − 520) / 2 = 440; the bottom 152 + 190 = 342
    // lies 558 above 900, which is 62% of 900. In the second, 62% of 1048 rounds to 650, so the
    // bottom is 32 + 1048 − 650 = 430 = 240 + 190. In the third, x is offset by the area's left,
    // 1920 + 240.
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

// Where nothing blends its edges the prompt is one square card: no corner is left clear,
// and the card's colour reaches the window's edge.
TEST(QuickCapturePromptTest, WithoutCompositingThePromptIsASquareCard)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    // Built without compositing, so the prompt must not ask for a translucent background.
    QuickCapturePrompt prompt(false);
    prompt.present(theme);
    EXPECT_FALSE(prompt.testAttribute(Qt::WA_TranslucentBackground));
    const QImage shot = prompt.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int w = shot.width();
    const int h = shot.height();
    // Each corner is fully opaque, so no rounded corner is cut clear.
    for (const QPoint& at : { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1) })
        EXPECT_EQ(qAlpha(shot.pixel(at)), 255) << at.x() << "," << at.y();
    // Three pixels in from the edges, the summed channel difference from the theme's card colour
    // must be at most 12, so the card colour reaches almost to the window's edge.
    for (const QPoint& at : { QPoint(3, 3), QPoint(w - 4, h - 4) }) {
        const QColor seen = shot.pixelColor(at);
        EXPECT_LE(std::abs(seen.red() - theme.card.red()) + std::abs(seen.green() - theme.card.green())
                + std::abs(seen.blue() - theme.card.blue()),
            12)
            << at.x() << "," << at.y();
    }
    prompt.hide();
}

TEST(QuickCaptureTest, ReturnHandsOverTheTrimmedThoughtAndARefusalBringsItBack)
{
    QStringList started;
    bool accept = false;
    // The start callback records each thought and answers at once through done with whatever
    // accept holds; the second callback supplies the theme.
    QuickCapture capture(
        [&](const QString& thought, const std::function<void(bool)>& done) {
            started.append(thought);
            done(accept);
        },
        [] { return DeckTheme::paperLight(); });
    capture.show();
    ASSERT_TRUE(capture.isShown());
    ThoughtField& field = capture.prompt()->field();

    // Only whitespace trims to nothing, so the callback is never called and the prompt stays up.
    field.setText(QStringLiteral("  \n "));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(started.isEmpty()) << "blanks deal nothing";
    EXPECT_TRUE(capture.isShown());

    // done(false) keeps the prompt shown and leaves the trimmed thought in the field, so the next
    // Return resends the same text.
    field.setText(QStringLiteral("  a thought \n"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(started, QStringList { "a thought" });
    EXPECT_TRUE(capture.isShown()) << "refused: the prompt is back";
    EXPECT_EQ(field.text(), "a thought");

    // The same thought is sent again; accepted this time, the prompt hides.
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
    // The variable is saved here and put back at the end so later tests see the session's own
    // value.
    const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    QuickCapture capture([](const QString&, const std::function<void(bool)>& started) { started(true); },
        [] { return DeckTheme::paperLight(); });
    // Turning the key on under Wayland leaves it not held and sets the Wayland note; turning it
    // off clears the note.
    capture.update(true);
    EXPECT_FALSE(capture.isHeld());
    EXPECT_EQ(capture.note(), QuickCapture::waylandNote());
    capture.update(false);
    EXPECT_TRUE(capture.note().isEmpty());
    qputenv("WAYLAND_DISPLAY", saved);
}

namespace {

// An application model whose model deals at once: an agent program found on this
// computer, whose cards come from the offline dealer.
class CaptureStartsADeckTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Agent discovery always finds a program path, and every provider it builds is a
        // MockProvider; the last member is left default.
        agents = AgentPrograms {
            [](AgentKind) { return std::optional<QString>(QStringLiteral("/usr/bin/codex")); },
            [](AgentKind, const QString&, const QString&, const QString&)
                -> std::shared_ptr<const AIProvider> { return std::make_shared<MockProvider>(); },
            {},
        };
        // One settled deck is seeded and opened by start(), so a capture has to save it before
        // switching away.
        seeded = sessiontest::settledDeck(QStringLiteral("Seeded"));
        seed({ seeded });
        start().prefs().setAgentKind(AgentKind::Codex);
    }

    // Captures as the program does: the prompt's thought starts a deck in the model.
    std::unique_ptr<QuickCapture> makeCapture()
    {
        // Here the start callback goes through startDeck on the app, which reports through started
        // whether the switch went ahead.
        return std::make_unique<QuickCapture>(
            [this](const QString& thought, std::function<void(bool)> started) {
                QuickCapture::startDeck(*app, thought, std::move(started));
            },
            [] { return DeckTheme::paperLight(); });
    }

    // Shows the prompt, types into its focused field and presses Return, which hands the thought
    // over.
    static void type(QuickCapture& capture, const QString& thought)
    {
        capture.show();
        ThoughtField& field = capture.prompt()->field();
        field.setFocus();
        QTest::keyClicks(&field, thought);
        QTest::keyClick(&field, Qt::Key_Return);
    }

    // The cards dealt under the open deck's starting card.
    QList<Card> hand() const
    {
        // An empty list when the open project has no root.
        const std::optional<Card> root = app->session()->project().root();
        return root ? app->session()->project().children(root->id) : QList<Card> {};
    }

    std::optional<Project> stored(const QUuid& id) const
    {
        // Opens a separate store on the library path off the GUI thread and loads the deck as
        // saved; nullopt if the store does not open or the load finds nothing.
        return sessiontest::offGuiThread([&]() -> std::optional<Project> {
            auto store = ProjectStore::open(libraryPath());
            return store ? (*store)->load(id) : std::nullopt;
        });
    }

    Project seeded;
};

// The thought typed into the prompt is the new deck's starting card and deals its opening
// hand, as one typed into the composer does; each capture makes a deck of its own.
TEST_F(CaptureStartsADeckTest, TheThoughtStartsANewDeckThatDeals)
{
    auto capture = makeCapture();
    // The surrounding spaces are trimmed before the thought becomes the root's title.
    type(*capture, QStringLiteral("  How should neighbours share a dinner? "));
    EXPECT_FALSE(capture->isShown());
    // The seeded deck's save lands first, off this thread; then the new deck opens.
    ASSERT_TRUE(test::waitFor([&] { return app->session()->project().id != seeded.id; }, 30000));
    ProjectSession* first = app->session();
    const std::optional<Card> root = first->project().root();
    ASSERT_TRUE(root) << "the thought is the starting card";
    EXPECT_EQ(root->title, "How should neighbours share a dinner?");
    // Three cards under the root and nothing pending in dealing means the opening hand is
    // complete.
    ASSERT_TRUE(
        test::waitFor([&] { return hand().size() == 3 && first->dealing().pending().isEmpty(); }, 10000))
        << hand().size() << " cards dealt";
    const QUuid firstID = first->project().id;

    type(*capture, QStringLiteral("Why do plans slip?"));
    EXPECT_FALSE(capture->isShown());
    ASSERT_TRUE(test::waitFor([&] { return app->session()->project().id != firstID; }, 30000))
        << "a capture always makes a new deck";
    ASSERT_TRUE(app->session()->project().root());
    EXPECT_EQ(app->session()->project().root()->title, "Why do plans slip?");
    ASSERT_TRUE(test::waitFor([&] { return hand().size() == 3; }, 10000));

    // After drain the first deck is read back from the store: its root plus the three dealt cards
    // makes 4.
    drain();
    const auto kept = stored(firstID);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->root());
    EXPECT_EQ(kept->root()->title, "How should neighbours share a dinner?");
    EXPECT_EQ(kept->cards.size(), 4) << "the first deck keeps its starting card and its hand";
}

// The person stays on a deck whose save failed: no deck is made, that deck keeps its own
// starting card, and the prompt comes back with the thought.
TEST_F(CaptureStartsADeckTest, ARefusedSwitchKeepsTheThoughtInThePrompt)
{
    auto capture = makeCapture();
    // The rename leaves unsaved changes and breakWrites makes the save that the switch needs fail;
    // the scripted Stay answer keeps the person on this deck.
    app->session()->edits().rename(QStringLiteral("Unsaved"));
    breakWrites();
    prompts.answers = { [] { return AppPrompts::SaveFailureChoice::Stay; } };
    type(*capture, QStringLiteral("A thought worth keeping"));
    EXPECT_FALSE(capture->isShown()) << "the prompt goes while the open deck saves";
    // The prompt returns only after the failed save and its one question.
    ASSERT_TRUE(test::waitFor([&] { return capture->isShown(); }, 30000));
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_EQ(app->session()->project().id, seeded.id);
    EXPECT_EQ(app->session()->project().root(), seeded.root());
    EXPECT_TRUE(capture->isShown());
    EXPECT_EQ(capture->prompt()->field().text(), "A thought worth keeping");
    // Writes are restored so the fixture's teardown can save normally.
    mendWrites();
}

} // namespace

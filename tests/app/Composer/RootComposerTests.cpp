/*
 * Tests the root composer, the box where a starting thought is typed and then handed to the
 * session as the deck's root card. The pure rules, the key hint and the trimmed submission, are
 * checked directly. The fixture builds a composer on the app model's current session and stages
 * it. SteppedAnimations lets a test carry the hint fade to its end by hand. Later tests follow the
 * thought through Return, a save at quit and a reload, the model chip's picker and a change of
 * look, and save specimen shots for a person to look at.
 */
#include "App/Preferences.h"
#include "Composer/CardSheet.h"
#include "Composer/ComposerModel.h"
#include "Composer/ModelPicker.h"
#include "Composer/RootComposer.h"
#include "Controls/PaperPopover.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Support/ThreadGuard.h"

#include "Session/SessionEdits.h"
#include "app/App/AppTestSupport.h"
#include "app/Design/PixelProbe.h"
#include "app/Design/SteppedAnimations.h"
#include "app/Design/WidgetShot.h"

#include <QAbstractButton>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// keyHint picks its label from the text alone: empty text gives a label that depends on focus, and
// any text at all gives "Return to deal". In every case shown here the returned flag equals the
// focus argument.
TEST(RootComposerDecisions, KeyHintFollowsTextAndFocus)
{
    using H = RootComposer::KeyHint;
    EXPECT_EQ(RootComposer::keyHint("", true), (H { "Ready to type", true }));
    EXPECT_EQ(RootComposer::keyHint("", false), (H { "Click to type", false }));
    // White space alone still reads as something typed, though Return ignores it.
    EXPECT_EQ(RootComposer::keyHint("  \n", true), (H { "Return to deal", true }));
    EXPECT_EQ(RootComposer::keyHint("a thought", false), (H { "Return to deal", false }));
    // submission trims both ends and yields nullopt when nothing is left, so " \n\t " gives
    // nothing and the padded question gives just its words.
    EXPECT_EQ(RootComposer::submission(" \n\t "), std::nullopt);
    EXPECT_EQ(RootComposer::submission("\n  Why do plans slip?  \n"), QStringLiteral("Why do plans slip?"));
}

// make starts the app model and then builds a composer on its session with the theme's root style.
// Its settings callback only counts calls, so a test can check the picker's way into settings. The
// animations member is stepped by hand, as in animations.step(hintFade), so a fade ends only when
// a test says so.
class RootComposerTest : public apptest::AppTest {
protected:
    RootComposer* make(const DeckTheme& theme)
    {
        AppModel& model = start();
        return new RootComposer(model, *model.session(), theme.rootStyle(), [this] { ++settingsOpened; });
    }
    // The hint paragraph's fade length, as the duration that SteppedAnimations::step takes.
    static constexpr std::chrono::milliseconds hintFade { RootComposer::hintFadeMs };
    int settingsOpened = 0;
    SteppedAnimations animations;
};

// Three spaces count as typed text for the hint but trim to nothing, so Return hands nothing over.
// After more typing, Return emits submitted with the trimmed thought and sets it as the root
// card's title. The field keeps its raw text, and Escape leaves it as it is.
TEST_F(RootComposerTest, ReturnHandsOverTheTrimmedThoughtAndKeepsTheText)
{
    RootComposer* composer = make(DeckTheme::paperLight());
    Stage stage(DeckTheme::paperLight(), composer);
    QSignalSpy handed(composer, &RootComposer::submitted);
    ThoughtField* field = composer->field();
    field->setFocus();
    EXPECT_TRUE(composer->hintParagraphText()->isVisible());
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(composer->text(), QStringLiteral("   "));
    // White space alone hides the hint paragraph once its fade ends.
    EXPECT_TRUE(composer->hintParagraphText()->isVisible());
    // The paragraph hides only when the fade completes, which is why it was still visible just
    // before this step.
    animations.step(hintFade);
    EXPECT_FALSE(composer->hintParagraphText()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    // submission("   ") is nullopt, so Return emits no submitted signal.
    EXPECT_EQ(handed.count(), 0);

    QTest::keyClicks(field, QStringLiteral("Why do plans slip? "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(handed.count(), 1);
    EXPECT_EQ(handed.first().first().toString(), QStringLiteral("Why do plans slip?"));
    ASSERT_TRUE(app->session()->project().root());
    EXPECT_EQ(app->session()->project().root()->title, QStringLiteral("Why do plans slip?"));
    // The field still holds the untrimmed text: the three earlier spaces, the question and its
    // trailing space.
    EXPECT_EQ(field->text(), QStringLiteral("   Why do plans slip? "));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), QStringLiteral("   Why do plans slip? "));
}

// The program's last save as it ends: the draft card committed, the thought not sent kept.
bool saveAsTheProgramEnds(ProjectSession& session)
{
    // The draft is committed first so that the draft card is in the project before the unsent
    // thought is kept and the save is flushed.
    session.edits().commitDraft();
    session.keepUnsentThought();
    // The allowance lasts to the end of the function, so it covers the blocking flushSaveNow call
    // under the SaveAtQuit waiver; the function returns whether that flush succeeded.
    const ThreadGuard::Allowed atQuit(ThreadGuard::Waiver::SaveAtQuit);
    return session.flushSaveNow();
}

// A starting thought typed but not sent outlives the program's end with its deck, and
// comes back in the composer; sent, or wiped to white space, the deck keeps none.
TEST_F(RootComposerTest, AThoughtNotSentIsKeptWithItsDeckAcrossTheProgramsEnd)
{
    const QString thought = QStringLiteral("Supper on the stairs,\nonce a month");
    QUuid deck;
    {
        // Once the stage goes out of scope at the block's end, the loop below starts only from
        // what was saved.
        RootComposer* composer = make(DeckTheme::paperLight());
        Stage stage(DeckTheme::paperLight(), composer);
        composer->field()->setFocus();
        QTest::keyClicks(composer->field(), QStringLiteral("Supper on the stairs,"));
        // The newline goes in through insertPlainText because a Return key press would submit the
        // thought instead.
        composer->field()->insertPlainText(QStringLiteral("\nonce a month"));
        deck = app->session()->project().id;
        ASSERT_TRUE(saveAsTheProgramEnds(*app->session()));
    }
    // Each pass restarts the app and expects the same deck to reopen with the thought back in the
    // field. Left unsent, the thought must be stored again. Once submitted, it becomes the root
    // card and the stored deck must hold no unsent thought.
    for (const bool sent : { false, true }) {
        SCOPED_TRACE(sent ? "sent" : "left unsent");
        start();
        ASSERT_TRUE(app->session());
        ASSERT_EQ(app->session()->project().id, deck) << "the deck with the thought opens again";
        RootComposer* composer = make(DeckTheme::paperLight());
        Stage stage(DeckTheme::paperLight(), composer);
        EXPECT_EQ(composer->field()->text(), thought);
        EXPECT_EQ(composer->keyHintText()->text(), QStringLiteral("Return to deal"));
        if (sent) {
            composer->submit(composer->text());
            ASSERT_TRUE(app->session()->project().root());
        }
        ASSERT_TRUE(saveAsTheProgramEnds(*app->session()));
        // The store is loaded through offGuiThread, and the result is tested for presence before
        // it is dereferenced.
        const auto stored = sessiontest::offGuiThread([&] { return app->store()->load(deck); });
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->unsentThought, sent ? std::nullopt : std::optional<QString>(thought));
    }
    // White space alone is nothing to keep.
    const Project fresh = Project::create(QUuid::createUuid(), QStringLiteral("New project"), clock.now());
    ProjectSession* empty = switchTo(fresh);
    ASSERT_TRUE(empty);
    // The composer text is only white space, so after the save at quit the store has nothing under
    // this project's id.
    empty->setComposerText(QStringLiteral(" \n "));
    ASSERT_TRUE(saveAsTheProgramEnds(*empty));
    EXPECT_FALSE(sessiontest::offGuiThread([&] { return app->store()->load(fresh.id); }));
}

TEST_F(RootComposerTest, TheFieldGrowsSmallerAsTheThoughtGrowsLonger)
{
    RootComposer* composer = make(DeckTheme::paperLight());
    Stage stage(DeckTheme::paperLight(), composer);
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), QStringLiteral("short"));
    // A Qt font has a pixel size or a point size; pixelSize() is not positive when the point size
    // was the one set, so the test reads whichever is in use.
    const qreal shortSize = composer->field()->font().pixelSize() > 0
        ? composer->field()->font().pixelSize()
        : composer->field()->font().pointSizeF();
    // Two hundred more characters must leave the font smaller than it was for "short".
    QTest::keyClicks(composer->field(), QString(200, QLatin1Char('x')));
    const qreal longSize = composer->field()->font().pixelSize() > 0 ? composer->field()->font().pixelSize()
                                                                     : composer->field()->font().pointSizeF();
    EXPECT_GT(shortSize, longSize);
}

TEST_F(RootComposerTest, TheModelChipOpensThePickerAndAChoiceClosesIt)
{
    RootComposer* composer = make(DeckTheme::paperLight());
    Stage stage(DeckTheme::paperLight(), composer);
    ComposerModel* chip = composer->modelChip();
    EXPECT_EQ(chip->label(), QStringLiteral("Gemini 3.8 Flash"));
    // Toggling the chip shows its popover. A choice in the picker closes it, stores the model in
    // preferences and relabels the chip. The picker's "more models" action also closes it and
    // calls the settings callback once.
    chip->toggle();
    ASSERT_TRUE(chip->isShowing());
    auto* picker = chip->popover()->findChild<ModelPicker*>();
    ASSERT_TRUE(picker);
    picker->choose(QStringLiteral("openai/gpt-5.6-sol"));
    // The popover may close after choose returns, so the test waits for it rather than checking at
    // once.
    ASSERT_TRUE(test::waitFor([&] { return !chip->isShowing(); }));
    EXPECT_EQ(app->prefs().model(), QStringLiteral("openai/gpt-5.6-sol"));
    EXPECT_EQ(chip->label(), QStringLiteral("GPT-5.6 Sol"));

    chip->toggle();
    ASSERT_TRUE(chip->isShowing());
    chip->popover()->findChild<ModelPicker*>()->moreModels();
    ASSERT_TRUE(test::waitFor([&] { return !chip->isShowing(); }));
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(RootComposerTest, Specimens)
{
    // For the light and dark paper themes this saves shots of the focused empty composer, the
    // composer with text typed, and, in light only, the open model picker.
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        RootComposer* composer = make(theme);
        Stage stage(theme, composer);
        // The field takes the focus a moment after it is shown, and the box hears of it
        // and lays out the key hint that says so.
        ASSERT_TRUE(test::waitFor([&] { return composer->inputFocused(); }));
        // The layout is activated so that the key hint laid out after focus is in place before the
        // shot.
        composer->layout()->activate();
        const QImage shot = stage.shot();
        saveSpecimen(shot, dark ? QStringLiteral("composer-dark") : QStringLiteral("composer-light"));
        // The box is drawn as the root card it will become, its paper under the hint.
        const QPoint paper(shot.width() / 2, shot.height() - int(CardSheet::shadowMargins().bottom()) - 4);
        // A distance under 40 from the root style's card colour shows that the box is painted as
        // the root card.
        EXPECT_LT(distance(shot.pixel(paper * shot.devicePixelRatio()), theme.rootStyle().card.rgb()), 40);
        QTest::keyClicks(composer->field(), QStringLiteral("Should I leave a stable job to start a bakery?"));
        animations.step(hintFade);
        EXPECT_FALSE(composer->hintParagraphText()->isVisible());
        composer->layout()->activate();
        // adjustSize lets the host take the height the box has after typing and after the hint
        // paragraph is gone.
        stage.host().adjustSize();
        saveSpecimen(stage.shot(),
            dark ? QStringLiteral("composer-typed-dark") : QStringLiteral("composer-typed-light"));
        if (!dark) {
            composer->modelChip()->toggle();
            PaperPopover* popover = composer->modelChip()->popover();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
            saveSpecimen(popover->grab().toImage(), QStringLiteral("model-picker-light"));
            popover->close();
        }
    }
}

} // namespace

namespace {

// A look chosen while the composer shows reaches it: its sheet and texts match those of
// a composer made in the new look.
TEST_F(RootComposerTest, ANewLookReachesTheShownComposer)
{
    const DeckTheme light = DeckTheme::paperLight();
    const DeckTheme dark = DeckTheme::paperDark();
    RootComposer* switched = make(light);
    // The look is switched before staging. Hint colour and painted paper must then match a
    // composer built dark from the start, and must differ from the light look.
    switched->setTheme(dark.rootStyle());
    // Built with an empty settings callback, since this test never opens settings.
    auto* fresh = new RootComposer(*app, *app->session(), dark.rootStyle(), {});
    EXPECT_EQ(switched->hintParagraphText()->color(), fresh->hintParagraphText()->color());
    EXPECT_NE(switched->hintParagraphText()->color(), light.rootStyle().muted);
    Stage first(dark, switched);
    Stage second(dark, fresh);
    const QImage a = switched->grab().toImage();
    const QImage b = fresh->grab().toImage();
    ASSERT_EQ(a.size(), b.size());
    const QMarginsF shadow = CardSheet::shadowMargins();
    // The sample point sits 8 pixels inside the left shadow margin at mid-height, inside the
    // paper. It is read the same way from all three grabs, so only their colours are compared.
    const QPoint paper(int(shadow.left()) + 8, a.height() / 2);
    EXPECT_EQ(a.pixelColor(paper), b.pixelColor(paper));
    auto* lit = new RootComposer(*app, *app->session(), light.rootStyle(), {});
    Stage third(light, lit);
    // A composer built in the light look must differ at the same point, so the match above is not
    // one the look leaves unchanged.
    EXPECT_NE(a.pixelColor(paper), lit->grab().toImage().pixelColor(paper));
}

} // namespace

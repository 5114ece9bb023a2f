/*
 * Tests the card that asks which path a build should take when another run used the same folder on
 * a different path. It covers the card's sentences, its recommended tile, and how keys and clicks
 * become answers with a remember flag. It also covers keyboard focus and the tiles' colours in
 * both themes. PathShown places a card over a 900×760 window painted in the theme's canvas colour.
 * It records every answer the card reports together with its remember flag, and it grabs the
 * window for pixel checks.
 */
#include "BuildUI/PathChoiceCard.h"

#include "BuildUI/PathTile.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftCheck.h"
#include "Design/Brand/Brand.h"
#include "app/Design/WidgetShot.h"

#include <gtest/gtest.h>

#include <QTest>

namespace qh {
namespace {

// Only the folder's last component, "lantern", is expected in the sentences.
BuildPathChoice pathQuestion(const QString& otherRun, bool running)
{
    BuildPathChoice request;
    request.otherRun = otherRun;
    request.otherRunning = running;
    request.folder = "/srv/work/lantern";
    return request;
}

struct PathShown {
    explicit PathShown(const DeckTheme& theme, bool running = false)
        : card(new PathChoiceCard(
            theme,
            [this](std::optional<BuildPathChoice::Answer> answer, bool remember) {
                // Each answer is appended in the order the card reports it, which the tests
                // compare as a list.
                answers.append({ answer, remember });
            },
            &table))
    {
        // The window paints its own background in the canvas colour, so the grab shows it behind
        // the card and the corner check can compare against it.
        QPalette palette = table.palette();
        palette.setColor(QPalette::Window, theme.canvas);
        table.setPalette(palette);
        table.setAutoFillBackground(true);
        table.resize(900, 760);
        card->setGeometry(table.rect());
        card->setRequest(pathQuestion("Build: a lantern page", running));
        table.show();
        // Keys and grabs need a window that is really shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    // RGB32 drops alpha, so the pixel colours compare as drawn.
    QImage shot() { return table.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor inside(const PathTile* tile)
    {
        // Samples 6 px in from the tile's bottom-right corner, mapped into window coordinates, so
        // the tile's fill is read rather than its text.
        return shot().pixelColor(tile->mapTo(&table, QPoint(tile->width() - 6, tile->height() - 6)));
    }

    QWidget table;
    PathChoiceCard* card;
    QList<std::pair<std::optional<BuildPathChoice::Answer>, bool>> answers;
};

TEST(PathChoiceCardTest, TheSentencesFollowTheOtherRunAndShowOnlyTheFoldersName)
{
    // Fourteen words; the sentence keeps only the first twelve.
    const QString long14 = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
    struct Case {
        const char* name;
        BuildPathChoice request;
        QString sentence;
        QString same;
    };
    // Running or ended changes both sentences. A title over twelve words is cut after "twelve",
    // and a title of exactly twelve words keeps its double space.
    const Case cases[] = {
        { "running", pathQuestion("Build: a lantern page", true),
            "“Build: a lantern page” is being built in “lantern” on a different path right now.",
            "Wait for it to finish, then build in “lantern” with its changes." },
        { "ended", pathQuestion("Build: a lantern page", false),
            "“Build: a lantern page” was built on a different path, and its changes are in “lantern” now.",
            "Use “lantern” as it is now, with the other path's changes. Runs in the folder take turns." },
        { "a title over 12 words", pathQuestion(long14, false),
            "“one two three four five six seven eight nine ten eleven twelve” was built on a different path, "
            "and its changes are in “lantern” now.",
            "Use “lantern” as it is now, with the other path's changes. Runs in the folder take turns." },
        { "exactly 12 words, its spacing kept", pathQuestion("a  b c d e f g h i j k l", true),
            "“a  b c d e f g h i j k l” is being built in “lantern” on a different path right now.",
            "Wait for it to finish, then build in “lantern” with its changes." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathChoiceCard::sentence(c.request), c.sentence);
        EXPECT_EQ(PathChoiceCard::sameDetail(c.request), c.same);
    }
}

TEST(PathChoiceCardTest, TheOwnCopyIsRecommendedAndTheBoxGoesWithRealAnswersOnly)
{
    PathShown shown(DeckTheme::paperLight());
    PathChoiceCard& card = *shown.card;
    EXPECT_TRUE(card.copyTile()->recommended());
    EXPECT_FALSE(card.sameTile()->recommended());
    EXPECT_EQ(card.copyTile()->bullet(), Brand::copper);
    EXPECT_EQ(card.sameTile()->bullet(), DeckTheme::paperLight().muted);

    // Return picks the recommended own copy, and the box is still clear.
    QTest::keyClick(&card, Qt::Key_Return); // own copy, box clear
    card.rememberBox()->click();
    // The box is now checked, but Escape reports no answer with remember false.
    QTest::keyClick(&card, Qt::Key_Escape); // cancel ignores the box
    // A click near the card's top-left corner also reports no answer.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    card.cancelButton()->click();
    // Clicking near the same-path tile's bottom-left edge answers Same, carrying the still-checked
    // box.
    QTest::mouseClick(card.sameTile(), Qt::LeftButton, {}, QPoint(4, card.sameTile()->height() - 4));
    // The box stays checked after an answer, so Return now gives Copy with remember true.
    QTest::keyClick(&card, Qt::Key_Return);
    using A = BuildPathChoice::Answer;
    const QList<std::pair<std::optional<A>, bool>> expected {
        { A::Copy, false },
        { std::nullopt, false },
        { std::nullopt, false },
        { std::nullopt, false },
        { A::Same, true },
        { A::Copy, true },
    };
    EXPECT_EQ(shown.answers, expected);

    // A new question starts with the box clear.
    card.setRequest(pathQuestion("Another", true));
    // The earlier question left the box checked.
    EXPECT_FALSE(card.rememberBox()->isChecked());
}

// Keys as the system delivers them, to the window: Tab moves through the tiles and Space
// presses the one that has the keyboard, whatever the card does with other keys.
TEST(PathChoiceCardTest, SpaceOnTheFocusedTilePressesItFromTheKeyboard)
{
    PathShown shown(DeckTheme::paperLight());
    PathChoiceCard& card = *shown.card;
    QWindow* window = shown.table.windowHandle();
    ASSERT_TRUE(window);
    shown.table.activateWindow();
    card.setFocus();
    // Two Tabs from the card land on the same-path tile, which is asserted before Space is sent.
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(card.sameTile()->hasFocus());
    QTest::keyClick(window, Qt::Key_Space);
    using A = BuildPathChoice::Answer;
    // The box was never touched, so the answer carries remember false.
    EXPECT_EQ(shown.answers, (QList<std::pair<std::optional<A>, bool>> { { A::Same, false } }));
}

TEST(PathChoiceCardTest, TheRecommendedTileIsTintedCopperInLightAndDark)
{
    // Words match exactly: a capitalised word or the empty word gives no answer.
    EXPECT_EQ(BuildPathChoice::fromWord(u"copy"), BuildPathChoice::Answer::Copy);
    EXPECT_EQ(BuildPathChoice::fromWord(u"same"), BuildPathChoice::Answer::Same);
    EXPECT_EQ(BuildPathChoice::fromWord(u"Copy"), std::nullopt);
    EXPECT_EQ(BuildPathChoice::fromWord(u""), std::nullopt);
    EXPECT_EQ(BuildPathChoice::word(BuildPathChoice::Answer::Same), "same");

    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme->isDark ? "dark" : "light");
        PathShown shown(*theme);
        const QColor copy = shown.inside(shown.card->copyTile());
        const QColor same = shown.inside(shown.card->sameTile());
        // Copper warms the own-copy tile: more red over blue than the other tile.
        EXPECT_GT(copy.red() - copy.blue(), same.red() - same.blue() + 8)
            << copy.name().toStdString() << " " << same.name().toStdString();
        const QImage image = shown.shot();
        // The grab is saved so each theme's card can be looked at.
        test::saveSpecimen(image, theme->isDark ? "build-path-dark" : "build-path-light");
        const QColor corner = image.pixelColor(6, 6);
        // A corner no lighter than the canvas itself shows the window is dimmed behind the card.
        EXPECT_LT(corner.lightness(), theme->canvas.lightness() + 1) << "the table is dimmed";
    }
}

} // namespace
} // namespace qh

/*
 * Tests BuildConsentCard, which asks before an agent works in a folder and answers through a
 * callback. The answer is a BuildAccess choice, or nullopt when cancelled. ConsentShown lays the
 * card over a widget filled with the theme's canvas, and its tests cover the buttons offered to
 * each agent and the card's texts. They also cover how keys and clicks answer, and what the card
 * paints in the light and dark themes.
 */
#include "BuildUI/BuildConsentCard.h"

#include "Controls/SoftButton.h"
#include "Design/Brand/Brand.h"
#include "app/Design/WidgetShot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

namespace qh {
namespace {

// The card over a table of the theme's colour, as the session view holds it.
struct ConsentShown {
    // table is declared before card, so it already exists when the card is made as its child. The
    // callback appends to answers, which is built later but used only once a button or key
    // answers.
    explicit ConsentShown(
        const DeckTheme& theme, AgentKind agent, const QString& folder = "/srv/work/lantern")
        : card(new BuildConsentCard(
            theme, [this](std::optional<BuildAccess> access) { answers.append(access); }, &table))
    {
        // The canvas fill makes the table's colour known, so the backdrop's blend over it can be
        // checked pixel by pixel.
        QPalette palette = table.palette();
        palette.setColor(QPalette::Window, theme.canvas);
        table.setPalette(palette);
        table.setAutoFillBackground(true);
        table.resize(900, 700);
        // The card covers the whole table: its backdrop is the dimmed layer and its paper sits
        // within.
        card->setGeometry(table.rect());
        BuildConsentRequest request;
        request.agent = agent;
        request.folder = folder;
        card->setRequest(request);
        table.show();
        // Focus and grab need a shown window, so later checks depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    QStringList labels() const
    {
        QStringList titles;
        for (const SoftButton* button : card->buttons())
            titles.append(button->label());
        return titles;
    }
    // Converted to RGB32 so pixels are read without alpha.
    QImage shot() { return table.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget table;
    BuildConsentCard* card;
    QList<std::optional<BuildAccess>> answers;
};

TEST(BuildConsentCardTest, OffersEditsOnlyToClaudeCodeAndWarnsCodexUsers)
{
    struct Case {
        AgentKind agent;
        QStringList buttons;
        QString note;
    };
    const QString settings = "You can change this any time in Settings ▸ Build.";
    // Only Claude Code gets "Only Edit Files"; Codex alone gets the note about commands.
    const Case cases[] = {
        { AgentKind::ClaudeCode, { "Let It Run Commands", "Only Edit Files", "Cancel" }, settings },
        { AgentKind::Codex, { "Let It Run Commands", "Cancel" },
            "Codex can run commands whenever it can edit files. Choose Cancel if you do not want to allow "
            "commands." },
        { AgentKind::Gemini, { "Let It Run Commands", "Cancel" }, settings },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(agentDisplayName(c.agent).toStdString());
        ConsentShown shown(DeckTheme::paperLight(), c.agent);
        EXPECT_EQ(shown.labels(), c.buttons);
        EXPECT_EQ(BuildConsentCard::note(c.agent), c.note);
        // Cancel sits at the right end, the others from the left.
        const QList<SoftButton*> buttons = shown.card->buttons();
        // The gap between Cancel and the button before it is over 12 pixels, which shows Cancel is
        // set apart at the right end.
        EXPECT_GT(buttons.back()->x() - buttons[buttons.size() - 2]->geometry().right(), 12);
        // The first button, "Let It Run Commands", answers Commands for every agent.
        buttons.front()->click();
        ASSERT_EQ(shown.answers.size(), 1);
        EXPECT_EQ(shown.answers.front(), BuildAccess::Commands);
        if (c.agent == AgentKind::ClaudeCode) {
            buttons[1]->click();
            EXPECT_EQ(shown.answers.back(), BuildAccess::Edit);
        }
    }
}

TEST(BuildConsentCardTest, NamesTheAgentAndTheFolderWithTheHomeAsATilde)
{
    BuildConsentRequest request;
    request.agent = AgentKind::Codex;
    request.folder = "/home/al/Projects/lantern";
    // The title names the folder's last part in curly quotes.
    EXPECT_EQ(BuildConsentCard::title(request), "Codex will work in “lantern”");
    EXPECT_EQ(BuildConsentCard::pathLine(request.folder, "/home/al"), "~/Projects/lantern");
    // "~" replaces the home only at a folder boundary, so "/home/alice" is not taken as being
    // under "/home/al".
    EXPECT_EQ(BuildConsentCard::pathLine("/home/alice/lantern", "/home/al"), "/home/alice/lantern");
    EXPECT_EQ(BuildConsentCard::pathLine("/srv/lantern", "/home/al"), "/srv/lantern");
    EXPECT_EQ(BuildConsentCard::points().size(), 3);
}

TEST(BuildConsentCardTest, ReturnRunsCommandsEscapeAndTheBackdropCancelAndThePaperDoesNothing)
{
    ConsentShown shown(DeckTheme::paperLight(), AgentKind::ClaudeCode);
    EXPECT_EQ(QApplication::focusWidget(), shown.card) << "the card holds the keyboard";
    // Return answers Commands and Escape answers nullopt.
    QTest::keyClick(shown.card, Qt::Key_Return);
    QTest::keyClick(shown.card, Qt::Key_Escape);
    // The table's own keys go nowhere.
    QTest::keyClick(shown.card, Qt::Key_Right);
    QTest::keyClick(shown.card, Qt::Key_Z, Qt::ControlModifier);
    const QRect paper = shown.card->paperRect();
    // A click on the paper gives no answer, but the click at (10, 10), on the backdrop, cancels
    // with nullopt.
    QTest::mouseClick(shown.card, Qt::LeftButton, {}, paper.topLeft() + QPoint(6, paper.height() / 2));
    QTest::mouseClick(shown.card, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(shown.answers,
        (QList<std::optional<BuildAccess>> { BuildAccess::Commands, std::nullopt, std::nullopt }));
}

TEST(BuildConsentCardTest, PaintsADimmedTableAndPaperInLightAndDark)
{
    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme->isDark ? "dark" : "light");
        ConsentShown shown(*theme, AgentKind::ClaudeCode, QDir::homePath() + "/Projects/lantern");
        const QImage image = shown.shot();
        test::saveSpecimen(image, theme->isDark ? "build-consent-dark" : "build-consent-light");
        // The backdrop: the deep table colour at 45 % over the table.
        const QColor corner = image.pixelColor(8, 8);
        // The blend is 55 % canvas and 45 % canvasDeep per channel: a canvas red of 240 under a
        // deep red of 200 gives 132 + 90 = 222, within 3.
        const auto mix = [](int under, int over) { return qRound(under * 0.55 + over * 0.45); };
        EXPECT_NEAR(corner.red(), mix(theme->canvas.red(), theme->canvasDeep.red()), 3);
        EXPECT_NEAR(corner.green(), mix(theme->canvas.green(), theme->canvasDeep.green()), 3);
        EXPECT_NEAR(corner.blue(), mix(theme->canvas.blue(), theme->canvasDeep.blue()), 3);
        // The paper, in its left padding where nothing is drawn, is the card colour.
        const QRect paper = shown.card->paperRect();
        // Sampled in the paper's left padding, where only the card colour is drawn; lightness must
        // be within 24.
        const QColor sheet = image.pixelColor(paper.left() + 10, paper.center().y());
        EXPECT_NEAR(sheet.lightness(), theme->card.lightness(), 24);
        // The recommended button is copper.
        const SoftButton* run = shown.card->buttons().front();
        // A point just inside the button's body is mapped into table coordinates, because the shot
        // is of the whole table.
        const QPoint face = run->mapTo(&shown.table, run->bodyRect().toRect().topLeft() + QPoint(6, 4));
        const QColor button = image.pixelColor(face);
        // "Copper" is read as red exceeding blue by more than 60.
        EXPECT_GT(button.red(), button.blue() + 60) << button.name().toStdString();
    }
}

} // namespace
} // namespace qh

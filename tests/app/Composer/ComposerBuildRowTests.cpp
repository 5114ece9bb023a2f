/*
 * Tests the composer's switch between thinking and building, and the build row that appears with
 * Build. The fixture starts an app model and makes a RootComposer whose build actions only record
 * what they are asked: settings opened, folders asked, builds started. It also edits the deck's
 * workspace and agent without undo. The inherited agents value decides which agent programs are
 * found, and settled() waits for the row to finish looking before labels are read. Tests then
 * click, type and compare labels, tips, colours, preferences and the deck; two read pixels, and
 * the last swaps in a QuietBuilds that records the folder panel.
 */
#include "App/BuildAgentLookup.h"
#include "App/Preferences.h"
#include "Composer/AgentPicker.h"
#include "Composer/ComposerBuildRow.h"
#include "Composer/ComposerDealer.h"
#include "Composer/ComposerModel.h"
#include "Composer/RootComposer.h"
#include "Controls/PaperPopover.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Session/ProjectSession.h"
#include "app/Session/QuietBuilds.h"
#include "app/Session/SessionStage.h"

#include "app/App/AppTestSupport.h"
#include "app/Design/WidgetShot.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// Clicks a segment as the person does.
void clickSegment(SoftSegmented* control, int index)
{
    // Clicks the child widget under the segment's centre, in that child's own coordinates, so the
    // click lands where a pointer would.
    const QPoint at = control->segmentRect(index).center();
    QWidget* target = control->childAt(at);
    // A failed ASSERT here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(control, at));
}

// The copper of the composer's links on its paper.
QColor linkCopper(const DeckTheme& theme)
{
    // Dark decks use the brighter copper and light decks the deeper one; link-like items are
    // compared against this.
    return theme.isDark ? Brand::copperHi : Brand::copperDeep;
}

// Programs at fixed paths, found on whatever thread looks.
AgentPrograms installed(const QMap<AgentKind, QString>& paths)
{
    AgentPrograms agents = AgentPrograms::none();
    // Copies the map into the lambda, so the lookup holds no reference to the caller and can run
    // on any thread; kinds not in the map are not found.
    agents.find = [paths](AgentKind kind) {
        return paths.contains(kind) ? std::optional<QString>(paths.value(kind)) : std::nullopt;
    };
    return agents;
}

class ComposerBuildTest : public apptest::AppTest {
protected:
    RootComposer* make(const DeckTheme& theme = DeckTheme::paperLight())
    {
        AppModel& model = start();
        session = model.session();
        auto* composer = new RootComposer(model, *session, theme.rootStyle(), [] {});
        // Three recorders, in order: opening Settings, asking for a folder, and starting a build.
        // The folder one keeps its continuation without calling it.
        composer->setBuildActions({ [this] { ++settingsOpened; },
            [this](std::function<void()> then) {
                ++foldersAsked;
                afterFolder = std::move(then);
            },
            [this](const QString& thought, int ways) {
                // Records e.g. "a bakery site×3" for three ways, so the thought as handed over and
                // the count are checked together.
                started.append(thought + "×" + QString::number(ways));
            } });
        return composer;
    }
    // Sets both fields at once: passing nullopt for one clears it.
    void setDeck(const std::optional<QString>& workspace, const std::optional<AgentKind>& agent)
    {
        // Edits the session's deck in place; the row follows the change.
        SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
            deck.workspace = workspace;
            deck.buildAgent = agent;
        });
    }
    // Waits until the row has heard where the programs are.
    static bool settled(RootComposer* composer)
    {
        // False if no build row exists within 10000, as in Think mode, or if it never leaves
        // Looking.
        return waitFor(
            [composer] {
                return composer->buildRow()
                    && composer->buildRow()->agentForm() != ComposerBuildRow::AgentItem::Looking;
            },
            10000);
    }

    ProjectSession* session = nullptr;
    int settingsOpened = 0;
    int foldersAsked = 0;
    // The continuation from the last folder request; these tests keep it but never call it.
    std::function<void()> afterFolder;
    QStringList started;
};

TEST_F(ComposerBuildTest, SwitchingThinkAndBuildSwapsTheRowsAndTexts)
{
    // Only Claude Code is found, so once settled the row names it.
    agents = installed({ { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
    RootComposer* composer = make();
    Stage stage(DeckTheme::paperLight(), composer);
    // A new composer starts in Think: dealer and model chips showing and no build row.
    EXPECT_FALSE(composer->builds());
    EXPECT_TRUE(composer->dealerChip()->isVisible());
    EXPECT_TRUE(composer->modelChip()->isVisible());
    EXPECT_EQ(composer->buildRow(), nullptr);
    EXPECT_EQ(composer->field()->placeholder(), QStringLiteral("What's on your mind?"));
    EXPECT_EQ(composer->modeSwitch()->toolTip(), RootComposer::modeTip());
    QTest::keyClicks(composer->field(), QStringLiteral("a landing page"));
    EXPECT_EQ(composer->keyHintText()->text(), QStringLiteral("Return to deal"));

    SoftSegmented* mode = composer->modeSwitch();
    // Segment 1 is Build; the choice is saved to preferences and the row is made.
    clickSegment(mode, 1);
    EXPECT_TRUE(app->prefs().composerBuilds());
    ASSERT_TRUE(composer->buildRow());
    EXPECT_FALSE(composer->dealerChip()->isVisible());
    EXPECT_FALSE(composer->modelChip()->isVisible());
    EXPECT_EQ(composer->field()->placeholder(), QStringLiteral("What should we build?"));
    // The typed text stays, and the field has the keyboard back.
    EXPECT_EQ(composer->text(), QStringLiteral("a landing page"));
    EXPECT_EQ(composer->keyHintText()->text(), QStringLiteral("Return to build"));
    EXPECT_TRUE(waitFor([&] { return composer->field()->hasFocus(); }));
    ASSERT_TRUE(settled(composer));
    EXPECT_EQ(composer->buildRow()->agentItem()->label(), QStringLiteral("with Claude Code"));

    EXPECT_TRUE(composer->tryWaysButton()->isVisible());

    // Back in Think the build row is destroyed, not hidden, and the chips return.
    clickSegment(mode, 0);
    EXPECT_FALSE(app->prefs().composerBuilds());
    EXPECT_EQ(composer->buildRow(), nullptr);
    EXPECT_FALSE(composer->tryWaysButton()->isVisible()) << "only Build tries ways";
    EXPECT_TRUE(composer->dealerChip()->isVisible());
    EXPECT_EQ(composer->hintParagraphText()->text(),
        QStringLiteral("An idea, problem, decision, or something you can't quite explain."));
}

TEST_F(ComposerBuildTest, WithoutAnAgentTheRowOffersSetUpAndReturnStays)
{
    // The agents value is left as AppTest sets it, and the row settles on SetUp.
    RootComposer* composer = make();
    // The preference turns on after the composer exists, and the row is there by the time the
    // stage holds it.
    app->prefs().setComposerBuilds(true);
    Stage stage(DeckTheme::paperLight(), composer);
    ComposerBuildRow* row = composer->buildRow();
    ASSERT_TRUE(row);
    ASSERT_TRUE(settled(composer));
    EXPECT_EQ(row->agentForm(), ComposerBuildRow::AgentItem::SetUp);
    EXPECT_EQ(row->agentItem()->label(), QStringLiteral("Set up Claude Code or Codex…"));
    EXPECT_EQ(row->agentItem()->color(), linkCopper(DeckTheme::paperLight().rootStyle()));
    EXPECT_EQ(composer->hintParagraphText()->text(),
        QStringLiteral(
            "Describe it in a line or a page. The agent works in the folder you choose, and every step "
            "shows on its card."));
    // In its SetUp form the agent item opens Settings and shows no picker.
    row->agentItem()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(row->picker(), nullptr);

    // The folder: copper until one is chosen, then its name in muted ink.
    EXPECT_EQ(row->folderButton()->label(), QStringLiteral("Choose a folder…"));
    EXPECT_EQ(row->folderButton()->toolTip(), QStringLiteral("Where the agent will work"));
    EXPECT_EQ(row->folderButton()->color(), linkCopper(DeckTheme::paperLight().rootStyle()));
    // The click is only counted; the workspace then comes from setDeck, and the button shows its
    // last path part, "bakery", with the whole path as its tip.
    row->folderButton()->click();
    EXPECT_EQ(foldersAsked, 1);
    setDeck(QStringLiteral("/work/sites/bakery"), std::nullopt);
    EXPECT_EQ(row->folderButton()->label(), QStringLiteral("in bakery"));
    EXPECT_EQ(row->folderButton()->toolTip(), QStringLiteral("/work/sites/bakery"));
    EXPECT_EQ(row->folderButton()->color(), DeckTheme::paperLight().rootStyle().muted);

    // Return hands the thought to the build side, which tells what is missing, and the
    // composer keeps it.
    QTest::keyClicks(composer->field(), QStringLiteral("  a bakery site  "));
    // Return trims the thought before handing it over with one way, while the field keeps the
    // spaces.
    QTest::keyClick(composer->field(), Qt::Key_Return);
    EXPECT_EQ(started, QStringList { QStringLiteral("a bakery site×1") });
    EXPECT_EQ(composer->text(), QStringLiteral("  a bakery site  "));
}

TEST_F(ComposerBuildTest, ReturnInBuildStartsTheBuildOnceAFolderIsThere)
{
    // Codex is found and no workspace is set.
    agents = installed({ { AgentKind::Codex, "/usr/local/bin/codex" } });
    RootComposer* composer = make();
    app->prefs().setComposerBuilds(true);
    Stage stage(DeckTheme::paperLight(), composer);
    ASSERT_TRUE(settled(composer));
    QTest::keyClicks(composer->field(), QStringLiteral("  a bakery site  "));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    // Without a folder too: the build side asks for one before it builds.
    EXPECT_EQ(foldersAsked, 0);
    EXPECT_EQ(started, QStringList { QStringLiteral("a bakery site×1") });
    setDeck(QStringLiteral("/work/sites/bakery"), std::nullopt);
    // With the folder there, Return starts it again; "Try 3 ways" starts it three ways.
    QTest::keyClick(composer->field(), Qt::Key_Return);
    // The second Return adds a second start; the composer still asks for no folder itself.
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(foldersAsked, 0);
    // Try ways shows in Build mode, drawn in link copper.
    ASSERT_TRUE(composer->tryWaysButton()->isVisible());
    EXPECT_EQ(composer->tryWaysButton()->color(), linkCopper(DeckTheme::paperLight().rootStyle()));
    composer->tryWaysButton()->click();
    // value(2) reads an empty string rather than failing if fewer than three starts were recorded.
    EXPECT_EQ(started.value(2), QStringLiteral("a bakery site×3"));
}

TEST_F(ComposerBuildTest, ThePickerMarksTheBuilderAndSendsMissingOnesToSettings)
{
    // Only Codex is found, so the row names it and the hint names it too.
    agents = installed({ { AgentKind::Codex, "/usr/local/bin/codex" } });
    RootComposer* composer = make();
    app->prefs().setComposerBuilds(true);
    Stage stage(DeckTheme::paperLight(), composer);
    ASSERT_TRUE(settled(composer));
    ComposerBuildRow* row = composer->buildRow();
    EXPECT_EQ(row->agentItem()->label(), QStringLiteral("with Codex"));
    EXPECT_EQ(composer->hintParagraphText()->text(),
        QStringLiteral(
            "Describe it in a line or a page. Codex works in the folder you choose, and every step shows "
            "on its card."));

    row->agentItem()->click();
    ASSERT_TRUE(row->picker());
    auto* picker = row->picker()->findChild<AgentPicker*>();
    ASSERT_TRUE(picker);
    // Both agents are listed, Claude Code first, with only the found one marked.
    ASSERT_EQ(picker->rows().size(), 2);
    AgentPicker::Row* claude = picker->rows().at(0);
    AgentPicker::Row* codex = picker->rows().at(1);
    EXPECT_EQ(claude->agent(), AgentKind::ClaudeCode);
    EXPECT_FALSE(claude->marked());
    EXPECT_EQ(claude->subtitleText(), QStringLiteral("Not installed — set up in Settings"));
    EXPECT_TRUE(codex->marked());
    EXPECT_EQ(codex->subtitleText(), QStringLiteral("Uses the account you're signed in with"));

    // A missing agent opens Settings ▸ Build and changes nothing.
    claude->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(app->prefs().buildAgentChoice(), std::nullopt);
    // The picker closes after a pick, though not at once, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return !row->picker(); }));

    // An installed one becomes the person's choice; a deck without its own agent follows it.
    row->agentItem()->click();
    ASSERT_TRUE(row->picker());
    row->picker()->findChild<AgentPicker*>()->rows().at(1)->click();
    // A pick sets the preference; the deck's own field stays empty.
    EXPECT_EQ(app->prefs().buildAgentChoice(), AgentKind::Codex);
    EXPECT_EQ(session->project().buildAgent, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !row->picker(); }));

    // A deck with an agent of its own takes the tapped one too.
    setDeck(std::nullopt, AgentKind::ClaudeCode);
    EXPECT_EQ(row->agentForm(), ComposerBuildRow::AgentItem::SetUp); // the deck's own isn't installed
    // With the deck's own agent found, the picker opens again and a pick keeps that agent on the
    // deck.
    setDeck(std::nullopt, AgentKind::Codex);
    row->agentItem()->click();
    ASSERT_TRUE(row->picker());
    row->picker()->findChild<AgentPicker*>()->rows().at(1)->click();
    EXPECT_EQ(session->project().buildAgent, AgentKind::Codex);
}

// The picker's names stand out from its paper in a light deck and a dark one, though the
// composer around it is drawn cream on dark in both.
TEST_F(ComposerBuildTest, ThePickersNamesAreInkOnItsPaper)
{
    // Claude Code is found, so the agent item opens the picker.
    agents = installed({ { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        RootComposer* composer = make(theme);
        app->prefs().setComposerBuilds(true);
        Stage stage(theme, composer);
        ASSERT_TRUE(settled(composer));
        ComposerBuildRow* row = composer->buildRow();
        row->agentItem()->click();
        ASSERT_TRUE(row->picker());
        PaperPopover* popover = row->picker();
        // Waits until the popover is on screen before grabbing its pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        const QImage shot = popover->grab().toImage();
        // The grab is in device pixels, so each logical point is scaled by this ratio before
        // reading.
        const qreal scale = shot.devicePixelRatio();
        const QRect paper = popover->paperRect();
        // The paper's grey, read at the centre 4 points below its top edge.
        const int ground
            = qGray(shot.pixel((QPointF(paper.center().x(), paper.top() + 4) * scale).toPoint()));
        for (AgentPicker::Row* agentRow : popover->findChild<AgentPicker*>()->rows()) {
            SCOPED_TRACE(agentDisplayName(agentRow->agent()).toStdString());
            // The name: after the mark's column, in the row's upper half.
            const QRect name(agentRow->mapTo(popover, QPoint(32, 7)), QSize(90, agentRow->height() / 2 - 7));
            // The strongest grey difference from the paper in that box must pass 120 on qGray's 0
            // to 255 scale.
            int contrast = 0;
            for (int y = name.top(); y < name.bottom(); ++y)
                for (int x = name.left(); x < name.right(); ++x)
                    contrast = std::max(
                        contrast, std::abs(qGray(shot.pixel((QPointF(x, y) * scale).toPoint())) - ground));
            EXPECT_GT(contrast, 120) << "the name's ink against the paper";
        }
        // Closing the popover and turning Build off lets the next theme's composer start as the
        // first did.
        popover->close();
        app->prefs().setComposerBuilds(false);
    }
}

TEST_F(ComposerBuildTest, ADeckWhoseAgentCantBuildOffersSetUpAndKeepsIt)
{
    // Gemini is found along with Claude Code, and the deck asks for Gemini.
    agents = installed({ { AgentKind::Gemini, "/usr/local/bin/gemini" },
        { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
    RootComposer* composer = make();
    app->prefs().setComposerBuilds(true);
    setDeck(std::nullopt, AgentKind::Gemini);
    Stage stage(DeckTheme::paperLight(), composer);
    ASSERT_TRUE(settled(composer));
    // Still SetUp with the generic hint, and the deck keeps Gemini rather than moving to Claude
    // Code.
    EXPECT_EQ(composer->buildRow()->agentForm(), ComposerBuildRow::AgentItem::SetUp);
    EXPECT_TRUE(composer->hintParagraphText()->text().startsWith(
        QStringLiteral("Describe it in a line or a page. The agent works")));
    EXPECT_EQ(session->project().buildAgent, AgentKind::Gemini);
}

TEST_F(ComposerBuildTest, Specimens)
{
    agents = installed({ { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        RootComposer* composer = make(theme);
        app->prefs().setComposerBuilds(true);
        setDeck(QStringLiteral("/work/sites/bakery"), std::nullopt);
        Stage stage(theme, composer);
        ASSERT_TRUE(settled(composer));
        // Activating the layout and fitting the host settle the sizes before the shot.
        composer->layout()->activate();
        stage.host().adjustSize();
        saveSpecimen(stage.shot(),
            dark ? QStringLiteral("composer-build-dark") : QStringLiteral("composer-build-light"));
        app->prefs().setComposerBuilds(false);
    }
}

// The build side's folder panel, recorded: the composer asks it rather than a dialog of
// its own, so a folder is checked by the same rules wherever it is chosen.
class FolderAskingBuilds final : public QuietBuilds {
public:
    // Records the session and continuation it is asked with; the continuation is never called, and
    // the other overrides do nothing.
    QList<RunningBuild> runningBuilds() const override { return {}; }
    void stopBuild(const QUuid&) override { }
    void chooseWorkspace(ProjectSession& session, std::function<void()> chosen) override
    {
        asked.append(&session);
        then = std::move(chosen);
    }
    QList<ProjectSession*> asked;
    std::function<void()> then;
};

TEST_F(ComposerBuildTest, TheFolderRowAsksTheBuildSidesFolderPanel)
{
    agents = installed({ { AgentKind::ClaudeCode, "/usr/local/bin/claude" } });
    AppModel& model = start();
    FolderAskingBuilds builds;
    session = model.session();
    auto* composer = new RootComposer(model, *session, DeckTheme::paperLight().rootStyle(), [] {});
    // With build commands set, the folder button goes to chooseWorkspace instead of a recorded
    // folder action.
    composer->setBuildCommands(&builds);
    app->prefs().setComposerBuilds(true);
    Stage stage(DeckTheme::paperLight(), composer);
    ASSERT_TRUE(settled(composer));
    ComposerBuildRow* row = composer->buildRow();
    ASSERT_TRUE(row);
    row->folderButton()->click();
    // The panel was asked once, for this composer's session.
    EXPECT_EQ(builds.asked, QList<ProjectSession*> { session });
}

} // namespace

/*
 * Drives the GroundRules editor, the field at the foot of the projects popover that edits a deck's
 * constraints, against a real app over a seeded library. The fixture seeds "Trip", which has
 * stored rules, and "Other", which is a minute older, then opens Trip. Its helpers open the chrome
 * with the popover showing, wait until the session's saved revision catches up with its project
 * revision, and read a deck back from the store off the GUI thread. The tests compare the editor's
 * draft with the stored rules to check its status and its save button. They also check when a
 * trimmed draft is committed as one undo step, that changes from elsewhere leave an edited draft
 * alone, that an editor outliving its deck writes nothing, and that a failed write can be retried.
 */
#include "app/App/AppTestSupport.h"
#include "app/Design/WidgetShot.h"

#include "Chrome/ChromeLayer.h"
#include "Chrome/GroundRules.h"
#include "Chrome/ProjectRow.h"
#include "Chrome/ProjectsPopover.h"
#include "Controls/SoftButton.h"
#include "Controls/ThoughtField.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"

#include <QTest>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

class GroundRulesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        trip = settledDeck("Trip");
        trip.constraints = QStringLiteral("Budget under $500");
        other = settledDeck("Other");
        other.updatedAt = trip.updatedAt.addSecs(-60);
        seed({ trip, other });
        // The settings record Trip as the last project before start(), so start() opens Trip; the
        // assert below depends on this order.
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(trip.id);
        start();
        ASSERT_EQ(app->session()->project().id, trip.id);
    }

    // The chrome with its projects popover open, the ground rules at its foot.
    std::unique_ptr<ChromeLayer> openRules(const DeckTheme& theme = DeckTheme::paperLight())
    {
        auto chrome = std::make_unique<ChromeLayer>(*app, *app->session(), theme);
        chrome->resize(900, 320);
        chrome->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(chrome.get()));
        // Showing the projects popover is what creates the ground rules editor, so groundRules()
        // is checked only after this call.
        chrome->setShowProjects(true);
        EXPECT_NE(chrome->groundRules(), nullptr);
        return chrome;
    }

    // Waits until the open deck is written as it stands now.
    void waitSaved()
    {
        ProjectSession& session = *app->session();
        // The save is complete only when the saved revision equals the project revision and no
        // save is still queued; checking one without the other could pass before the write lands.
        ASSERT_TRUE(test::waitFor(
            [&] { return session.savedRevision() == session.projectRevision() && !session.isSaveWaiting(); },
            20000));
        settle();
    }

    std::optional<Project> stored(const QUuid& id)
    {
        // Reading the store runs off the GUI thread. The optional is empty if the deck can't be
        // loaded, so callers assert it before using it.
        return sessiontest::offGuiThread([&] { return app->store()->load(id); });
    }

    Project trip;
    Project other;
};

TEST_F(GroundRulesTest, StatusAndButtonFollowTheDraftAgainstTheStoredRules)
{
    struct Case {
        const char* stored;
        const char* draft;
        GroundRules::Status status;
        bool canSave;
    };
    // A draft that is only whitespace still counts as no rules, and a draft equal to the stored
    // rules once trimmed counts as Saved. Clearing stored rules counts as Unsaved and can be
    // saved.
    const Case cases[] = {
        { "", "", GroundRules::Status::NoRules, false },
        { "", " \n\t ", GroundRules::Status::NoRules, false },
        { "Budget under $500", "Budget under $500", GroundRules::Status::Saved, false },
        { "Budget under $500", "  Budget under $500\n", GroundRules::Status::Saved, false },
        { "Budget under $500", "Budget under $400", GroundRules::Status::Unsaved, true },
        { "", "No apps", GroundRules::Status::Unsaved, true },
        { "No apps", "", GroundRules::Status::Unsaved, true },
    };
    ProjectSession& session = *app->session();
    GroundRules rules(*app, session, DeckTheme::paperLight());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " | " + c.draft);
        // The stored rules change without an undo entry, then the draft is set; status and button
        // depend on both values.
        SessionStage::changeWithoutUndo(
            session, [&](Project& deck) { deck.constraints = QString::fromUtf8(c.stored); });
        rules.setText(QString::fromUtf8(c.draft));
        EXPECT_EQ(rules.status(), c.status);
        EXPECT_EQ(rules.canSave(), c.canSave);
        EXPECT_EQ(rules.saveButton()->isEnabled(), c.canSave);
    }
    // A failed save anywhere in the session shows here and lets the button retry.
    rules.setText(QStringLiteral("No apps"));
    // The error is set on the session, not on the editor, yet the status becomes CouldntSave and
    // the button stays enabled for a retry.
    session.setSaveError(QStringLiteral("The disk is full."));
    EXPECT_EQ(rules.status(), GroundRules::Status::CouldntSave);
    EXPECT_EQ(GroundRules::statusText(rules.status()), QStringLiteral("Couldn't save"));
    EXPECT_TRUE(rules.saveButton()->isEnabled());
}

TEST_F(GroundRulesTest, ClosingThePopoverStoresTheTrimmedDraftAsOneUndoStep)
{
    // Captures a specimen image in each theme, closing the popover between passes.
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark);
        auto chrome = openRules(dark ? DeckTheme::paperDark() : DeckTheme::paperLight());
        GroundRules* rules = chrome->groundRules();
        EXPECT_EQ(rules->text(), app->session()->project().constraints);
        EXPECT_EQ(rules->field()->text(), rules->text());
        QWidget* window = chrome->projectsPopover()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->repaint();
        test::saveSpecimen(window->grab().toImage(),
            dark ? QStringLiteral("chrome-ground-rules-dark") : QStringLiteral("chrome-ground-rules-light"));
        chrome->setShowProjects(false);
    }

    ProjectSession& session = *app->session();
    auto chrome = openRules();
    GroundRules* rules = chrome->groundRules();
    rules->field()->setFocus();
    // Ctrl+End puts the cursor after the stored text, so the typed words are appended.
    QTest::keyClick(rules->field(), Qt::Key_End, Qt::ControlModifier);
    // The typed leading space becomes the join between the two sentences, while the two trailing
    // spaces are trimmed away on commit.
    QTest::keyClicks(rules->field(), QStringLiteral(" Must work for renters.  "));
    EXPECT_EQ(rules->status(), GroundRules::Status::Unsaved);
    // Counting first lets the test prove that closing adds exactly one undo step.
    const int steps = session.undoStack().count();
    QPointer<GroundRules> watched = rules;
    chrome->setShowProjects(false);
    EXPECT_EQ(session.project().constraints, QStringLiteral("Budget under $500 Must work for renters."));
    EXPECT_EQ(session.undoStack().count(), steps + 1);
    // The undo step is labelled "Ground Rules".
    EXPECT_EQ(session.undoStack().undoText(), QStringLiteral("Ground Rules"));
    waitSaved();
    const auto written = stored(trip.id);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->constraints, QStringLiteral("Budget under $500 Must work for renters."));

    // Undone, the rules go back and an editor without edits of its own follows.
    chrome->setShowProjects(true);
    // The editor is fetched again after reopening rather than reusing the earlier pointer.
    rules = chrome->groundRules();
    EXPECT_EQ(rules->text(), QStringLiteral("Budget under $500 Must work for renters."));
    // Undo restores the stored rules, and an editor without edits of its own takes them, so its
    // status goes back to Saved.
    session.undoStack().undo();
    EXPECT_EQ(session.project().constraints, QStringLiteral("Budget under $500"));
    EXPECT_EQ(rules->text(), QStringLiteral("Budget under $500"));
    EXPECT_EQ(rules->status(), GroundRules::Status::Saved);
}

TEST_F(GroundRulesTest, AChangeFromElsewhereKeepsTheEditedDraft)
{
    ProjectSession& session = *app->session();
    GroundRules rules(*app, session, DeckTheme::paperLight());
    rules.setText(QStringLiteral("No apps"));
    // The rules change with an undo entry while the draft differs from them, so the draft is kept
    // and only the baseline moves.
    SessionStage::change(
        session, "Edit", [](Project& deck) { deck.constraints = QStringLiteral("Renters only"); });
    EXPECT_EQ(rules.text(), QStringLiteral("No apps"));
    EXPECT_EQ(rules.field()->text(), QStringLiteral("No apps"));
    EXPECT_EQ(rules.baseline(), QStringLiteral("Renters only"));
    EXPECT_EQ(rules.status(), GroundRules::Status::Unsaved);
    // Put back as stored, the draft is no edit any more and follows the next change.
    rules.setText(QStringLiteral("Renters only "));
    SessionStage::change(
        session, "Edit", [](Project& deck) { deck.constraints = QStringLiteral("Owners too"); });
    EXPECT_EQ(rules.text(), QStringLiteral("Owners too"));
}

TEST_F(GroundRulesTest, ChoosingAnotherDeckSavesTheDraftIntoItsOwnDeckFirst)
{
    auto chrome = openRules();
    chrome->groundRules()->setText(QStringLiteral("No apps"));
    ProjectsPopover* popover = chrome->projectsPopover();
    ProjectRow* otherRow = nullptr;
    // With two decks, the only row that is not current is Other's.
    for (ProjectRow* row : popover->rows()) {
        if (!row->isCurrent())
            otherRow = row;
    }
    ASSERT_NE(otherRow, nullptr);
    // Switching decks must write the draft into Trip before Other opens.
    otherRow->click();
    ASSERT_TRUE(
        test::waitFor([&] { return app->session() && app->session()->project().id == other.id; }, 20000));
    settle();
    // Other's empty rules show that the draft did not carry over to the new deck.
    EXPECT_EQ(app->session()->project().constraints, QString());
    const auto written = stored(trip.id);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->constraints, QStringLiteral("No apps"));
}

TEST_F(GroundRulesTest, AnEditorLeftFromAnotherDeckStoresNothing)
{
    // This editor is bound to Trip's session, and the app then switches to Other.
    auto rules = std::make_unique<GroundRules>(*app, *app->session(), DeckTheme::paperLight());
    rules->setText(QStringLiteral("No apps"));
    app->open(other.id);
    ASSERT_TRUE(
        test::waitFor([&] { return app->session() && app->session()->project().id == other.id; }, 20000));
    settle();
    // Saving after the switch changes neither deck: Other stays empty and Trip keeps its stored
    // rules.
    rules->save();
    settle();
    EXPECT_EQ(app->session()->project().constraints, QString());
    const auto written = stored(trip.id);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->constraints, QStringLiteral("Budget under $500"));
}

TEST_F(GroundRulesTest, AFailedSaveKeepsTheDraftAndTheButtonRetriesIt)
{
    ProjectSession& session = *app->session();
    GroundRules rules(*app, session, DeckTheme::paperLight());
    breakWrites();
    // With writes broken, the session still takes the trimmed rules while the draft keeps its
    // spaces.
    rules.setText(QStringLiteral("  No apps "));
    rules.saveButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return session.saveError().has_value(); }, 20000));
    EXPECT_EQ(session.project().constraints, QStringLiteral("No apps"));
    EXPECT_EQ(rules.text(), QStringLiteral("  No apps "));
    EXPECT_EQ(rules.status(), GroundRules::Status::CouldntSave);
    EXPECT_TRUE(rules.saveButton()->isEnabled());

    mendWrites();
    // Counting first proves that the retry repeats only the write and adds no undo step.
    const int steps = session.undoStack().count();
    rules.saveButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !session.saveError(); }, 20000));
    // After a successful save, the draft is replaced by the trimmed stored value.
    ASSERT_TRUE(test::waitFor([&] { return rules.text() == QStringLiteral("No apps"); }, 20000));
    EXPECT_EQ(session.undoStack().count(), steps); // only the save was repeated
    EXPECT_EQ(rules.status(), GroundRules::Status::Saved);
    EXPECT_FALSE(rules.saveButton()->isEnabled());
    waitSaved();
    const auto written = stored(trip.id);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->constraints, QStringLiteral("No apps"));
}

} // namespace
} // namespace qh::apptest

/*
 * Tests the editors that sit on the table: DraftCardView for a new card or reply, RootEditor for
 * the starting thought, the canvas's own draft paper, and CardMenu. The fixture opens either a
 * settled deck whose first title is the root or the fresh session an app starts with, and hands
 * out drafts with a 300 by 150 place. Draft tests follow keystrokes into the session's draft,
 * Return from title to body to a placed card, and Escape or an empty draft leaving no card and no
 * undo step. They also cover how the card scales with the camera and how it fades in and out, both
 * through the pure lookAt and on the session's clock. Root editor and menu tests check which ways
 * of ending an edit change the deck, and when a menu reads the selection.
 */
#include "Canvas/CanvasWidget.h"
#include "Composer/CardMenu.h"
#include "Composer/DraftCardView.h"
#include "Composer/RootEditor.h"
#include "Controls/ThoughtField.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"

#include "app/App/AppTestSupport.h"
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

class OnTableTest : public apptest::AppTest {
protected:
    // Opens a settled deck built from `titles`; switching to it must succeed, and the first title
    // is the root.
    ProjectSession& openDeck(const QStringList& titles = { "Root thought", "First", "Second" })
    {
        AppModel& model = start();
        Project deck = sessiontest::settledDeck("Deck", titles);
        EXPECT_NE(switchTo(deck), nullptr);
        return *model.session();
    }
    // Uses the session the app starts with, no deck switched in.
    ProjectSession& freshDeck()
    {
        AppModel& model = start();
        return *model.session();
    }
    Draft draft(std::optional<QUuid> parent = std::nullopt)
    {
        // A new id, an optional parent card for a reply, a place at (40, 60) sized 300 by 150,
        // other fields empty.
        return Draft { QUuid::createUuid(), parent, QRectF(40, 60, 300, 150), {}, {} };
    }
};

TEST(DraftCardHints, SayWhatReturnDoes)
{
    // No parent means a new card is placed; a parent (the second field) means a reply.
    EXPECT_EQ(DraftCardView::hint(Draft {}), "Return to place it · Esc to discard");
    EXPECT_EQ(DraftCardView::hint(Draft { {}, QUuid::createUuid(), {}, {}, {} }),
        "Return to reply · Esc to discard");
    // The wording changes between 1 and 2.
    EXPECT_EQ(RootEditor::hint(1), "Return to deal · Esc to cancel");
    EXPECT_EQ(RootEditor::hint(2), "Return to deal fresh cards · Esc to cancel");
}

TEST_F(OnTableTest, EveryKeystrokeReachesTheDraftAndReturnPlacesTheCard)
{
    ProjectSession& session = openDeck();
    SessionStage::panels(session).setDraft(draft());
    auto* view = new DraftCardView(session, DeckTheme::paperLight(), *session.panels().draft());
    Stage stage(DeckTheme::paperLight(), view);
    view->titleField()->setFocus();
    // Each keystroke updates the session's draft at once, with no commit needed.
    QTest::keyClicks(view->titleField(), QStringLiteral("My own idea"));
    EXPECT_EQ(session.panels().draft()->title, QStringLiteral("My own idea"));
    // Return in the title moves focus to the body and places nothing yet.
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    EXPECT_TRUE(session.panels().draft().has_value());
    EXPECT_TRUE(view->bodyField()->hasFocus());
    QTest::keyClicks(view->bodyField(), QStringLiteral("with a body"));
    EXPECT_EQ(session.panels().draft()->body, QStringLiteral("with a body"));
    const qsizetype before = session.project().cards.size();
    // Return in the body places the card and clears the draft.
    QTest::keyClick(view->bodyField(), Qt::Key_Return);
    EXPECT_FALSE(session.panels().draft().has_value());
    EXPECT_EQ(session.project().cards.size(), before + 1);
    EXPECT_EQ(
        cardTitled(session.project(), QStringLiteral("My own idea")).body, QStringLiteral("with a body"));
}

TEST_F(OnTableTest, EscapeAndAnEmptyDraftLeaveNoCardAndNoUndoStep)
{
    ProjectSession& session = openDeck();
    const qsizetype cards = session.project().cards.size();
    // Baselines, so the loop can show neither way adds a card or an undo step.
    const int steps = session.undoStack().count();
    for (const bool escape : { true, false }) {
        SessionStage::panels(session).setDraft(draft());
        auto* view = new DraftCardView(session, DeckTheme::paperLight(), *session.panels().draft());
        Stage stage(DeckTheme::paperLight(), view);
        view->titleField()->setFocus();
        if (escape) {
            QTest::keyClicks(view->titleField(), QStringLiteral("never mind"));
            QTest::keyClick(view->titleField(), Qt::Key_Escape);
        } else {
            // Committing a draft with nothing typed drops it, just as Escape does.
            view->commit();
        }
        EXPECT_FALSE(session.panels().draft().has_value()) << escape;
        EXPECT_EQ(session.project().cards.size(), cards) << escape;
        EXPECT_EQ(session.undoStack().count(), steps) << escape;
    }
}

TEST_F(OnTableTest, TheDraftScalesWithTheCameraAndKeepsItsWidth)
{
    ProjectSession& session = openDeck();
    // A reply to the root card.
    SessionStage::panels(session).setDraft(draft(session.project().root()->id));
    auto* view = new DraftCardView(session, DeckTheme::paperLight(), *session.panels().draft());
    // At scale 1 the width is the draft's own 300; at 0.5 it is 150.
    EXPECT_EQ(view->sizeHint().width(), 300);
    const int tall = view->sizeHint().height();
    view->setCameraScale(0.5);
    EXPECT_EQ(view->sizeHint().width(), 150);
    EXPECT_LT(view->sizeHint().height(), tall);
    EXPECT_TRUE(view->titleField()->font().italic());
    view->setCameraScale(1);
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        auto* shown = new DraftCardView(session, theme, *session.panels().draft());
        // Fixed at its hint so the shot covers the whole card.
        shown->setFixedSize(shown->sizeHint());
        Stage stage(theme, shown);
        clock.advance(std::chrono::milliseconds(300)); // past its entrance
        QTest::keyClicks(shown->titleField(), QStringLiteral("A reply of my own"));
        saveSpecimen(stage.shot(), dark ? QStringLiteral("draft-dark") : QStringLiteral("draft-light"));
    }
    // This view was never put on a stage, so the test deletes it.
    delete view;
}

TEST(DraftCardPassage, FadesAndScalesFromNinetySixPercentOverTime)
{
    using Look = DraftCardView::Look;
    using Passage = DraftCardView::Passage;
    const qreal halfIn = 0.875; // an ease-out cubic halfway
    const qreal halfOut = 0.875; // an ease-in cubic halfway, from the other end
    struct Case {
        const char* name;
        Passage passage;
        double seconds;
        bool reduceMotion;
        Look look;
    };
    const Case cases[] = {
        { "enters from nothing", Passage::Entering, 0, false, { 0, 0.96 } },
        { "before it began", Passage::Entering, -1, false, { 0, 0.96 } },
        { "halfway in", Passage::Entering, DraftCardView::enterSeconds / 2, false,
            { halfIn, 0.96 + 0.04 * halfIn } },
        { "all in", Passage::Entering, DraftCardView::enterSeconds, false, { 1, 1 } },
        { "stays in", Passage::Entering, 5, false, { 1, 1 } },
        { "leaves from all of it", Passage::Leaving, 0, false, { 1, 1 } },
        { "halfway out", Passage::Leaving, DraftCardView::leaveSeconds / 2, false,
            { halfOut, 0.96 + 0.04 * halfOut } },
        { "gone", Passage::Leaving, DraftCardView::leaveSeconds, false, { 0, 0.96 } },
        { "reduced motion is there at once", Passage::Entering, 0, true, { 1, 1 } },
        { "reduced motion is gone at once", Passage::Leaving, 0, true, { 0, 0.96 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pure function of passage, elapsed seconds and reduced motion.
        const Look look = DraftCardView::lookAt(c.passage, c.seconds, c.reduceMotion);
        EXPECT_NEAR(look.opacity, c.look.opacity, 1e-6);
        EXPECT_NEAR(look.scale, c.look.scale, 1e-6);
    }
}

TEST_F(OnTableTest, TheDraftComesInAndGoesOutOnTheSessionsClock)
{
    using namespace std::chrono_literals;
    ProjectSession& session = openDeck();
    const DeckTheme theme = DeckTheme::paperLight();
    SessionStage::panels(session).setDraft(draft());
    // Guards the pointer so the test can see when the view deletes itself.
    QPointer<DraftCardView> view = new DraftCardView(session, theme, *session.panels().draft());
    view->setFixedSize(view->sizeHint());
    Stage stage(theme, view);
    view->titleField()->setFocus();
    // Samples a pixel halfway across and 12 pixels up from the bottom.
    const auto middle = [&] {
        const QImage shot = stage.shot();
        return shot.pixel(shot.width() / 2, shot.height() - 12); // on the paper, under the hint
    };

    ASSERT_TRUE(view->passageLook());
    // It starts fully transparent at 96%, so only the canvas shows there.
    EXPECT_EQ(*view->passageLook(), (DraftCardView::Look { 0, 0.96 }));
    EXPECT_LT(distance(middle(), theme.canvas.rgb()), 2) << "nothing shows at the start";
    // 64ms into the entrance the card is partly drawn.
    clock.advance(64ms);
    const QRgb partway = middle();
    saveSpecimen(stage.shot(), QStringLiteral("draft-entering"));
    ASSERT_TRUE(view->passageLook());
    EXPECT_GT(view->passageLook()->opacity, 0.3);
    EXPECT_LT(view->passageLook()->opacity, 1);
    // Long past the entrance the effect is gone and the card's paper shows plainly.
    clock.advance(300ms);
    EXPECT_FALSE(view->passageLook()) << "a card standing still draws without the effect";
    const QRgb paper = middle();
    EXPECT_GT(distance(paper, theme.canvas.rgb()), 4);
    EXPECT_GT(distance(partway, theme.canvas.rgb()), 0);
    EXPECT_GT(distance(partway, paper), 0);

    // Leaving drops focus and starts the fade-out without touching the draft.
    view->leave();
    EXPECT_FALSE(view->titleField()->hasFocus()) << "keys go to the table";
    EXPECT_TRUE(session.panels().draft().has_value()) << "leaving touches no draft";
    clock.advance(100ms);
    ASSERT_TRUE(view);
    EXPECT_LT(view->passageLook()->opacity, 1);
    // By 300ms after leave() the view has asked to be deleted; delivering deferred deletes removes
    // it.
    clock.advance(200ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);

    // With Reduce Motion the card is simply there, and simply gone.
    app->setReduceMotion(true);
    // Built with reduced motion on, so there is no passage look at all.
    QPointer<DraftCardView> still = new DraftCardView(session, theme, *session.panels().draft());
    EXPECT_FALSE(still->passageLook());
    still->leave();
    // Without advancing the clock, leave() already scheduled the deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(still);
}

// The table marks a draft's place with paper of its own only where no live card lies
// over it: the card is shorter than the draft's place while empty, and fades in.
TEST_F(OnTableTest, ALiveDraftCardHidesTheTablesOwnPaper)
{
    ProjectSession& session = freshDeck();
    // With the camera centred on (190, 135) at scale 1 in a 1000 by 800 viewport, screen (500,
    // 465) is world (190, 135 + 65).
    SessionStage::view(session).setCamera(Camera { 190, 135, 1 });
    CanvasWidget canvas(session);
    canvas.resize(1000, 800);
    SessionStage::view(session).setViewport({ 1000, 800 });
    SessionStage::panels(session).setDraft(draft());
    // The draft's place spans world x 40 to 340 and y 60 to 210, so this point lies inside it.
    const QPoint lowerPart(500, 465); // world (190, 200), inside the draft's place
    const QRgb paper = canvas.theme().cardUser.rgb();
    // With no card view over it, the canvas paints the draft's place in the user card colour.
    EXPECT_LT(distance(canvas.grab().toImage().pixel(lowerPart), paper), 3);
    // Turned off, as when a live card covers the place, the paper no longer shows.
    canvas.setDraftPaperShown(false);
    EXPECT_GT(distance(canvas.grab().toImage().pixel(lowerPart), paper), 3);
}

TEST_F(OnTableTest, TheRootEditorRethinksOnReturnAndActsOnlyOnce)
{
    ProjectSession& session = openDeck();
    SessionStage::panels(session).setEditingRoot(true);
    auto* editor
        = new RootEditor(session, DeckTheme::paperLight().rootStyle(), session.project().root()->title);
    Stage stage(DeckTheme::paperLight(), editor);
    EXPECT_EQ(editor->field()->text(), QStringLiteral("Root thought"));
    editor->field()->setFocus();
    // Focus may arrive a moment after the editor is shown.
    ASSERT_TRUE(test::waitFor([&] { return editor->field()->hasFocus(); }));
    QTest::keyClicks(editor->field(), QStringLiteral(" again"));
    // Return commits the changed title and ends editing.
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_FALSE(session.panels().editingRoot());
    EXPECT_EQ(session.project().root()->title, QStringLiteral("Root thought again"));
    // After the rethink only the root is left of the three cards.
    EXPECT_EQ(session.project().cards.size(), 1);
    // The whole change is one undo step.
    EXPECT_EQ(session.undoStack().undoText(), QStringLiteral("Change Starting Thought"));

    // Editing starts again before this editor leaves: its focus-out on the way out must
    // not end it.
    SessionStage::panels(session).setEditingRoot(true);
    // Taking focus away from the old editor gives it a focus-out while editing is on again.
    auto* other = new QLineEdit(&stage.host());
    other->show();
    other->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return other->hasFocus(); }));
    EXPECT_TRUE(session.panels().editingRoot());
}

TEST_F(OnTableTest, EscapeAClickElsewhereOrNothingLeftOnlyEndsEditing)
{
    // The three ways that must end editing without changing anything.
    enum class Way { Escape, Elsewhere, Blank };
    for (const Way way : { Way::Escape, Way::Elsewhere, Way::Blank }) {
        ProjectSession& session = openDeck();
        SessionStage::panels(session).setEditingRoot(true);
        const int steps = session.undoStack().count();
        auto* editor
            = new RootEditor(session, DeckTheme::paperLight().rootStyle(), session.project().root()->title);
        Stage stage(DeckTheme::paperLight(), editor);
        editor->field()->setFocus();
        ASSERT_TRUE(test::waitFor([&] { return editor->field()->hasFocus(); }));
        if (way == Way::Escape) {
            QTest::keyClick(editor->field(), Qt::Key_Escape);
        } else if (way == Way::Blank) {
            // A title of whitespace only counts as nothing left.
            editor->submit(QStringLiteral("  \n "));
        } else {
            // A click elsewhere, made by moving focus to another field.
            auto* other = new QLineEdit(&stage.host());
            other->show();
            other->setFocus();
            ASSERT_TRUE(test::waitFor([&] { return other->hasFocus(); }));
        }
        EXPECT_FALSE(session.panels().editingRoot()) << int(way);
        // No undo step, every card kept, the root title unchanged.
        EXPECT_EQ(session.undoStack().count(), steps);
        EXPECT_EQ(session.project().cards.size(), 3);
        EXPECT_EQ(session.project().root()->title, QStringLiteral("Root thought"));
    }
}

TEST_F(OnTableTest, TheRootEditorSpecimen)
{
    ProjectSession& session = openDeck({ "Root thought" });
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        SessionStage::panels(session).setEditingRoot(true);
        auto* editor = new RootEditor(
            session, theme.rootStyle(), QStringLiteral("How might we slow down the week?"), {});
        editor->setFixedSize(editor->sizeHint());
        Stage stage(theme, editor);
        // The field takes the focus a moment after it is shown.
        ASSERT_TRUE(test::waitFor([&] { return editor->field()->hasFocus(); }));
        // Saved only once the field has focus, so the shot shows it focused.
        saveSpecimen(
            stage.shot(), dark ? QStringLiteral("root-editor-dark") : QStringLiteral("root-editor-light"));
    }
}

TEST_F(OnTableTest, TheMenuActsOnTheSessionAsItStandsWhenChosen)
{
    // A title with an ampersand, to see how the menu draws it.
    ProjectSession& session = openDeck({ "Root thought", "Salt & pepper", "Second", "Third" });
    const Card salt = cardTitled(session.project(), QStringLiteral("Salt & pepper"));
    const Card second = cardTitled(session.project(), QStringLiteral("Second"));
    const Card third = cardTitled(session.project(), QStringLiteral("Third"));
    QMenu menu;
    // Filled with nothing selected: ordinary card actions only, no root-only row.
    CardMenu::fill(menu, session, salt);
    const auto action = [&](const QString& text) -> QAction* {
        for (QAction* each : menu.actions()) {
            if (each->text() == text)
                return each;
        }
        return nullptr;
    };
    ASSERT_TRUE(action(QStringLiteral("Keep in My Deck")));
    EXPECT_FALSE(action(QStringLiteral("Edit Starting Thought…")));

    // The pair is fixed when the menu opens, and a title's ampersand is drawn as such.
    SessionStage::view(session).setSelection({ salt.id, second.id });
    QMenu pairMenu;
    CardMenu::fill(pairMenu, session, salt);
    SessionStage::view(session).setSelection({});
    for (QAction* each : pairMenu.actions()) {
        if (each->text() == QStringLiteral("Connect These Two"))
            each->trigger();
    }
    // The link is still made, so the pair was taken when the menu was filled.
    ASSERT_EQ(session.project().links.size(), 1);
    QMenu secondMenu;
    CardMenu::fill(secondMenu, session, second);
    QMenu* disconnect = nullptr;
    for (QAction* each : secondMenu.actions()) {
        if (each->menu() && each->text() == QStringLiteral("Disconnect"))
            disconnect = each->menu();
    }
    ASSERT_TRUE(disconnect);
    ASSERT_EQ(disconnect->actions().size(), 1);
    // A menu row shows "&&" as a literal ampersand, so the title is doubled here.
    EXPECT_EQ(disconnect->actions().first()->text(), QStringLiteral("Salt && pepper"));
    disconnect->actions().first()->trigger();
    EXPECT_TRUE(session.project().links.isEmpty());
    // Delete reads the selection when chosen: all three go.
    SessionStage::view(session).setSelection({ salt.id, second.id, third.id });
    // The row from the first menu, filled with no selection, deletes all three selected when
    // chosen.
    action(QStringLiteral("Delete"))->trigger();
    EXPECT_FALSE(session.project().cards.contains(salt.id));
    EXPECT_FALSE(session.project().cards.contains(second.id));
    EXPECT_FALSE(session.project().cards.contains(third.id));

    QMenu rootMenu;
    // provider() returns a callable that fills a menu for a card id; here the root's.
    CardMenu::provider(session)(rootMenu, session.project().root()->id);
    bool editRow = false;
    for (QAction* each : rootMenu.actions()) {
        if (each->text() == QStringLiteral("Edit Starting Thought…")) {
            editRow = true;
            each->trigger();
        }
        // The root never offers Delete.
        EXPECT_NE(each->text(), QStringLiteral("Delete"));
    }
    EXPECT_TRUE(editRow);
    EXPECT_TRUE(session.panels().editingRoot());
}

} // namespace

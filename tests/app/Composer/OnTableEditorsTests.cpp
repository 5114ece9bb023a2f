#include "Composer/CardMenu.h"
#include "Composer/DraftCardView.h"
#include "Composer/RootEditor.h"
#include "Design/ThoughtField.h"
#include "Session/ProjectSession.h"

#include "app/App/AppTestSupport.h"
#include "app/Design/WidgetShot.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

class OnTableTest : public apptest::AppTest {
protected:
    ProjectSession& openDeck(const QStringList& titles = { "Root thought", "First", "Second" })
    {
        AppModel& model = start();
        Project deck = sessiontest::settledDeck("Deck", titles);
        EXPECT_TRUE(model.open(deck));
        return *model.session();
    }
    ProjectSession& freshDeck()
    {
        AppModel& model = start();
        return *model.session();
    }
    Draft draft(std::optional<QUuid> parent = std::nullopt)
    {
        return Draft { QUuid::createUuid(), parent, QRectF(40, 60, 300, 150), {}, {} };
    }
};

TEST(DraftCardHints, SayWhatReturnDoes)
{
    EXPECT_EQ(DraftCardView::hint(Draft {}), "Return to place it · Esc to discard");
    EXPECT_EQ(DraftCardView::hint(Draft { {}, QUuid::createUuid(), {}, {}, {} }),
        "Return to reply · Esc to discard");
    EXPECT_EQ(RootEditor::hint(1), "Return to deal · Esc to cancel");
    EXPECT_EQ(RootEditor::hint(2), "Return to deal fresh cards · Esc to cancel");
}

TEST_F(OnTableTest, EveryKeystrokeReachesTheDraftAndReturnPlacesTheCard)
{
    ProjectSession& session = openDeck();
    session.setDraft(draft());
    auto* view = new DraftCardView(session, DeckTheme::paperLight(), *session.draft());
    Stage stage(DeckTheme::paperLight(), view);
    view->titleField()->setFocus();
    QTest::keyClicks(view->titleField(), QStringLiteral("My own idea"));
    EXPECT_EQ(session.draft()->title, QStringLiteral("My own idea"));
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    EXPECT_TRUE(session.draft().has_value());
    EXPECT_TRUE(view->bodyField()->hasFocus());
    QTest::keyClicks(view->bodyField(), QStringLiteral("with a body"));
    EXPECT_EQ(session.draft()->body, QStringLiteral("with a body"));
    const qsizetype before = session.project().cards.size();
    QTest::keyClick(view->bodyField(), Qt::Key_Return);
    EXPECT_FALSE(session.draft().has_value());
    EXPECT_EQ(session.project().cards.size(), before + 1);
    EXPECT_EQ(
        cardTitled(session.project(), QStringLiteral("My own idea")).body, QStringLiteral("with a body"));
}

TEST_F(OnTableTest, EscapeAndAnEmptyDraftLeaveNoCardAndNoUndoStep)
{
    ProjectSession& session = openDeck();
    const qsizetype cards = session.project().cards.size();
    const int steps = session.undoStack().count();
    for (const bool escape : { true, false }) {
        session.setDraft(draft());
        auto* view = new DraftCardView(session, DeckTheme::paperLight(), *session.draft());
        Stage stage(DeckTheme::paperLight(), view);
        view->titleField()->setFocus();
        if (escape) {
            QTest::keyClicks(view->titleField(), QStringLiteral("never mind"));
            QTest::keyClick(view->titleField(), Qt::Key_Escape);
        } else {
            view->commit();
        }
        EXPECT_FALSE(session.draft().has_value()) << escape;
        EXPECT_EQ(session.project().cards.size(), cards) << escape;
        EXPECT_EQ(session.undoStack().count(), steps) << escape;
    }
}

TEST_F(OnTableTest, TheDraftScalesWithTheCameraAndKeepsItsWidth)
{
    ProjectSession& session = openDeck();
    session.setDraft(draft(session.project().root()->id));
    auto* view = new DraftCardView(session, DeckTheme::paperLight(), *session.draft());
    EXPECT_EQ(view->sizeHint().width(), 300);
    const int tall = view->sizeHint().height();
    view->setCameraScale(0.5);
    EXPECT_EQ(view->sizeHint().width(), 150);
    EXPECT_LT(view->sizeHint().height(), tall);
    EXPECT_TRUE(view->titleField()->font().italic());
    view->setCameraScale(1);
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        auto* shown = new DraftCardView(session, theme, *session.draft());
        shown->setFixedSize(shown->sizeHint());
        Stage stage(theme, shown);
        QTest::keyClicks(shown->titleField(), QStringLiteral("A reply of my own"));
        saveSpecimen(stage.shot(), dark ? QStringLiteral("draft-dark") : QStringLiteral("draft-light"));
    }
    delete view;
}

TEST_F(OnTableTest, TheRootEditorRethinksOnReturnAndActsOnlyOnce)
{
    ProjectSession& session = openDeck();
    session.setEditingRoot(true);
    auto* editor
        = new RootEditor(session, DeckTheme::paperLight().rootStyle(), session.project().root()->title);
    Stage stage(DeckTheme::paperLight(), editor);
    EXPECT_EQ(editor->field()->text(), QStringLiteral("Root thought"));
    editor->field()->setFocus();
    QTest::keyClicks(editor->field(), QStringLiteral(" again"));
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_FALSE(session.editingRoot());
    EXPECT_EQ(session.project().root()->title, QStringLiteral("Root thought again"));
    EXPECT_EQ(session.project().cards.size(), 1);
    EXPECT_EQ(session.undoStack().undoText(), QStringLiteral("Change Starting Thought"));

    // Editing starts again before this editor leaves: its focus-out on the way out must
    // not end it.
    session.setEditingRoot(true);
    auto* other = new QLineEdit(&stage.host());
    other->show();
    other->setFocus();
    QTest::qWait(20);
    EXPECT_TRUE(session.editingRoot());
}

TEST_F(OnTableTest, EscapeAClickElsewhereOrNothingLeftOnlyEndsEditing)
{
    enum class Way { Escape, Elsewhere, Blank };
    for (const Way way : { Way::Escape, Way::Elsewhere, Way::Blank }) {
        ProjectSession& session = openDeck();
        session.setEditingRoot(true);
        const int steps = session.undoStack().count();
        auto* editor
            = new RootEditor(session, DeckTheme::paperLight().rootStyle(), session.project().root()->title);
        Stage stage(DeckTheme::paperLight(), editor);
        editor->field()->setFocus();
        QTest::qWait(20);
        if (way == Way::Escape) {
            QTest::keyClick(editor->field(), Qt::Key_Escape);
        } else if (way == Way::Blank) {
            editor->submit(QStringLiteral("  \n "));
        } else {
            auto* other = new QLineEdit(&stage.host());
            other->show();
            other->setFocus();
            QTest::qWait(20);
        }
        EXPECT_FALSE(session.editingRoot()) << int(way);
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
        session.setEditingRoot(true);
        auto* editor = new RootEditor(
            session, theme.rootStyle(), QStringLiteral("How might we slow down the week?"), {});
        editor->setFixedSize(editor->sizeHint());
        Stage stage(theme, editor);
        QTest::qWait(80);
        saveSpecimen(
            stage.shot(), dark ? QStringLiteral("root-editor-dark") : QStringLiteral("root-editor-light"));
    }
}

TEST_F(OnTableTest, TheMenuActsOnTheSessionAsItStandsWhenChosen)
{
    ProjectSession& session = openDeck({ "Root thought", "Salt & pepper", "Second", "Third" });
    const Card salt = cardTitled(session.project(), QStringLiteral("Salt & pepper"));
    const Card second = cardTitled(session.project(), QStringLiteral("Second"));
    const Card third = cardTitled(session.project(), QStringLiteral("Third"));
    QMenu menu;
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
    session.setSelection({ salt.id, second.id });
    QMenu pairMenu;
    CardMenu::fill(pairMenu, session, salt);
    session.setSelection({});
    for (QAction* each : pairMenu.actions()) {
        if (each->text() == QStringLiteral("Connect These Two"))
            each->trigger();
    }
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
    EXPECT_EQ(disconnect->actions().first()->text(), QStringLiteral("Salt && pepper"));
    disconnect->actions().first()->trigger();
    EXPECT_TRUE(session.project().links.isEmpty());
    // Delete reads the selection when chosen: all three go.
    session.setSelection({ salt.id, second.id, third.id });
    action(QStringLiteral("Delete"))->trigger();
    EXPECT_FALSE(session.project().cards.contains(salt.id));
    EXPECT_FALSE(session.project().cards.contains(second.id));
    EXPECT_FALSE(session.project().cards.contains(third.id));

    QMenu rootMenu;
    CardMenu::fill(rootMenu, session, *session.project().root());
    bool editRow = false;
    for (QAction* each : rootMenu.actions()) {
        if (each->text() == QStringLiteral("Edit Starting Thought…")) {
            editRow = true;
            each->trigger();
        }
        EXPECT_NE(each->text(), QStringLiteral("Delete"));
    }
    EXPECT_TRUE(editRow);
    EXPECT_TRUE(session.editingRoot());
}

} // namespace

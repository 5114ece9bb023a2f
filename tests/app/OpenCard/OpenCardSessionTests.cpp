/*
 * Tests the open card over a session whose hand has been dealt. They cover the elaboration request
 * on opening, saving edits on close, the delayed clearing while the card flies home, notes and how
 * typed keys are routed, the press springs of its controls, the deck layer, the front's status
 * strip and the turn's height. A second, parameterized fixture renders the same views in the light
 * and dark themes and checks chosen pixels. The fixture builds settings, preferences and the host
 * only after the base fixture has opened an empty project and dealt. Tests drive time with
 * `clock.advance` and Reduce Motion with `host.reduceMotionOn`.
 */
#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "BuildSide/BuildState.h"
#include "BuildUI/BuildDetail.h"
#include "Canvas/CanvasEventFilter.h"
#include "Canvas/CanvasWidget.h"
#include "Composer/TextAction.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Motion/SpringAnimation.h"
#include "Faces/CardStatusStrip.h"
#include "Faces/PendingDot.h"
#include "OpenCard/DeckLayer.h"
#include "OpenCard/FaceRowButton.h"
#include "OpenCard/OpenCardBack.h"
#include "OpenCard/OpenCardFront.h"
#include "OpenCard/OpenCardHost.h"
#include "OpenCard/OpenCardOverlay.h"
#include "OpenCard/OpenDoorRow.h"
#include "OpenCard/SelectableText.h"
#include "OpenCard/StanceChip.h"
#include "support/KeychainInMemory.h"

#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionThinking.h"
#include "app/Session/DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <chrono>
#include <tuple>

namespace qh::sessiontest {
namespace {

using namespace std::chrono_literals;

// A session with a dealt hand, shown through the open card's layer.
class OpenCardSession : public DealingTest {
protected:
    // Order matters: the base SetUp comes first, then opening and dealing give the hand, then the
    // settings and preferences, which the host's constructor takes by reference.
    void SetUp() override
    {
        DealingTest::SetUp();
        openEmpty();
        dealHand();
        // The settings file lives in the test's own folder, so each test starts from its own
        // store.
        settings = std::make_unique<SettingsStore>(folder.filePath("Settings.json"), SettingsStore::Found {});
        prefs = std::make_unique<Preferences>(*settings, keys);
        openCard = std::make_unique<OpenCardHost>(*session, *prefs, DeckTheme::paperLight());
        // A fixed size gives the overlay a stable layout, so the card geometry the tests read does
        // not depend on the screen.
        openCard->resize(1280, 820);
    }
    void TearDown() override
    {
        // The host is built on the session and preferences, so it is destroyed here, before the
        // base fixture's teardown runs.
        openCard.reset();
        DealingTest::TearDown();
    }

    // Null whenever no card is open; tests check it with ASSERT before using it.
    OpenCardOverlay* overlay() const { return openCard->overlay(); }
    // The front's text action of that title that is on show, if any.
    TextAction* frontAction(const QString& title) const
    {
        // Visibility is judged against the front rather than the screen, so an action the front
        // hides is skipped even when the window is not shown. The first match wins.
        for (TextAction* action : overlay()->front()->findChildren<TextAction*>()) {
            if (action->title() == title && action->isVisibleTo(overlay()->front()))
                return action;
        }
        return nullptr;
    }
    // The n-th card of the dealt hand; n must lie within the hand.
    QUuid dealt(int n = 0) const { return hand().at(n).id; }
    // The depth of the undo stack, compared before and after an action to count the undo steps it
    // adds.
    int steps() const { return session->undoStack().count(); }

    // Members are destroyed in reverse order: the host, then the preferences, then the settings,
    // then the keychain. Each goes before whatever it was built on.
    KeychainInMemory keys;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<OpenCardHost> openCard;
};

TEST_F(OpenCardSession, OpeningOnTheFrontAsksOnceForTheElaboration)
{
    // A baseline, because the base fixture's dealing may already have queued requests on the
    // runner.
    const int waiting = host.runner.waiting();
    session->overlays().openCard(dealt());
    ASSERT_TRUE(overlay());
    // Opening on the front queues exactly one request for this card.
    EXPECT_EQ(host.runner.waiting(), waiting + 1);
    EXPECT_TRUE(session->dealing().busyCards().contains(dealt()));
    // Closing and opening again while it is on its way asks nothing more.
    session->overlays().closeCard();
    // The card is still busy from the first request, so reopening it queues nothing.
    session->overlays().openCard(dealt());
    EXPECT_EQ(host.runner.waiting(), waiting + 1);

    session->overlays().closeCard();
    session->overlays().openCard(session->project().root()->id); // the starting card: never
    session->overlays().closeCard();
    session->edits().openBack(dealt(1), false); // on its back: never
    EXPECT_EQ(host.runner.waiting(), waiting + 1);
}

// The second argument false means no request to focus the notes.
TEST_F(OpenCardSession, ClosingWhileEditingSavesOneEditAndClearsTheCardLater)
{
    session->edits().openBack(dealt(), false);
    const int before = steps();
    overlay()->setEditing(true);
    overlay()->edits().title = QStringLiteral("A better title");
    overlay()->close();
    // The title change and the close produce exactly one undo step, not one per field.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(session->undoStack().undoText(), "Edit Card");
    EXPECT_EQ(session->project().cards.find(dealt())->title, "A better title");
    EXPECT_TRUE(session->panels().openCardID()) << "the card flies home first";
    // The card stays open until the fly-home ends at 220 ms: still open at 219 ms, cleared at 220
    // ms.
    clock.advance(219ms);
    EXPECT_TRUE(session->panels().openCardID());
    clock.advance(1ms);
    EXPECT_FALSE(session->panels().openCardID());
    // Once the card has cleared, the open side resets to Front even though it was opened on its
    // back.
    EXPECT_EQ(session->panels().openSide(), PanelState::OpenSide::Front);
    EXPECT_FALSE(overlay());
}

// Card 0 is closed and starts flying home. Card 1 opens 100 ms later, before the 220 ms have
// passed, and the end of the first flight must not clear it.
TEST_F(OpenCardSession, ACardOpenedWhileAnotherFliesHomeStays)
{
    session->overlays().openCard(dealt(0));
    overlay()->close();
    clock.advance(100ms);
    session->overlays().openCard(dealt(1));
    clock.advance(200ms);
    EXPECT_EQ(session->panels().openCardID(), dealt(1));
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->card().id, dealt(1));
}

TEST_F(OpenCardSession, WithReduceMotionClosingIsAtOnceAndKeepsTheSide)
{
    // Under Reduce Motion the card opens already turned (flip 180) and closes with no flight.
    host.reduceMotionOn = true;
    session->edits().openBack(dealt(), false);
    EXPECT_EQ(overlay()->flip(), 180);
    overlay()->close();
    EXPECT_FALSE(session->panels().openCardID());
    // Unlike the animated close, the side is not reset to Front.
    EXPECT_EQ(session->panels().openSide(), PanelState::OpenSide::Back);
}

// An unsaved title edit must not survive deleting the card, not even through the delete's undo.
TEST_F(OpenCardSession, DeleteDropsTheEditWithTheCard)
{
    const QUuid id = dealt();
    session->edits().openBack(id, false);
    overlay()->setEditing(true);
    overlay()->edits().title = QStringLiteral("Never saved");
    overlay()->back()->perform(OpenCardBack::Action::Kind::Delete);
    EXPECT_FALSE(session->panels().openCardID());
    EXPECT_FALSE(session->project().cards.contains(id));
    EXPECT_EQ(session->undoStack().undoText(), "Delete Card");
    session->undoStack().undo();
    // Undo brings the card back with its title from before the pending edit.
    EXPECT_NE(session->project().cards.find(id)->title, "Never saved");
}

TEST_F(OpenCardSession, EscapeOnTheTableClosesThroughTheOverlaySoTheEditIsSaved)
{
    CanvasWidget canvas(*session);
    // The hook routes the table's Escape through the host's close, which saves pending edits,
    // instead of clearing the open card directly.
    canvas.setCloseCardHook([this] { openCard->close(); });
    session->edits().openBack(dealt(), false);
    overlay()->setEditing(true);
    overlay()->edits().title = QStringLiteral("Kept by Escape");
    // A chip holds the keys: Escape comes to the table's key map.
    EXPECT_TRUE(canvas.handleKey(KeyPress::of(Qt::Key_Escape)));
    EXPECT_EQ(session->undoStack().undoText(), "Edit Card");
    EXPECT_EQ(session->project().cards.find(dealt())->title, "Kept by Escape");
    // After the 220 ms fly-home, the open card clears.
    clock.advance(220ms);
    EXPECT_FALSE(session->panels().openCardID());
}

TEST_F(OpenCardSession, NotesAreStoredAsTypedWithoutAnUndoStep)
{
    // The second argument true asks for the notes to take focus on opening.
    session->edits().openBack(dealt(), true);
    EXPECT_FALSE(session->panels().focusNotesOnOpen()) << "the request is taken at once";
    const int before = steps();
    ThoughtField* notes = overlay()->back()->notesField();
    ASSERT_TRUE(notes);
    // The signal is emitted directly, standing in for typing, so no focus or window is needed.
    Q_EMIT notes->textEdited(QStringLiteral("a thought"));
    EXPECT_EQ(session->project().cards.find(dealt())->notes, "a thought");
    // Notes are written into the project as typed, but no undo step is pushed.
    EXPECT_EQ(steps(), before);
    // The faces are left alone for the notes, but the open card's value follows them and
    // every later change.
    EXPECT_EQ(overlay()->card().notes, "a thought");
    // A keep made through the session edits reaches the overlay's copy of the card and leaves the
    // notes there as they were.
    session->edits().toggleKeep({ dealt() });
    EXPECT_TRUE(overlay()->card().kept);
    EXPECT_EQ(overlay()->card().notes, "a thought");
}

// The notes grow with their text from three lines to ten, and scroll after that.
TEST_F(OpenCardSession, TheNotesGrowToTenLinesAndNoFurther)
{
    session->edits().openBack(dealt(), false);
    openCard->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(openCard.get()));
    // A second of test time lets the opening motion settle before the field is measured.
    clock.advance(1s);
    ThoughtField* notes = overlay()->back()->notesField();
    ASSERT_TRUE(notes);
    ASSERT_TRUE(test::waitFor([&] { return notes->isVisible(); }, 5000));
    // Lines in view: the viewport's height divided by one line's height. That height is the first
    // block's bounding height over its line count, and max(1, …) guards a block with no laid-out
    // lines. Events are processed first so the layout is current.
    const auto linesShown = [notes] {
        QCoreApplication::processEvents();
        const QTextBlock first = notes->document()->firstBlock();
        const qreal line = notes->document()->documentLayout()->blockBoundingRect(first).height()
            / std::max(1, first.layout()->lineCount());
        return notes->viewport()->height() / line;
    };
    // Each case types `lines` lines and expects between shownAtLeast and just under shownBelow
    // lines in view. One line still shows 3, and 30 lines are capped at 10 and scroll.
    const struct {
        int lines;
        double shownAtLeast;
        double shownBelow;
    } cases[] = { { 1, 3, 4 }, { 6, 6, 7 }, { 10, 10, 11 }, { 30, 10, 11 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines.append(QStringLiteral("Line %1").arg(i + 1));
        notes->setText(lines.join(u'\n'));
        // The field asks for its height; the card's height follows its sides on a spring.
        const bool grown = test::waitFor(
            [&] {
                // Each poll moves the test clock 100 ms so the height's spring advances. Without
                // it, waitFor would only spin real time.
                clock.advance(100ms);
                // The 0.05 allows for fractional pixel heights: 2.96 lines still counts as 3.
                return linesShown() + 0.05 >= c.shownAtLeast;
            },
            3000);
        EXPECT_TRUE(grown);
        // A further second lets the spring settle before the upper bound is checked as well.
        clock.advance(1s);
        const double shown = linesShown();
        EXPECT_GE(shown + 0.05, c.shownAtLeast);
        EXPECT_LT(shown, c.shownBelow);
    }
}

TEST_F(OpenCardSession, WordsTypedWhileTheCardTurnsToItsNotesGoIntoThem)
{
    session->edits().openBack(dealt(), true);
    // Until the notes take the cursor the card takes the text, so the table's keys (a
    // letter keeps, another opens the notes) leave it alone.
    EXPECT_TRUE(CanvasEventFilter::takesText(overlay()));
    // Typed into the overlay, the letters end up in the notes field and in the project's notes.
    QTest::keyClicks(overlay(), QStringLiteral("Bring chairs"));
    EXPECT_EQ(overlay()->back()->notesField()->toPlainText(), "Bring chairs");
    EXPECT_EQ(session->project().cards.find(dealt())->notes, "Bring chairs");
    // None of the typed letters reached the table's key map, so nothing kept the card.
    EXPECT_FALSE(session->project().cards.find(dealt())->kept);

    // After 600 ms the turn is over and the overlay stops taking text.
    clock.advance(600ms);
    EXPECT_FALSE(CanvasEventFilter::takesText(overlay()));
    // A card opened only to read takes no text.
    session->overlays().closeCard();
    // The first card's 220 ms fly-home must pass before the next card opens.
    clock.advance(220ms);
    session->edits().openBack(dealt(1), false);
    EXPECT_FALSE(CanvasEventFilter::takesText(overlay()));
}

// "n" on the card already open turns it to its notes with the cursor there, and the
// request goes with it: the next card opened takes the table's keys again. Keys are typed
// into the window as a person types them, through the table's key map.
TEST_F(OpenCardSession, NOnTheOpenCardPutsTheCursorInItsNotesAndTakesTheRequest)
{
    // A real window holding the table and the host, so focus moves and key routing work as they do
    // for a person.
    QWidget window;
    window.resize(1280, 820);
    CanvasWidget canvas(*session, &window);
    canvas.setGeometry(window.rect());
    canvas.setCloseCardHook([this] { openCard->close(); });
    openCard->setParent(&window);
    openCard->setGeometry(window.rect());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each character goes to whichever widget has focus at that moment, or to the window if none
    // has. The strings typed here are plain ASCII, which toLatin1 keeps.
    const auto type = [&](const QString& keys) {
        for (const QChar key : keys) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &window, key.toLatin1());
        }
    };
    const auto press = [&](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, key);
    };
    const QUuid id = dealt();
    const Card before = *session->project().cards.find(id);
    // All of a card's stance marks as one tuple. Comparing before and after catches a letter that
    // reached any of the table's keys.
    const auto marks = [](const Card& c) {
        return std::tuple(c.kept, c.decided, c.isSetAside(), c.isGroundRule(), c.collapsed.value_or(false),
            c.expanded.value_or(false));
    };

    session->navigator().reveal(id, false);
    // Return on the revealed card opens it on its front.
    press(Qt::Key_Return);
    ASSERT_TRUE(overlay());
    ASSERT_EQ(session->panels().openSide(), PanelState::OpenSide::Front);
    type(QStringLiteral("n"));
    EXPECT_EQ(session->panels().openSide(), PanelState::OpenSide::Back);
    // The open card took the notes request itself, so no request is left for the next card opened.
    EXPECT_FALSE(session->panels().focusNotesOnOpen()) << "the open card took the request";
    // Every letter here is a key of the table's map.
    const QString sentence = QStringLiteral("keep deciding glass seats, then scan");
    type(sentence);
    const Card* card = session->project().cards.find(id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->notes, sentence);
    EXPECT_EQ(marks(*card), marks(before)) << "no letter reached the table's keys";
    EXPECT_EQ(session->panels().openCardID(), id);

    // Once the card has turned the notes hold the cursor themselves.
    clock.advance(600ms);
    // The turn is jumped to its end if it is still running, so focus can be checked at once.
    if (auto* turn = overlay()->findChild<SpringAnimation*>(QStringLiteral("turn")))
        turn->setCurrentTime(turn->duration());
    EXPECT_TRUE(overlay()->back()->notesField()->hasFocus());

    // Closed and opened again on its front: the table's keys act on it, the notes are left.
    press(Qt::Key_Escape);
    clock.advance(220ms);
    ASSERT_FALSE(session->panels().openCardID());
    // Opened with no notes request, the card leaves focus with the table, so the next "k" acts on
    // the card.
    session->overlays().openCard(id); // as Return on the focused card does
    ASSERT_TRUE(overlay());
    clock.advance(600ms);
    EXPECT_FALSE(CanvasEventFilter::takesText(overlay()));
    EXPECT_FALSE(overlay()->back()->notesField()->hasFocus());
    type(QStringLiteral("k"));
    EXPECT_TRUE(session->project().cards.find(id)->kept) << "\"k\" kept the open card";
    EXPECT_EQ(session->project().cards.find(id)->notes, sentence);
    // The window is a local and deletes its children when destroyed. Detaching the host stops it
    // deleting a widget the fixture's unique_ptr still owns.
    openCard->setParent(nullptr);
}

TEST_F(OpenCardSession, TheFrontFollowsTheElaborationAndItsOffers)
{
    const QUuid id = dealt();
    // Sets the elaboration without an undo step, so the front opens showing it rather than asking
    // for it.
    SessionStage::changeWithoutUndo(*session, [&](Project& p) {
        p.cards.update(id, [](Card& c) { c.elaboration = QStringLiteral("Said more."); });
    });
    session->overlays().openCard(id);
    ASSERT_TRUE(overlay());
    // The first field of the offers decides whether "Look it up" is offered; the second is the
    // model name used in the tooltip.
    overlay()->setOffers({ false, QStringLiteral("Deep") }); // a custom service
    TextAction* harder = frontAction(QStringLiteral("Think harder about this"));
    ASSERT_TRUE(harder);
    EXPECT_TRUE(harder->toolTip().startsWith("Rewrites this with "));
    EXPECT_FALSE(frontAction(QStringLiteral("Look it up"))) << "only with OpenRouter";
    overlay()->setOffers({ true, QStringLiteral("Deep <b>model</b>") });
    harder = frontAction(QStringLiteral("Think harder about this"));
    ASSERT_TRUE(harder);
    // The model name is HTML-escaped in the tooltip, so markup in it shows as text.
    EXPECT_EQ(harder->toolTip(), "Rewrites this with Deep &lt;b&gt;model&lt;/b&gt;");
    EXPECT_TRUE(frontAction(QStringLiteral("Look it up")));

    // Thinking harder marks the card busy: the row leaves while the elaboration stays.
    const int waiting = host.runner.waiting();
    // Thinking harder queues one more request and marks the card busy. The row hides while the
    // card stays open.
    harder->click();
    EXPECT_EQ(host.runner.waiting(), waiting + 1);
    EXPECT_TRUE(session->dealing().busyCards().contains(id));
    EXPECT_FALSE(frontAction(QStringLiteral("Think harder about this")));
    EXPECT_TRUE(session->panels().openCardID()) << "the card stays open while it thinks";
}

TEST_F(OpenCardSession, TheEndingFooterGoesBackToTheFork)
{
    const QUuid id = dealt();
    SessionStage::changeWithoutUndo(*session, [&](Project& p) {
        // A card with no doors that is marked ended shows the ending footer in place of door rows.
        p.cards.update(id, [](Card& c) {
            c.doors.clear();
            c.ended = true;
        });
    });
    session->overlays().openCard(id);
    ASSERT_TRUE(overlay());
    FaceRowButton* back = nullptr;
    // Keeps the last row of kind EndingFooter; the front is expected to hold one.
    for (FaceRowButton* row : overlay()->front()->findChildren<FaceRowButton*>())
        back = row->kind() == FaceRowButton::Kind::EndingFooter ? row : back;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->accessibleName(), "Back to the last fork");
    // Only the way back takes clicks, not the caption above it.
    back->resize(400, back->heightForWidth(400));
    // A point 2 px from the top falls in the caption, outside the button's rectangle.
    EXPECT_FALSE(back->buttonRect(400).contains(QPointF(300, 2)));
    back->click();
    // Clicking goes back and closes the card; after the 220 ms fly-home it is gone.
    clock.advance(220ms);
    EXPECT_FALSE(session->panels().openCardID());
    // The way back selects the fork the line left from: the starting card here.
    EXPECT_EQ(session->view().focusID(), session->project().root()->id);
}

// A door row, a stance chip and the own door spring in while pressed and back on
// release; under Reduce Motion they jump.
TEST_F(OpenCardSession, PressedControlsSpringInAndBack)
{
    const DeckTheme theme = DeckTheme::paperLight();
    // Controls read Reduce Motion through this lambda, so they see the session's value at the time
    // of each press, not at construction.
    const auto reduceMotion = [this] { return session->reduceMotion(); };
    Door door; // names no door of the deck: its click deals nothing
    door.id = QUuid::createUuid();
    door.label = QStringLiteral("Where next?");
    // The empty callback means the row's own click does nothing further in this test.
    OpenDoorRow row(0, door, *session->project().cards.find(dealt()), theme, *session, [] {});
    StanceChip chip(QStringLiteral("Keep"), QStringLiteral("This matters"), false, theme, {}, reduceMotion);
    FaceRowButton own(FaceRowButton::Kind::OwnDoor, 0, theme, reduceMotion);
    row.resize(400, row.heightForWidth(400));
    chip.resize(chip.sizeHint());
    own.resize(400, own.heightForWidth(400));
    struct Control {
        const char* name;
        QWidget* widget;
        // How far in the control is pressed: 0.0 at rest, 1.0 fully in.
        std::function<double()> pressed;
    };
    const Control controls[] = {
        { "door row", &row, [&row] { return row.pressed(); } },
        { "stance chip", &chip, [&chip] { return chip.pressed(); } },
        { "own door", &own, [&own] { return own.pressed(); } },
    };
    // Animated first, then Reduce Motion, on the same three widgets.
    for (const bool reduce : { false, true }) {
        host.reduceMotionOn = reduce;
        for (const Control& control : controls) {
            SCOPED_TRACE(std::string(control.name) + (reduce ? ", reduce motion" : ", motion"));
            control.widget->show();
            const QPoint inside(control.widget->width() / 2, control.widget->height() / 2);
            QTest::mousePress(control.widget, Qt::LeftButton, {}, inside);
            if (reduce) {
                EXPECT_EQ(control.pressed(), 1.0);
            } else {
                // Right after the press the spring has only just started, so the value is still
                // below 1.
                EXPECT_LT(control.pressed(), 1.0) << "it springs, not jumps";
                // Up to 20 seconds for the spring to reach exactly 1.0 in real time.
                EXPECT_TRUE(test::waitFor([&control] { return control.pressed() == 1.0; }, 20000));
            }
            QTest::mouseRelease(control.widget, Qt::LeftButton, {}, inside);
            if (reduce)
                EXPECT_EQ(control.pressed(), 0.0);
            else
                EXPECT_TRUE(test::waitFor([&control] { return control.pressed() == 0.0; }, 20000));
        }
    }
}

// A landed document's row is a button: it springs in on press and opens the document on
// release over it; a press dragged off it opens nothing.
TEST_F(OpenCardSession, ALandedRowOpensOnRelease)
{
    // Reduce Motion, so the landed row's press value jumps to 1.0 and back with no spring to wait
    // for.
    host.reduceMotionOn = true;
    Landing landing;
    landing.id = QUuid::createUuid();
    landing.title = QStringLiteral("Supper plan");
    landing.kind = QStringLiteral("plan");
    landing.createdAt = QDateTime::currentDateTimeUtc();
    SessionStage::changeWithoutUndo(*session, [&](Project& p) { p.landings = QList<Landing> { landing }; });
    // Two cards are kept so the deck has cards as well as the landed row.
    session->edits().toggleKeep({ dealt(0), dealt(1) });
    DeckLayer deck(*session, DeckTheme::paperLight());
    deck.resize(1100, 900);
    deck.show();
    ASSERT_EQ(deck.landedRects().size(), 1);
    // landedRects pairs each landing with its rectangle; the centre of that rectangle is where the
    // press goes.
    const QPoint row = deck.landedRects().first().second.center().toPoint();
    ASSERT_TRUE(deck.rect().contains(row));

    QTest::mousePress(&deck, Qt::LeftButton, {}, row);
    EXPECT_EQ(deck.landedPress(), 1.0);
    EXPECT_FALSE(session->panels().openLandingID()) << "nothing opens on the press";
    // Released 200 px below the press point, off the row: the press value drops back but nothing
    // opens.
    QTest::mouseRelease(&deck, Qt::LeftButton, {}, row + QPoint(0, 200));
    EXPECT_EQ(deck.landedPress(), 0.0);
    EXPECT_FALSE(session->panels().openLandingID()) << "released off the row";

    QTest::mousePress(&deck, Qt::LeftButton, {}, row);
    QTest::mouseRelease(&deck, Qt::LeftButton, {}, row);
    // value_or(QUuid()) turns "nothing opened" into a null id, so the comparison fails rather than
    // throwing.
    EXPECT_EQ(session->panels().openLandingID().value_or(QUuid()), landing.id);
}

TEST_F(OpenCardSession, MyDeckFadesInRisesAndFadesOut)
{
    session->edits().toggleKeep({ dealt(0), dealt(1) });
    DeckLayer deck(*session, DeckTheme::paperLight());
    deck.resize(1100, 760);
    deck.show();
    // The fade-in takes its spring's parameters from the caller.
    deck.fadeIn(Motion::spring(0.45, 0.85));
    EXPECT_TRUE(deck.graphicsEffect()) << "it comes in through the fade";
    EXPECT_TRUE(deck.isMoving()) << "the cards rise into place";
    // Both the fade's effect and the cards' rise must end; once they have, the effect is removed.
    QTRY_VERIFY_WITH_TIMEOUT(!deck.graphicsEffect() && !deck.isMoving(), test::patient(20000));
    deck.fadeOut(Motion::easeOut(0.2));
    EXPECT_TRUE(deck.isVisible());
    // While fading out, the layer stays visible but lets clicks through to the table.
    EXPECT_TRUE(deck.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks go to the table";
    // When the fade-out ends, the layer hides itself.
    QTRY_VERIFY_WITH_TIMEOUT(!deck.isVisible(), test::patient(20000));

    // Under Reduce Motion it comes and goes at once, its cards in place.
    host.reduceMotionOn = true;
    // A new layer built after Reduce Motion is turned on shows and hides with no effect and no
    // movement.
    DeckLayer still(*session, DeckTheme::paperLight());
    still.show();
    still.fadeIn(Motion::spring(0.45, 0.85));
    EXPECT_FALSE(still.graphicsEffect());
    EXPECT_FALSE(still.isMoving());
    still.fadeOut(Motion::easeOut(0.2));
    EXPECT_FALSE(still.isVisible());
}

TEST_F(OpenCardSession, TheReasonIsReadAgainEachTimeTheCardIsSetAside)
{
    session->edits().openBack(dealt(), false);
    // Setting the card aside shows the reason field on the back.
    session->edits().toggleSetAside(dealt());
    ThoughtField* reason = overlay()->back()->reasonField();
    EXPECT_FALSE(reason->isHidden());
    Q_EMIT reason->textEdited(QStringLiteral("too much effort"));
    EXPECT_EQ(session->project().cards.find(dealt())->setAsideReason, "too much effort");
    // The explanation is computed from the card and the pending reason edit.
    EXPECT_EQ(OpenCardBack::stanceExplanation(overlay()->card(), overlay()->edits().reason),
        "Set aside. New cards are told not to steer back here, and why.");
    session->edits().toggleKeep({ dealt() }); // keeping drops the reason
    EXPECT_TRUE(reason->isHidden());
    // Set aside again, the reason starts empty, both in the field and in the overlay's pending
    // edits.
    session->edits().toggleSetAside(dealt());
    EXPECT_EQ(reason->text(), "");
    EXPECT_EQ(overlay()->edits().reason, "");
}

// The card's stances and a changed context, written straight into the deck.
struct OpenCardMarks {
    const char* name;
    bool kept = false;
    bool decided = false;
    bool groundRule = false;
    bool setAside = false;
    bool stale = false;
};

// Writes the marks straight into the deck with rewriteDeck. A stale card gets a dependency list
// holding one fresh random id; otherwise the list is cleared to nullopt.
void markOpenCard(ProjectSession& session, const QUuid& id, const OpenCardMarks& marks)
{
    SessionStage::rewriteDeck(session, [&](Project& deck) {
        deck.cards.update(id, [&](Card& card) {
            card.kept = marks.kept;
            card.decided = marks.decided;
            card.groundRule = marks.groundRule;
            card.setAside = marks.setAside;
            card.staleDependencies = marks.stale
                ? std::optional<QList<QUuid>>(QList<QUuid> { QUuid::createUuid() })
                : std::nullopt;
        });
    });
}

TEST_F(OpenCardSession, TheFrontsStripShowsTheCardsMarksAndWarnings)
{
    // Per case: the mark text shown (empty for none), whether it is drawn in copper, whether
    // "Review" shows, and the strip's accessible name.
    const struct {
        OpenCardMarks marks;
        QString mark; // empty: none
        bool copper;
        bool review;
        QString spoken;
    } cases[] = {
        { { "plain" }, {}, false, false, {} },
        { { "kept", true }, "Kept", false, false, "Kept" },
        { { "decided", true, true }, "Decided", true, false, "Decided" },
        { { "ground rule", false, false, true }, "Ground rule", true, false, "Ground rule" },
        { { "set aside", false, false, false, true }, "Set aside", false, false, "Set aside" },
        // A ground rule outranks the other marks.
        { { "kept ground rule", true, false, true }, "Ground rule", true, false, "Ground rule" },
        { { "stale", false, false, false, false, true }, {}, false, true,
            "Needs review: its context changed" },
        { { "kept and stale", true, false, false, false, true }, "Kept", false, true,
            "Kept, Needs review: its context changed" },
    };
    session->overlays().openCard(dealt());
    ASSERT_TRUE(overlay());
    CardStatusStrip* strip = overlay()->front()->statusStrip();
    ASSERT_TRUE(strip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks.name);
        markOpenCard(*session, dealt(), c.marks); // the open card follows the deck
        // The strip is shown only when there is a mark or a review. The "plain" case hides it.
        const bool shows = !c.mark.isEmpty() || c.review;
        EXPECT_EQ(strip->isVisibleTo(overlay()->front()), shows);
        const FaceLayout::Strip laid = strip->strip();
        EXPECT_EQ(laid.mark ? laid.mark->text() : QString(), c.mark);
        // Copper counts only when a mark exists, so a copper flag left set on an empty mark still
        // fails the case.
        EXPECT_EQ(laid.mark && laid.markCopper, c.copper);
        EXPECT_EQ(laid.review.has_value(), c.review);
        // The spoken name joins the mark and the review with a comma, as in "Kept, Needs review:
        // its context changed".
        EXPECT_EQ(strip->accessibleName(), c.spoken);
    }
}

TEST_F(OpenCardSession, ReviewOnTheStripOpensTheReviewPageOnTheOpenCard)
{
    host.reduceMotionOn = true;
    // Kept and stale, so the strip has both a mark and a Review control to click.
    markOpenCard(*session, dealt(), { "kept and stale", true, false, false, false, true });
    openCard->show();
    session->overlays().openCard(dealt());
    QCoreApplication::processEvents();
    ASSERT_TRUE(overlay());
    CardStatusStrip* strip = overlay()->front()->statusStrip();
    ASSERT_TRUE(strip->isVisible());
    const FaceLayout::Strip laid = strip->strip();
    ASSERT_TRUE(laid.review && laid.markAt);
    // Review sits in the strip's right half.
    EXPECT_GT(laid.review->left(), strip->width() / 2) << "at the trailing edge";

    // A click 4 px right of and 6 px below the mark's origin lands on the mark text, which must
    // open no panel.
    QTest::mouseClick(strip, Qt::LeftButton, {}, laid.markAt->toPoint() + QPoint(4, 6));
    EXPECT_FALSE(session->panels().showHarness()) << "the mark is no control";
    QTest::mouseClick(strip, Qt::LeftButton, {}, laid.review->center().toPoint());
    // Clicking Review opens the Review harness panel.
    EXPECT_EQ(session->panels().showHarness(), HarnessPanel::Review);
    ASSERT_TRUE(session->thinking().harnessCard());
    EXPECT_EQ(session->thinking().harnessCard()->id, dealt()) << "the page works on the open card";
    EXPECT_EQ(session->panels().openCardID(), dealt()) << "the card stays open under the panel";
}

// Turning a card whose back is taller than its front: the frame's height rides the
// turn's spring from the front's height to the back's, stepped here by the spring itself.
TEST_F(OpenCardSession, TheHeightFollowsTheTurnsSpring)
{
    // Reduce Motion stays on while opening, so the card is at rest before the turn is measured.
    host.reduceMotionOn = true; // it arrives at once
    prefs->setOpenStyle(QStringLiteral("focus")); // 710 tall at most
    openCard->show();
    session->overlays().openCard(dealt());
    QCoreApplication::processEvents();
    OpenCardOverlay* open = overlay();
    ASSERT_TRUE(open);
    const qreal front = open->cardRect().height();
    // Motion is turned on just before the turn, so the turn animates while the opening did not.
    host.reduceMotionOn = false;
    open->turn(PanelState::OpenSide::Back);
    auto* turn = open->findChild<SpringAnimation*>(QStringLiteral("turn"));
    ASSERT_TRUE(turn && open->isMoving());
    EXPECT_DOUBLE_EQ(open->cardRect().height(), front) << "it starts at the front's height";

    // Jumping to the end gives the back's settled height to compare against.
    turn->setCurrentTime(turn->duration());
    ASSERT_FALSE(open->isMoving());
    const qreal back = open->cardRect().height();
    // A margin of 40 px keeps the later between-heights checks meaningful.
    ASSERT_GT(back, front + 40) << "this card's back is the taller side";
    ASSERT_LT(back, 710) << "and not clipped by the target";

    // Again, stepping through it: every step lies between the two heights, and climbs
    // with the angle.
    host.reduceMotionOn = true;
    open->turn(PanelState::OpenSide::Front);
    ASSERT_DOUBLE_EQ(open->cardRect().height(), front) << "Reduce Motion: the front's height at once";
    host.reduceMotionOn = false;
    open->turn(PanelState::OpenSide::Back);
    qreal last = front;
    // Sample times within the turn. Each height must lie strictly between the two sides' heights
    // and rise from the last sample.
    for (const int ms : { 40, 80, 150, 250 }) {
        SCOPED_TRACE(ms);
        turn->setCurrentTime(ms);
        const qreal now = open->cardRect().height();
        EXPECT_GT(now, front);
        EXPECT_LT(now, back);
        EXPECT_GT(now, last);
        // The height is linear in the drawn flip angle: at 90 degrees it lies halfway, front +
        // (back − front) / 2, within half a pixel.
        EXPECT_NEAR(now, front + (back - front) * open->flipDrawn() / 180, 0.5) << "the turn's own value";
        last = now;
    }

    // Painted at that height from the pictures: paper down to it, the backdrop beyond
    // the shadow under it.
    turn->setCurrentTime(60);
    const QRectF card = open->cardRect();
    // At least 130 px must lie below the card, so the sample 120 px under it falls inside the
    // widget.
    ASSERT_LT(card.bottom() + 130, open->height());
    QImage image(open->size(), QImage::Format_ARGB32_Premultiplied);
    // A white fill means any pixel the overlay leaves unpainted would differ from the backdrop.
    image.fill(Qt::white);
    open->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int x = int(card.center().x());
    // The backdrop is sampled 4 px in from the bottom-left corner, away from the card and its
    // shadow.
    const QRgb backdrop = image.pixel(4, open->height() - 4);
    // Six pixels above the frame's bottom edge must be paper, not backdrop.
    EXPECT_NE(image.pixel(x, int(card.bottom() - 6)), backdrop) << "paper at the foot of the frame";
    EXPECT_EQ(image.pixel(x, int(card.bottom() + 120)), backdrop) << "nothing below the frame's shadow";

    turn->setCurrentTime(turn->duration());
    EXPECT_DOUBLE_EQ(open->cardRect().height(), back) << "it ends at the back's height";
}

} // namespace
} // namespace qh::sessiontest

namespace qh::sessiontest {
namespace {

// What the person sees, painted over the table's colour, and kept as a picture to look at.
QImage probe(QWidget& widget, const DeckTheme& theme, const QString& name)
{
    // Filled with the theme's canvas colour so transparent areas read as the table behind them.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(theme.canvas);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The picture is saved to a folder under the system temp directory, named after the case, for
    // a person to look at. Its contents are not checked.
    QDir().mkpath(QDir::temp().filePath("quillhaven-probes"));
    image.save(QDir::temp().filePath("quillhaven-probes/" + name + ".png"));
    return image;
}

// HSL lightness, 0 to 255. Building a QColor from a QRgb drops the alpha.
int lightness(QRgb rgb)
{
    return QColor(rgb).lightness();
}

// The parameter picks the theme: true for paper dark, false for paper light.
class OpenCardProbe : public OpenCardSession, public ::testing::WithParamInterface<bool> {
protected:
    DeckTheme theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
    QString suffix() const { return GetParam() ? "dark" : "light"; }
    // The parameter is the layer under test; inside this method it hides the base fixture's `host`
    // member.
    void show(OpenCardHost& host)
    {
        host.resize(1000, 760);
        host.show();
        // Events are processed so the layout and the first paint happen before probing.
        QCoreApplication::processEvents();
    }
};

TEST_P(OpenCardProbe, LiftFrontOverItsBackdrop)
{
    // Reduce Motion, so the card is at rest as soon as it opens.
    host.reduceMotionOn = true;
    OpenCardHost layer(*session, *prefs, theme());
    session->overlays().openCard(dealt());
    show(layer);
    ASSERT_TRUE(layer.overlay());
    const QImage image = probe(layer, theme(), "open-front-" + suffix());
    // The corner pixel is backdrop, darker than the table's canvas colour.
    EXPECT_LT(lightness(image.pixel(5, 5)), theme().canvas.lightness()) << "the backdrop dims the table";
    const QRectF card = layer.overlay()->cardRect();
    // The open card is 540 px wide at this layer size, with at least 66 px above it.
    EXPECT_EQ(card.width(), 540);
    EXPECT_GE(card.top(), 66);
    const QPoint inside = card.center().toPoint();
    EXPECT_NE(image.pixel(inside), image.pixel(5, 5)) << "the card's paper stands over the backdrop";
}

TEST_P(OpenCardProbe, BackWithTheReasonField)
{
    host.reduceMotionOn = true;
    // Set aside before opening, so the back shows its reason field.
    session->edits().toggleSetAside(dealt());
    OpenCardHost layer(*session, *prefs, theme());
    session->edits().openBack(dealt(), false);
    show(layer);
    ASSERT_TRUE(layer.overlay());
    EXPECT_EQ(layer.overlay()->sideInView(), PanelState::OpenSide::Back);
    ThoughtField* reason = layer.overlay()->back()->reasonField();
    EXPECT_TRUE(reason->isVisibleTo(layer.overlay()));
    probe(layer, theme(), "open-back-" + suffix());
}

TEST_P(OpenCardProbe, MyDeckGridAndEmptyState)
{
    // Rendered before any card is kept, giving the empty state to compare the grid against.
    DeckLayer empty(*session, theme());
    empty.resize(1100, 760);
    const QImage none = probe(empty, theme(), "my-deck-empty-" + suffix());
    EXPECT_TRUE(empty.cardRects().isEmpty());

    session->edits().toggleKeep({ dealt(0), dealt(1), dealt(2) });
    DeckLayer deck(*session, theme());
    deck.resize(1100, 760);
    const QImage grid = probe(deck, theme(), "my-deck-" + suffix());
    const auto cards = deck.cardRects();
    ASSERT_EQ(cards.size(), 3);
    // The first and third cards share a top, so all three sit on one row.
    EXPECT_EQ(cards[0].second.top(), cards[2].second.top()) << "three columns at the full width";
    // Neighbouring cards are exactly columnGap apart.
    EXPECT_EQ(cards[1].second.left() - cards[0].second.right(), DeckLayer::columnGap);
    // The empty render and the grid differ where the first card stands.
    EXPECT_NE(grid.pixel(cards[0].second.center().toPoint()), none.pixel(cards[0].second.center().toPoint()));
    // Removing a card from My Deck takes it out at once; the layer stays.
    session->edits().toggleKeep({ dealt(1) });
    EXPECT_EQ(deck.cardRects().size(), 2);
}

// While it turns the card is one picture of its side on its paper, the live faces away;
// once turned the back's own widgets show again.
TEST_P(OpenCardProbe, TurningIsDrawnFromThePicturesOfItsSides)
{
    host.reduceMotionOn = true; // it arrives at once
    OpenCardHost layer(*session, *prefs, theme());
    session->overlays().openCard(dealt());
    show(layer);
    OpenCardOverlay* overlay = layer.overlay();
    ASSERT_TRUE(overlay);
    // The front at rest, before the turn, for comparing the backdrop.
    const QImage rest = probe(layer, theme(), "open-rest-" + suffix());
    host.reduceMotionOn = false;
    overlay->turn(PanelState::OpenSide::Back);
    ASSERT_TRUE(overlay->isMoving());
    // During the turn the live front widget is hidden and its picture is drawn in its place.
    EXPECT_FALSE(overlay->front()->isVisibleTo(overlay)) << "the live front gives way to its picture";
    const QImage turning = probe(layer, theme(), "open-turning-" + suffix());
    const QRectF card = overlay->cardRect();
    const QPoint backdrop(5, 5);
    // The turn leaves the backdrop as it was.
    EXPECT_EQ(turning.pixel(backdrop), rest.pixel(backdrop));
    // The turn has not moved yet: the picture stands where the paper stood.
    for (const QPoint at : { card.center().toPoint(), (card.topLeft() + QPointF(12, 12)).toPoint(),
             (card.bottomRight() - QPointF(12, 12)).toPoint() }) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        EXPECT_NE(turning.pixel(at), turning.pixel(backdrop)) << "paper, not backdrop";
    }
    // In real time, up to 20 seconds for the turn to end.
    ASSERT_TRUE(test::waitFor([overlay] { return !overlay->isMoving(); }, 20000));
    EXPECT_TRUE(overlay->back()->isVisibleTo(overlay));
    EXPECT_EQ(overlay->sideInView(), PanelState::OpenSide::Back);
    probe(layer, theme(), "open-turned-" + suffix());
}

// The busy line's dot, in the muted ink at the line's leading edge: steady under Reduce
// Motion, and at 30 % at least while it breathes.
TEST_P(OpenCardProbe, TheBusyLineDrawsItsDot)
{
    // The steady dot first, then the breathing one, each in a fresh host.
    for (const bool reduce : { true, false }) {
        SCOPED_TRACE(reduce ? "reduce motion" : "breathing");
        host.reduceMotionOn = reduce;
        OpenCardHost layer(*session, *prefs, theme());
        // Opening asks for the elaboration, which makes the card busy and shows the thinking line.
        session->overlays().openCard(dealt()); // asks for the elaboration: the card is busy
        show(layer);
        ASSERT_TRUE(layer.overlay());
        QWidget* line = nullptr;
        // The line is found by its accessible name; the last match is kept.
        for (QWidget* child : layer.overlay()->front()->findChildren<QWidget*>()) {
            if (child->accessibleName() == QStringLiteral("Thinking\u2026"))
                line = child;
        }
        ASSERT_TRUE(line);
        // Unpremultiplied ARGB, so the colour channels compare directly with the muted colour even
        // at low alpha.
        QImage image(line->size(), QImage::Format_ARGB32); // read back unpremultiplied
        image.fill(Qt::transparent);
        line->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int middle = line->height() / 2;
        const QColor muted = theme().muted;
        const QColor dot = QColor::fromRgba(image.pixel(2, middle));
        // Under Reduce Motion the dot's alpha is at least 95 % of the muted colour's. While
        // breathing it is at least 28 %, a little below the 30 % the dot keeps.
        EXPECT_GE(dot.alphaF(), muted.alphaF() * (reduce ? 0.95 : 0.28));
        // Each channel within 8 of the muted colour.
        EXPECT_NEAR(dot.red(), muted.red(), 8);
        EXPECT_NEAR(dot.green(), muted.green(), 8);
        EXPECT_NEAR(dot.blue(), muted.blue(), 8);
        // Two pixels past the dot's size the line is clear, leaving a gap before the text.
        EXPECT_EQ(qAlpha(image.pixel(int(PendingDot::size) + 2, middle)), 0) << "a gap after the dot";
        // Closes the card, so the next iteration opens it afresh.
        session->overlays().closeCard();
        QCoreApplication::processEvents();
    }
}

// The strip over the kicker, in the face's own colours: the copper of a decision, and
// "Review" in the problem colour at the trailing edge.
TEST_P(OpenCardProbe, TheFrontsStatusStrip)
{
    host.reduceMotionOn = true;
    // Decided and stale, so the strip shows a copper mark and Review together.
    markOpenCard(*session, dealt(), { "decided and stale", false, true, false, false, true });
    OpenCardHost layer(*session, *prefs, theme());
    session->overlays().openCard(dealt());
    show(layer);
    ASSERT_TRUE(layer.overlay());
    CardStatusStrip* strip = layer.overlay()->front()->statusStrip();
    ASSERT_TRUE(strip->isVisible());
    const QImage image = probe(layer, theme(), "open-strip-" + suffix());
    const FaceLayout::Strip laid = strip->strip();
    ASSERT_TRUE(laid.mark && laid.review);
    // The strip's top-left in the layer's coordinates, used to shift the strip's rectangles into
    // the image.
    const QPoint origin = strip->mapTo(&layer, QPoint());
    // The colour nearest to `ink` within a rectangle of the strip.
    const auto nearest = [&](const QRectF& area, const QColor& ink) {
        int best = 1 << 30;
        const QRect inLayer = area.toAlignedRect().translated(origin);
        for (int y = inLayer.top(); y <= inLayer.bottom(); ++y) {
            for (int x = inLayer.left(); x <= inLayer.right(); ++x) {
                const QColor seen(image.pixel(x, y));
                const int distance = std::abs(seen.red() - ink.red()) + std::abs(seen.green() - ink.green())
                    + std::abs(seen.blue() - ink.blue());
                best = std::min(best, distance);
            }
        }
        return best;
    };
    // The copper is picked by the theme's darkness.
    const QColor copper = theme().isDark ? Brand::copperHi : Brand::copperDeep;
    // The mark's area runs from its origin across its natural text width and height.
    const QRectF markArea(*laid.markAt, QSizeF(laid.mark->naturalWidth(), laid.mark->height()));
    EXPECT_LT(nearest(markArea, copper), 60) << "\"Decided\" in copper";
    EXPECT_LT(nearest(*laid.review, theme().problem()), 60) << "\"Review\" in the problem colour";
    // The mark must come nearer to copper than to the problem colour, so a red mark fails.
    EXPECT_LT(nearest(markArea, copper), nearest(markArea, theme().problem()));
    // Above the kicker, the title below it.
    EXPECT_LT(strip->mapTo(layer.overlay()->front(), QPoint(0, strip->height())).y(),
        layer.overlay()->front()->titleText()->mapTo(layer.overlay()->front(), QPoint()).y());
}

TEST_P(OpenCardProbe, ABuildCardsFrontIsItsBuildDetailBetweenCrumbsAndTheTurn)
{
    host.reduceMotionOn = true;
    // Turns the dealt card into a build card with a finished run.
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
        deck.cards.update(dealt(), [](Card& card) {
            card.origin = CardOrigin::Build;
            card.build = BuildRun::make(AgentKind::ClaudeCode, "/tmp/site", "Make the page",
                BuildRun::Status::Done, card.createdAt, std::nullopt, std::nullopt, BuildAccess::Edit);
        });
    });
    OpenCardHost layer(*session, *prefs, theme());
    session->overlays().openCard(dealt());
    show(layer);
    ASSERT_TRUE(layer.overlay());
    OpenCardFront* front = layer.overlay()->front();
    const QImage image = probe(layer, theme(), "open-build-" + suffix());
    BuildDetail* detail = front->buildDetail();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->isVisible());
    EXPECT_GT(detail->height(), 60);
    // The detail spans the whole column, as wide as the crumbs.
    EXPECT_EQ(detail->width(), front->crumbs()->width()) << "the column's whole width";
    EXPECT_TRUE(front->crumbs()->isVisible());
    // The crumbs end above the detail.
    EXPECT_LT(front->crumbs()->geometry().bottom(), detail->geometry().top());
    // Nothing of the reading card's parts: no title of its own, no door rows.
    EXPECT_FALSE(front->titleText()->isVisible());
    EXPECT_FALSE(front->doors()->isVisible());
    // The detail is painted: ink differs from the paper within it.
    // The part of it in view.
    const QRect area
        = detail->geometry().translated(front->mapTo(&layer, QPoint())).intersected(image.rect());
    // Paper is sampled 2 px in from the visible area's bottom-left corner.
    const QRgb paper = image.pixel(area.topLeft() + QPoint(2, area.height() - 2));
    int inked = 0;
    // Every second pixel in each direction, counting those whose lightness differs from the
    // paper's by more than 60.
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2)
            inked += std::abs(lightness(image.pixel(x, y)) - lightness(paper)) > 60 ? 1 : 0;
    EXPECT_GT(inked, 40);
    // The turn-over row still turns it.
    bool turnable = false;
    // A visible row lying below the detail is the row that turns the card over.
    for (FaceRowButton* row : front->findChildren<FaceRowButton*>())
        turnable = turnable || (row->isVisible() && row->geometry().top() > detail->geometry().bottom());
    EXPECT_TRUE(turnable);
}

// The rows of a card's column holding ink against its paper, as bands top down: what a
// face shows, told apart from another face by where its lines lie.
QList<std::pair<int, int>> inkBands(const QImage& image, const QRectF& card)
{
    // The card inset by 24 px at the sides and 12 px at top and bottom, clipped to the image.
    const QRect column = card.adjusted(24, 12, -24, -12).toAlignedRect().intersected(image.rect());
    QList<std::pair<int, int>> bands;
    for (int y = column.top(); y <= column.bottom(); ++y) {
        // Each row's paper is read 14 px left of the column, inside the card's 24 px margin.
        const int paper = lightness(image.pixel(column.left() - 14, y));
        bool inked = false;
        for (int x = column.left(); x <= column.right() && !inked; ++x)
            inked = std::abs(lightness(image.pixel(x, y)) - paper) > 60;
        if (!inked)
            continue;
        // A row at most 2 px below the last band's end joins that band. Rows 100, 101 and 103 make
        // the band (100, 103); row 106 starts a new one.
        if (!bands.isEmpty() && y - bands.last().second <= 2)
            bands.last().second = y;
        else
            bands.append({ y, y });
    }
    return bands;
}

// A running build opened: the card flies out showing the live run it lands with (the
// headline, the step taken, the footer and the activity), never a build still getting
// ready that turns live only once it has landed.
TEST_P(OpenCardProbe, ARunningBuildFliesOutShowingTheLiveRunItLandsWith)
{
    // Motion is on, so the card flies out and its flight can be stepped.
    host.reduceMotionOn = false;
    // The run started five seconds ago and is still running.
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-5);
    BuildRun stored = BuildRun::make(AgentKind::ClaudeCode, "/tmp/site", "Make the page",
        BuildRun::Status::Running, started, std::nullopt, std::nullopt, BuildAccess::Edit);
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
        deck.cards.update(dealt(), [&](Card& card) {
            card.origin = CardOrigin::Build;
            // The body is cleared, so the face's lines come from the build.
            card.body.clear();
            card.build = stored;
        });
    });
    // The live state carries a step that the stored run lacks. The landed card must show the live
    // run.
    BuildState builds;
    LiveBuild live;
    live.id = dealt();
    live.run = stored;
    BuildStep step;
    step.id = QStringLiteral("1");
    step.kind = BuildStep::Kind::Command;
    step.title = QStringLiteral("List the folder");
    step.detail = QStringLiteral("ls");
    step.state = BuildStep::State::Ok;
    live.run.steps = { step };
    builds.setRuns({ live });

    OpenCardHost layer(*session, *prefs, theme());
    // The build state is set before the card opens, so the flight's picture is made from the live
    // run.
    layer.setBuildState(&builds);
    show(layer);
    session->overlays().openCard(dealt());
    QCoreApplication::processEvents();
    OpenCardOverlay* overlay = layer.overlay();
    ASSERT_TRUE(overlay);
    SpringAnimation* flight = nullptr;
    // Keeps the last spring that is running after the open; that spring is taken to be the flight.
    for (SpringAnimation* spring : overlay->findChildren<SpringAnimation*>())
        if (spring->state() == QAbstractAnimation::Running)
            flight = spring;
    ASSERT_TRUE(flight && overlay->isMoving()) << "it flies out";

    // A moment before it lands, the card is its picture, at its place.
    flight->setCurrentTime(flight->duration() - 1);
    ASSERT_TRUE(overlay->isMoving());
    const qreal flyingHeight = overlay->cardRect().height();
    const QImage flying = probe(layer, theme(), "open-build-flying-" + suffix());
    flight->setCurrentTime(flight->duration());
    ASSERT_FALSE(overlay->isMoving());
    const QRectF card = overlay->cardRect();
    const QImage landed = probe(layer, theme(), "open-build-landed-" + suffix());

    BuildDetail* detail = overlay->front()->buildDetail();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->shownSections().contains(BuildDetailPlan::Section::Activity));
    // The picture in flight is as tall as the landed card, within 1 px.
    EXPECT_NEAR(flyingHeight, card.height(), 1) << "pictured as tall as it lands";
    // Both images are banded inside the landed card's rectangle, so the lines must also stand
    // where they land.
    const QList<std::pair<int, int>> flown = inkBands(flying, card);
    const QList<std::pair<int, int>> shown = inkBands(landed, card);
    ASSERT_GE(shown.size(), 6) << "the landed card's lines";
    // Each band's top and bottom must match within 2 px.
    ASSERT_EQ(flown.size(), shown.size()) << "the same lines in flight as landed";
    for (int i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(flown.at(i).first, shown.at(i).first, 2);
        EXPECT_NEAR(flown.at(i).second, shown.at(i).second, 2);
    }
}

// Runs each probe twice: false for light, true for dark.
INSTANTIATE_TEST_SUITE_P(LightAndDark, OpenCardProbe, ::testing::Bool());

} // namespace
} // namespace qh::sessiontest

/*
 * Tests how the build questions, a consent card and a path-choice card, cover a session view and
 * then the whole main window. Each test installs both cards as layers and hands the view a
 * BuildQuestions object. A question is asked by giving the card its request and then setting the
 * matching BuildQuestions field, which is what the view reacts to. Only a question whose project
 * id matches the open deck shows. While one shows, it takes focus, keys and wheel events, and its
 * backdrop catches clicks on the table, the chrome and the menu bar. The cards animate in and out,
 * which the tests follow through presence and isLeaving.
 */
#include "BuildSide/BuildQuestions.h"
#include "BuildUI/BuildConsentCard.h"
#include "BuildUI/PathChoiceCard.h"
#include "Chrome/CanvasLegend.h"
#include "Chrome/ChromeButton.h"
#include "Chrome/ChromeLayer.h"
#include "Desktop/DesktopSettings.h"
#include "Session/ProjectSession.h"
#include "Shell/MainWindow.h"
#include "Shell/RootView.h"
#include "Shell/SessionView.h"

#include "app/App/AppTestSupport.h"
#include "app/App/SettingsFixture.h"
#include "app/Design/PixelProbe.h"
#include "app/Session/SessionTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::sessiontest;

namespace {

class SessionViewQuestionsTest : public SettingsFixture {
protected:
    // Shared by every session these tests build; the manual clock means time moves only when a
    // test advances it.
    FakeHost host;
    ManualClock clock;
};

TEST_F(SessionViewQuestionsTest, AQuestionOfThisDeckCoversTheTableWhichTakesNoKeyOrWheel)
{
    using L = SessionView::Layer;
    ProjectSession session(settledDeck(QStringLiteral("Deck")), host, clock, &host);
    SessionView view(session, open(), DeckTheme::paperLight());
    QList<std::optional<BuildAccess>> answers;
    auto* consent = new BuildConsentCard(
        DeckTheme::paperLight(), [&answers](std::optional<BuildAccess> access) { answers.append(access); });
    auto* paths
        = new PathChoiceCard(DeckTheme::paperLight(), [](std::optional<BuildPathChoice::Answer>, bool) {});
    view.setLayer(L::BuildConsent, consent);
    view.setLayer(L::PathChoice, paths);
    BuildQuestions questions;
    view.setBuildQuestions(&questions);
    view.resize(1000, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget* canvas = view.layer(L::Canvas);
    canvas->setFocus();
    // No question has been asked yet, so the view neither shows the consent layer nor leaves the
    // card visible.
    EXPECT_FALSE(view.shows(L::BuildConsent));
    EXPECT_TRUE(consent->isHidden());

    // Another deck's question stays off this deck.
    BuildConsentRequest elsewhere;
    // A freshly created id cannot match the open deck's id, so this request must be ignored.
    elsewhere.projectID = QUuid::createUuid();
    elsewhere.folder = "/srv/work/lantern";
    questions.setConsent(elsewhere);
    EXPECT_FALSE(view.shows(L::BuildConsent));

    BuildConsentRequest asked = elsewhere;
    asked.projectID = session.project().id;
    // The card is given its request before BuildQuestions publishes it, the same order every test
    // here keeps.
    consent->setRequest(asked);
    questions.setConsent(asked);
    EXPECT_TRUE(view.shows(L::BuildConsent));
    EXPECT_FALSE(consent->isHidden());
    // Showing the card moves keyboard focus onto it, away from the canvas focused above.
    EXPECT_EQ(QApplication::focusWidget(), consent);
    // The camera is recorded here so the zoom and pan attempts below can be shown to have changed
    // nothing.
    const Camera before = session.view().camera();
    const QPoint middle(500, 380);
    QWidget* under = view.childAt(middle);
    // The view's centre, 500 by 380 in a 1000 by 760 view, lies on the card or one of its
    // children, so the card covers the table there.
    EXPECT_TRUE(under == consent || consent->isAncestorOf(under));
    // A Ctrl+wheel with a 240 vertical delta would zoom the table; it is sent to whatever widget
    // lies at the corner, so it reaches the table only if the card lets it through.
    QWheelEvent wheel(QPointF(5, 5), view.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 240), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.childAt(QPoint(5, 5)), &wheel);
    // These keys go to the focused widget, which is now the card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Keys sent to the table while the card shows (its focus left there when a panel
    // closed) are the card's.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Minus, Qt::ControlModifier);
    // The Return on the canvas, and the Ctrl+Minus before it, are sent while the card shows; the
    // short wait lets any queued handling run before the camera is compared.
    QTest::keyClick(canvas, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(session.view().camera(), before);
    // Exactly one answer, Commands, comes from the single Return; the zoom and arrow keys before
    // it produced no answer.
    EXPECT_EQ(answers, (QList<std::optional<BuildAccess>> { BuildAccess::Commands }));

    // Answered, the card goes and the table has the keyboard again.
    questions.setConsent(std::nullopt);
    // Focus is back on the canvas as soon as the question is withdrawn, before the card has
    // finished hiding, and it is still there once the card has hidden.
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return consent->isHidden(); }));
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    BuildPathChoice choice;
    choice.projectID = session.project().id;
    choice.folder = "/srv/work/lantern";
    paths->setRequest(choice);
    // The path choice follows the same route: request on the card first, then the BuildQuestions
    // field.
    questions.setPathChoice(choice);
    EXPECT_TRUE(view.shows(L::PathChoice));
    EXPECT_FALSE(paths->isHidden());
}

// Both question cards grow and fade in over the table, and shrink and fade out once
// answered; on its way out a card takes no clicks.
TEST_F(SessionViewQuestionsTest, TheQuestionCardsComeAndGoWithAFadeAndAScale)
{
    using L = SessionView::Layer;
    ProjectSession session(settledDeck(QStringLiteral("Deck")), host, clock, &host);
    SessionView view(session, open(), DeckTheme::paperLight());
    auto* consent = new BuildConsentCard(DeckTheme::paperLight(), [](std::optional<BuildAccess>) {});
    auto* paths
        = new PathChoiceCard(DeckTheme::paperLight(), [](std::optional<BuildPathChoice::Answer>, bool) {});
    view.setLayer(L::BuildConsent, consent);
    view.setLayer(L::PathChoice, paths);
    BuildQuestions questions;
    view.setBuildQuestions(&questions);
    view.resize(1000, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Asks or withdraws a question on the given card. Asking sets the card's request and then the
    // BuildQuestions field; withdrawing only clears the field and leaves the card's last request
    // in place.
    auto probe = [&](QuestionCard* card, bool asked) {
        const QUuid deck = session.project().id;
        if (card == consent) {
            BuildConsentRequest request;
            request.projectID = deck;
            request.folder = "/srv/work/lantern";
            if (asked)
                consent->setRequest(request);
            questions.setConsent(asked ? std::optional<BuildConsentRequest>(request) : std::nullopt);
        } else {
            BuildPathChoice choice;
            choice.projectID = deck;
            choice.folder = "/srv/work/lantern";
            if (asked)
                paths->setRequest(choice);
            questions.setPathChoice(asked ? std::optional<BuildPathChoice>(choice) : std::nullopt);
        }
    };
    // Both cards go through the same round, and the trace names the card in any failure.
    for (QuestionCard* card : QList<QuestionCard*> { consent, paths }) {
        SCOPED_TRACE(card == consent ? "consent" : "path choice");
        // The bare table, grabbed before asking, is the reference for every later pixel
        // comparison.
        const QImage table = view.grab().toImage();
        probe(card, true);
        ASSERT_FALSE(card->isHidden());
        const QPoint corner(8, 8);
        // A point a third of the paper's height below its centre, mapped into view coordinates,
        // lies on the card's paper rather than on its backdrop.
        const QPoint paper
            = card->mapTo(&view, card->paperRect().center() + QPoint(0, card->paperRect().height() / 3));
        // The first frame: nothing over the table yet.
        const QImage first = view.grab().toImage();
        EXPECT_EQ(first.pixelColor(corner), table.pixelColor(corner)) << "the backdrop starts clear";
        EXPECT_EQ(first.pixelColor(paper), table.pixelColor(paper)) << "the panel starts unseen";
        // Presence reaches 1 only once the entrance has finished, so the next grab shows the card
        // fully in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->presence() == 1; }));
        const QImage shown = view.grab().toImage();
        // qGray gives the pixel's grey level; a lower value at the corner means the backdrop has
        // darkened the table there.
        EXPECT_LT(qGray(shown.pixel(corner)), qGray(table.pixel(corner))) << "the backdrop dims the table";
        EXPECT_NE(shown.pixelColor(paper), table.pixelColor(paper)) << "the paper lies over the table";

        // Withdrawing starts an exit instead of hiding the card at once; the card stays unhidden,
        // with isLeaving set, until the exit ends.
        probe(card, false);
        EXPECT_FALSE(card->isHidden()) << "it leaves before it hides";
        EXPECT_TRUE(card->isLeaving());
        EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Waits until the exit is under way. The card may already have hidden by the time the wait
        // returns, in which case the backdrop check is skipped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->presence() < 0.9; }));
        if (!card->isHidden()) {
            const QImage leaving = view.grab().toImage();
            EXPECT_GE(qGray(leaving.pixel(corner)), qGray(shown.pixel(corner))) << "the backdrop clears";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->isHidden(); }));
        // Once the card is hidden, the paper point shows the table's own colour again.
        EXPECT_EQ(view.grab().toImage().pixelColor(paper), table.pixelColor(paper));
    }
}

// The main window as the program shows it, its chrome and menu bar included: a question
// dims the whole window, the canvas key, the top bar and the menu bar too, and a click on
// the chrome or the menu bar is a click on the question's backdrop, which cancels it; what
// lies under it does nothing.
class QuestionsOverTheWindowTest : public apptest::AppTest { };

TEST_F(QuestionsOverTheWindowTest, AQuestionDimsTheWholeWindowAndAClickOnTheChromeCancelsIt)
{
    using L = SessionView::Layer;
    seed({ settledDeck(QStringLiteral("Deck")) });
    start();
    // With the splash off, the root view is expected to hold a session view right away, which the
    // assertion below checks.
    app->setShowSplash(false);
    DesktopSettings desktop;
    auto* rootView = new RootView(*app, desktop, clock);
    RootView& root = *rootView;
    MainWindow main(rootView);
    QMenu* fileMenu = main.menuBar()->addMenu(QStringLiteral("File"));
    fileMenu->addAction(QStringLiteral("Close"));
    main.resize(1100, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    SessionView* view = root.sessionView();
    ASSERT_TRUE(view);
    auto* chrome = qobject_cast<ChromeLayer*>(view->layer(L::Chrome));
    ASSERT_TRUE(chrome && chrome->legend() && chrome->legend()->isVisible());
    ProjectSession& session = *app->session();

    QList<std::optional<BuildAccess>> consents;
    QList<std::optional<BuildPathChoice::Answer>> paths;
    auto* consent = new BuildConsentCard(
        root.theme(), [&consents](std::optional<BuildAccess> access) { consents.append(access); });
    auto* pathCard = new PathChoiceCard(root.theme(),
        [&paths](std::optional<BuildPathChoice::Answer> answer, bool) { paths.append(answer); });
    view->setLayer(L::BuildConsent, consent);
    view->setLayer(L::PathChoice, pathCard);
    BuildQuestions questions;
    view->setBuildQuestions(&questions);

    // Clicks go to the window handle at main-window coordinates, so each one is routed to whatever
    // widget lies at that point, as a real click would be.
    QWindow* window = main.windowHandle();
    // Maps a widget's centre into main-window coordinates, the frame every point below uses.
    const auto centreOf = [&](QWidget* widget) { return widget->mapTo(&main, widget->rect().center()); };
    // Points of the key, the top bar and the menu bar, far from the question's panel and
    // its shadow.
    const QRect key(chrome->legend()->mapTo(&main, QPoint(0, 0)), chrome->legend()->size());
    // The key's centre, and points 14 pixels in from its left and right edges at mid-height.
    const QList<QPoint> keyPoints { key.center(), key.topLeft() + QPoint(14, key.height() / 2),
        key.topRight() + QPoint(-14, key.height() / 2) };
    const QList<QPoint> barPoints { centreOf(chrome->deckButton()), centreOf(chrome->searchButton()),
        centreOf(chrome->projectButton()) + QPoint(0, 6) };
    // The centre of the File title in the menu bar; its y gives the menu-bar row that menuPoints
    // sample.
    const QPoint file
        = main.menuBar()->mapTo(&main, main.menuBar()->actionGeometry(fileMenu->menuAction()).center());
    // The window's middle and a point 10 pixels from its right edge on the menu-bar row, both away
    // from the File title.
    const QList<QPoint> menuPoints { QPoint(main.width() / 2, file.y()),
        QPoint(main.width() - 10, file.y()) };

    // Without a question, a click there on My Deck opens it: the click is the button's.
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(chrome->deckButton()));
    ASSERT_TRUE(session.panels().deckOpen());
    // A second click closes the deck; the waits let the close finish and the deck layer hide
    // before any question is asked.
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(chrome->deckButton()));
    ASSERT_TRUE(test::waitFor([&] { return !session.panels().deckOpen(); }, 5000));
    ASSERT_TRUE(test::waitFor([&] { return view->layer(L::DeckLayer)->isHidden(); }, 5000));

    const auto ask = [&](QuestionCard* card, bool asked) {
        if (card == consent) {
            BuildConsentRequest request;
            request.projectID = session.project().id;
            request.folder = "/srv/work/lantern";
            if (asked)
                consent->setRequest(request);
            questions.setConsent(asked ? std::optional(request) : std::nullopt);
        } else {
            BuildPathChoice choice;
            choice.projectID = session.project().id;
            choice.folder = "/srv/work/lantern";
            if (asked)
                pathCard->setRequest(choice);
            questions.setPathChoice(asked ? std::optional(choice) : std::nullopt);
        }
    };
    // The expected backdrop colour: the theme's canvasDeep at the card's backdrop opacity, later
    // laid over each clear pixel with test::over.
    const QColor dim = [&] {
        QColor deep = root.theme().canvasDeep;
        deep.setAlphaF(float(QuestionCard::backdropOpacity));
        return deep;
    }();
    for (QuestionCard* card : QList<QuestionCard*> { consent, pathCard }) {
        SCOPED_TRACE(card == consent ? "consent" : "path choice");
        // The window is grabbed before each question, as the clear reference for that round.
        const QImage clear = main.grab().toImage();
        ask(card, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->presence() == 1; }));
        const QImage shown = main.grab().toImage();
        for (const QList<QPoint>& points : { keyPoints, barPoints, menuPoints }) {
            for (const QPoint& at : points) {
                SCOPED_TRACE(QStringLiteral("at %1, %2").arg(at.x()).arg(at.y()).toStdString());
                // Each sampled point must be darker than before and within a distance of 3 of the
                // dim colour laid over its clear pixel, which means the same backdrop covers it as
                // covers the table.
                EXPECT_LT(test::lightness(shown.pixel(at)), test::lightness(clear.pixel(at)));
                EXPECT_LE(test::distance(shown.pixel(at), test::over(dim, clear.pixel(at))), 3)
                    << "the backdrop lies over the chrome and the menu bar, as over the table";
            }
        }

        // Keys left with the chrome are the question's.
        chrome->searchButton()->setFocus();
        // Consent gets Return, which answers Commands; the path card gets Escape, which answers
        // with nothing.
        QTest::keyClick(chrome->searchButton(), card == consent ? Qt::Key_Return : Qt::Key_Escape);
        // A click on My Deck, or on the menu bar, is a click on the backdrop.
        QTest::mouseClick(
            window, Qt::LeftButton, {}, card == consent ? centreOf(chrome->deckButton()) : file);
        QCoreApplication::processEvents();
        // Each card records two answers. Consent gets Commands from the key, then nothing from the
        // click on My Deck; the path card gets nothing from Escape, then nothing from the click on
        // File.
        if (card == consent)
            EXPECT_EQ(consents, (QList<std::optional<BuildAccess>> { BuildAccess::Commands, std::nullopt }));
        else
            EXPECT_EQ(paths, (QList<std::optional<BuildPathChoice::Answer>> { std::nullopt, std::nullopt }));
        EXPECT_FALSE(session.panels().deckOpen()) << "My Deck took the click";
        EXPECT_FALSE(session.search().isOpen()) << "search took the key";
        EXPECT_FALSE(QApplication::activePopupWidget()) << "the menu bar took the click";
        // Closes any popup the check above found, so it cannot carry into the next card's round.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();

        // Withdraws the question and waits for the card to hide, then flushes events before the
        // final grab.
        ask(card, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->isHidden(); }));
        QCoreApplication::processEvents();
        const QImage after = main.grab().toImage();
        EXPECT_EQ(after.pixel(menuPoints.front()), clear.pixel(menuPoints.front()))
            << "the menu bar stays dim";
    }
}

} // namespace

#include "BuildSide/BuildQuestions.h"
#include "BuildUI/BuildConsentCard.h"
#include "BuildUI/PathChoiceCard.h"
#include "Shell/SessionView.h"

#include "app/App/SettingsFixture.h"
#include "app/Session/SessionTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::sessiontest;

namespace {

class SessionViewQuestionsTest : public SettingsFixture {
protected:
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
    EXPECT_FALSE(view.shows(L::BuildConsent));
    EXPECT_TRUE(consent->isHidden());

    // Another deck's question stays off this deck.
    BuildConsentRequest elsewhere;
    elsewhere.projectID = QUuid::createUuid();
    elsewhere.folder = "/srv/work/lantern";
    questions.setConsent(elsewhere);
    EXPECT_FALSE(view.shows(L::BuildConsent));

    BuildConsentRequest asked = elsewhere;
    asked.projectID = session.project().id;
    consent->setRequest(asked);
    questions.setConsent(asked);
    EXPECT_TRUE(view.shows(L::BuildConsent));
    EXPECT_FALSE(consent->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), consent);
    const Camera before = session.view().camera();
    const QPoint middle(500, 380);
    QWidget* under = view.childAt(middle);
    EXPECT_TRUE(under == consent || consent->isAncestorOf(under));
    QWheelEvent wheel(QPointF(5, 5), view.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 240), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.childAt(QPoint(5, 5)), &wheel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Keys sent to the table while the card shows (its focus left there when a panel
    // closed) are the card's.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(session.view().camera(), before);
    EXPECT_EQ(answers, (QList<std::optional<BuildAccess>> { BuildAccess::Commands }));

    // Answered, the card goes and the table has the keyboard again.
    questions.setConsent(std::nullopt);
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return consent->isHidden(); }));
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    BuildPathChoice choice;
    choice.projectID = session.project().id;
    choice.folder = "/srv/work/lantern";
    paths->setRequest(choice);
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
    for (QuestionCard* card : QList<QuestionCard*> { consent, paths }) {
        SCOPED_TRACE(card == consent ? "consent" : "path choice");
        const QImage table = view.grab().toImage();
        probe(card, true);
        ASSERT_FALSE(card->isHidden());
        const QPoint corner(8, 8);
        const QPoint paper
            = card->mapTo(&view, card->paperRect().center() + QPoint(0, card->paperRect().height() / 3));
        // The first frame: nothing over the table yet.
        const QImage first = view.grab().toImage();
        EXPECT_EQ(first.pixelColor(corner), table.pixelColor(corner)) << "the backdrop starts clear";
        EXPECT_EQ(first.pixelColor(paper), table.pixelColor(paper)) << "the panel starts unseen";
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->presence() == 1; }));
        const QImage shown = view.grab().toImage();
        EXPECT_LT(qGray(shown.pixel(corner)), qGray(table.pixel(corner))) << "the backdrop dims the table";
        EXPECT_NE(shown.pixelColor(paper), table.pixelColor(paper)) << "the paper lies over the table";

        probe(card, false);
        EXPECT_FALSE(card->isHidden()) << "it leaves before it hides";
        EXPECT_TRUE(card->isLeaving());
        EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->presence() < 0.9; }));
        if (!card->isHidden()) {
            const QImage leaving = view.grab().toImage();
            EXPECT_GE(qGray(leaving.pixel(corner)), qGray(shown.pixel(corner))) << "the backdrop clears";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->isHidden(); }));
        EXPECT_EQ(view.grab().toImage().pixelColor(paper), table.pixelColor(paper));
    }
}

} // namespace

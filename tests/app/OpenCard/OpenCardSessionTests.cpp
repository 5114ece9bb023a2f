#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "Canvas/CanvasWidget.h"
#include "Composer/TextAction.h"
#include "Controls/ThoughtField.h"
#include "OpenCard/DeckLayer.h"
#include "OpenCard/OpenCardBack.h"
#include "OpenCard/OpenCardFront.h"
#include "OpenCard/OpenCardHost.h"
#include "OpenCard/OpenCardOverlay.h"
#include "Store/KeychainInMemory.h"

#include "app/Session/DealingTestSupport.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <chrono>

namespace qh::sessiontest {
namespace {

using namespace std::chrono_literals;

// A session with a dealt hand, shown through the open card's layer.
class OpenCardSession : public DealingTest {
protected:
    void SetUp() override
    {
        DealingTest::SetUp();
        openEmpty();
        dealHand();
        settings = std::make_unique<SettingsStore>(folder.filePath("Settings.json"), SettingsStore::Found {});
        prefs = std::make_unique<Preferences>(*settings, keys);
        openCard = std::make_unique<OpenCardHost>(*session, *prefs, DeckTheme::paperLight());
        openCard->resize(1280, 820);
    }
    void TearDown() override
    {
        openCard.reset();
        DealingTest::TearDown();
    }

    OpenCardOverlay* overlay() const { return openCard->overlay(); }
    // The front's text action of that title that is on show, if any.
    TextAction* frontAction(const QString& title) const
    {
        for (TextAction* action : overlay()->front()->findChildren<TextAction*>()) {
            if (action->title() == title && action->isVisibleTo(overlay()->front()))
                return action;
        }
        return nullptr;
    }
    QUuid dealt(int n = 0) const { return hand().at(n).id; }
    int steps() const { return session->undoStack().count(); }

    KeychainInMemory keys;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<OpenCardHost> openCard;
};

TEST_F(OpenCardSession, OpeningOnTheFrontAsksOnceForTheElaboration)
{
    const int waiting = host.runner.waiting();
    session->openCard(dealt());
    ASSERT_TRUE(overlay());
    EXPECT_EQ(host.runner.waiting(), waiting + 1);
    EXPECT_TRUE(session->dealing().busyCards().contains(dealt()));
    // Closing and opening again while it is on its way asks nothing more.
    session->closeCard();
    session->openCard(dealt());
    EXPECT_EQ(host.runner.waiting(), waiting + 1);

    session->closeCard();
    session->openCard(session->project().root()->id); // the starting card: never
    session->closeCard();
    session->openBack(dealt(1), false); // on its back: never
    EXPECT_EQ(host.runner.waiting(), waiting + 1);
}

TEST_F(OpenCardSession, ClosingWhileEditingSavesOneEditAndClearsTheCardLater)
{
    session->openBack(dealt(), false);
    const int before = steps();
    overlay()->setEditing(true);
    overlay()->title = QStringLiteral("A better title");
    overlay()->close();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(session->undoStack().undoText(), "Edit Card");
    EXPECT_EQ(session->project().cards.find(dealt())->title, "A better title");
    EXPECT_TRUE(session->panels().openCardID()) << "the card flies home first";
    clock.advance(219ms);
    EXPECT_TRUE(session->panels().openCardID());
    clock.advance(1ms);
    EXPECT_FALSE(session->panels().openCardID());
    EXPECT_EQ(session->panels().openSide(), PanelState::OpenSide::Front);
    EXPECT_FALSE(overlay());
}

TEST_F(OpenCardSession, ACardOpenedWhileAnotherFliesHomeStays)
{
    session->openCard(dealt(0));
    overlay()->close();
    clock.advance(100ms);
    session->openCard(dealt(1));
    clock.advance(200ms);
    EXPECT_EQ(session->panels().openCardID(), dealt(1));
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->card().id, dealt(1));
}

TEST_F(OpenCardSession, WithReduceMotionClosingIsAtOnceAndKeepsTheSide)
{
    host.reduceMotionOn = true;
    session->openBack(dealt(), false);
    EXPECT_EQ(overlay()->flip(), 180);
    overlay()->close();
    EXPECT_FALSE(session->panels().openCardID());
    EXPECT_EQ(session->panels().openSide(), PanelState::OpenSide::Back);
}

TEST_F(OpenCardSession, DeleteDropsTheEditWithTheCard)
{
    const QUuid id = dealt();
    session->openBack(id, false);
    overlay()->setEditing(true);
    overlay()->title = QStringLiteral("Never saved");
    overlay()->back()->perform(OpenCardBack::Action::Kind::Delete);
    EXPECT_FALSE(session->panels().openCardID());
    EXPECT_FALSE(session->project().cards.contains(id));
    EXPECT_EQ(session->undoStack().undoText(), "Delete Card");
    session->undoStack().undo();
    EXPECT_NE(session->project().cards.find(id)->title, "Never saved");
}

TEST_F(OpenCardSession, EscapeOnTheTableClosesThroughTheOverlaySoTheEditIsSaved)
{
    CanvasWidget canvas(*session);
    canvas.setCloseCardHook([this] { openCard->close(); });
    session->openBack(dealt(), false);
    overlay()->setEditing(true);
    overlay()->title = QStringLiteral("Kept by Escape");
    // A chip holds the keys: Escape comes to the table's key map.
    EXPECT_TRUE(canvas.handleKey(KeyPress::of(Qt::Key_Escape)));
    EXPECT_EQ(session->undoStack().undoText(), "Edit Card");
    EXPECT_EQ(session->project().cards.find(dealt())->title, "Kept by Escape");
    clock.advance(220ms);
    EXPECT_FALSE(session->panels().openCardID());
}

TEST_F(OpenCardSession, NotesAreStoredAsTypedWithoutAnUndoStep)
{
    session->openBack(dealt(), true);
    EXPECT_FALSE(session->panels().focusNotesOnOpen()) << "the request is taken at once";
    const int before = steps();
    ThoughtField* notes = overlay()->back()->notesField();
    ASSERT_TRUE(notes);
    Q_EMIT notes->textEdited(QStringLiteral("a thought"));
    EXPECT_EQ(session->project().cards.find(dealt())->notes, "a thought");
    EXPECT_EQ(steps(), before);
    // The faces are left alone for the notes, but the open card's value follows them and
    // every later change.
    EXPECT_EQ(overlay()->card().notes, "a thought");
    session->toggleKeep({ dealt() });
    EXPECT_TRUE(overlay()->card().kept);
    EXPECT_EQ(overlay()->card().notes, "a thought");
}

TEST_F(OpenCardSession, TheFrontFollowsTheElaborationAndItsOffers)
{
    const QUuid id = dealt();
    session->changeWithoutUndo([&](Project& p) {
        p.cards.update(id, [](Card& c) { c.elaboration = QStringLiteral("Said more."); });
    });
    session->openCard(id);
    ASSERT_TRUE(overlay());
    overlay()->setOffers({ false, QStringLiteral("Deep") }); // a custom service
    TextAction* harder = frontAction(QStringLiteral("Think harder about this"));
    ASSERT_TRUE(harder);
    EXPECT_TRUE(harder->toolTip().startsWith("Rewrites this with "));
    EXPECT_FALSE(frontAction(QStringLiteral("Look it up"))) << "only with OpenRouter";
    overlay()->setOffers({ true, QStringLiteral("Deep <b>model</b>") });
    harder = frontAction(QStringLiteral("Think harder about this"));
    ASSERT_TRUE(harder);
    EXPECT_EQ(harder->toolTip(), "Rewrites this with Deep &lt;b&gt;model&lt;/b&gt;");
    EXPECT_TRUE(frontAction(QStringLiteral("Look it up")));

    // Thinking harder marks the card busy: the row leaves while the elaboration stays.
    const int waiting = host.runner.waiting();
    harder->click();
    EXPECT_EQ(host.runner.waiting(), waiting + 1);
    EXPECT_TRUE(session->dealing().busyCards().contains(id));
    EXPECT_FALSE(frontAction(QStringLiteral("Think harder about this")));
    EXPECT_TRUE(session->panels().openCardID()) << "the card stays open while it thinks";
}

TEST_F(OpenCardSession, TheEndingFooterGoesBackToTheFork)
{
    const QUuid id = dealt();
    session->changeWithoutUndo([&](Project& p) {
        p.cards.update(id, [](Card& c) {
            c.doors.clear();
            c.ended = true;
        });
    });
    session->openCard(id);
    ASSERT_TRUE(overlay());
    TextAction* back = frontAction(QStringLiteral("\u2039 Back to the last fork"));
    ASSERT_TRUE(back);
    back->click();
    clock.advance(220ms);
    EXPECT_FALSE(session->panels().openCardID());
    // The way back selects the fork the line left from: the starting card here.
    EXPECT_EQ(session->view().focusID(), session->project().root()->id);
}

TEST_F(OpenCardSession, MyDeckFadesInRisesAndFadesOut)
{
    session->toggleKeep({ dealt(0), dealt(1) });
    DeckLayer deck(*session, DeckTheme::paperLight());
    deck.resize(1100, 760);
    deck.show();
    deck.fadeIn(Motion::spring(0.45, 0.85));
    EXPECT_TRUE(deck.graphicsEffect()) << "it comes in through the fade";
    EXPECT_TRUE(deck.isMoving()) << "the cards rise into place";
    QTRY_VERIFY_WITH_TIMEOUT(!deck.graphicsEffect() && !deck.isMoving(), 20000);
    deck.fadeOut(Motion::easeOut(0.2));
    EXPECT_TRUE(deck.isVisible());
    EXPECT_TRUE(deck.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks go to the table";
    QTRY_VERIFY_WITH_TIMEOUT(!deck.isVisible(), 20000);

    // Under Reduce Motion it comes and goes at once, its cards in place.
    host.reduceMotionOn = true;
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
    session->openBack(dealt(), false);
    session->toggleSetAside(dealt());
    ThoughtField* reason = overlay()->back()->reasonField();
    EXPECT_FALSE(reason->isHidden());
    Q_EMIT reason->textEdited(QStringLiteral("too much effort"));
    EXPECT_EQ(session->project().cards.find(dealt())->setAsideReason, "too much effort");
    EXPECT_EQ(OpenCardBack::stanceExplanation(overlay()->card(), overlay()->reason),
        "Set aside. New cards are told not to steer back here, and why.");
    session->toggleKeep({ dealt() }); // keeping drops the reason
    EXPECT_TRUE(reason->isHidden());
    session->toggleSetAside(dealt());
    EXPECT_EQ(reason->text(), "");
    EXPECT_EQ(overlay()->reason, "");
}

} // namespace
} // namespace qh::sessiontest

namespace qh::sessiontest {
namespace {

// What the person sees, painted over the table's colour, and kept as a picture to look at.
QImage probe(QWidget& widget, const DeckTheme& theme, const QString& name)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(theme.canvas);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QDir().mkpath(QDir::temp().filePath("quillhaven-probes"));
    image.save(QDir::temp().filePath("quillhaven-probes/" + name + ".png"));
    return image;
}

int lightness(QRgb rgb)
{
    return QColor(rgb).lightness();
}

class OpenCardProbe : public OpenCardSession, public ::testing::WithParamInterface<bool> {
protected:
    DeckTheme theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
    QString suffix() const { return GetParam() ? "dark" : "light"; }
    void show(OpenCardHost& host)
    {
        host.resize(1000, 760);
        host.show();
        QCoreApplication::processEvents();
    }
};

TEST_P(OpenCardProbe, LiftFrontOverItsBackdrop)
{
    host.reduceMotionOn = true;
    OpenCardHost layer(*session, *prefs, theme());
    session->openCard(dealt());
    show(layer);
    ASSERT_TRUE(layer.overlay());
    const QImage image = probe(layer, theme(), "open-front-" + suffix());
    EXPECT_LT(lightness(image.pixel(5, 5)), theme().canvas.lightness()) << "the backdrop dims the table";
    const QRectF card = layer.overlay()->cardRect();
    EXPECT_EQ(card.width(), 540);
    EXPECT_GE(card.top(), 66);
    const QPoint inside = card.center().toPoint();
    EXPECT_NE(image.pixel(inside), image.pixel(5, 5)) << "the card's paper stands over the backdrop";
}

TEST_P(OpenCardProbe, BackWithTheReasonField)
{
    host.reduceMotionOn = true;
    session->toggleSetAside(dealt());
    OpenCardHost layer(*session, *prefs, theme());
    session->openBack(dealt(), false);
    show(layer);
    ASSERT_TRUE(layer.overlay());
    EXPECT_EQ(layer.overlay()->sideInView(), PanelState::OpenSide::Back);
    ThoughtField* reason = layer.overlay()->back()->reasonField();
    EXPECT_TRUE(reason->isVisibleTo(layer.overlay()));
    probe(layer, theme(), "open-back-" + suffix());
}

TEST_P(OpenCardProbe, MyDeckGridAndEmptyState)
{
    DeckLayer empty(*session, theme());
    empty.resize(1100, 760);
    const QImage none = probe(empty, theme(), "my-deck-empty-" + suffix());
    EXPECT_TRUE(empty.cardRects().isEmpty());

    session->toggleKeep({ dealt(0), dealt(1), dealt(2) });
    DeckLayer deck(*session, theme());
    deck.resize(1100, 760);
    const QImage grid = probe(deck, theme(), "my-deck-" + suffix());
    const auto cards = deck.cardRects();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].second.top(), cards[2].second.top()) << "three columns at the full width";
    EXPECT_EQ(cards[1].second.left() - cards[0].second.right(), DeckLayer::columnGap);
    EXPECT_NE(grid.pixel(cards[0].second.center().toPoint()), none.pixel(cards[0].second.center().toPoint()));
    // Removing a card from My Deck takes it out at once; the layer stays.
    session->toggleKeep({ dealt(1) });
    EXPECT_EQ(deck.cardRects().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, OpenCardProbe, ::testing::Bool());

} // namespace
} // namespace qh::sessiontest

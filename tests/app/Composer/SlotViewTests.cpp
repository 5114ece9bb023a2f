/*
 * Tests SlotView, which draws a pending slot, a card still being dealt or one whose step failed,
 * and turns clicks on its regions into the operations it is given. SetUp starts the app. slot
 * builds slots with a fixed rect and the test clock's current time, and the fixture's operations
 * append their names to calls so a test can compare the exact sequence. The clock drives both the
 * seconds on the waiting line and each look's fade-in. picture paints a slot into an image for
 * pixel checks and specimens.
 */
#include "Composer/SlotView.h"
#include "Design/Brand/Brand.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"

#include "app/App/AppTestSupport.h"
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;
using namespace std::chrono_literals;

namespace {

class SlotViewTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs before start so the app model exists before any slot is made.
        AppTest::SetUp();
        start();
    }

    // Every slot gets a fresh id, the rect 300 by 236 at (100, 50), and the clock's current time
    // as createdAt, so any clock advance after making it counts toward its wait.
    PendingSlot slot(PendingSlot::Kind kind, std::optional<AIError> error = std::nullopt)
    {
        PendingSlot made;
        made.id = QUuid::createUuid();
        made.kind = kind;
        made.rect = QRectF(100, 50, 300, 236);
        made.error = error;
        made.createdAt = clock.now();
        return made;
    }

    // Each operation appends its name to calls, followed by the slot id for those that take one.
    // The view is built on the fixture's session and app with these operations.
    std::unique_ptr<SlotView> view(const PendingSlot& shown, const DeckTheme& theme = DeckTheme::paperLight())
    {
        SlotView::Operations operations;
        operations.cancelDeal = [this] { calls.append("cancelDeal"); };
        operations.cancelSlot = [this](const QUuid& id) { calls.append("cancelSlot " + id.toString()); };
        operations.retry = [this](const QUuid& id) { calls.append("retry " + id.toString()); };
        operations.dismiss = [this](const QUuid& id) { calls.append("dismiss " + id.toString()); };
        operations.openModelSettings = [this] { calls.append("settings"); };
        return std::make_unique<SlotView>(shown, theme, *app->session(), *app, operations);
    }

    // The slot as drawn once its look has faded in.
    QImage picture(const SlotView& item, const DeckTheme& theme, double seconds = 0.5)
    {
        // The clock moves 250 ms before each paint, enough in these tests for a fade to end, since
        // isAnimating turns false after that same step.
        clock.advance(250ms);
        // The area is the slot's rect widened by 24 on the sides and top and by 34 below, so a 300
        // by 236 rect gives 348 by 294. Specimens maps world points into this picture by
        // subtracting the area's corner and doubling.
        const QRectF area = item.worldRect().adjusted(-24, -24, 24, 34);
        return qh::test::picture(area.size().toSize(), 2, theme.canvas, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-area.topLeft());
            item.paint(painter, { theme, 1, seconds, false });
        });
    }

    QStringList calls;
};

TEST_F(SlotViewTest, TheWaitingLineCountsAndCancelsWhatItStandsFor)
{
    const PendingSlot first = slot(PendingSlot::Deal { 0 });
    // At 19.6 s the line shows whole seconds, 19. At 20 s its wording changes, and a deal slot's
    // height is 0.82 of its rect, 236 × 0.82 = 193.52.
    clock.advance(19'600ms);
    auto dealing = view(first);
    EXPECT_TRUE(dealing->isAnimating());
    EXPECT_EQ(dealing->statusText(), QStringLiteral("Thinking · 19s"));
    clock.advance(400ms);
    EXPECT_EQ(dealing->statusText(), QStringLiteral("Still working · 20s"));
    EXPECT_DOUBLE_EQ(dealing->worldRect().height(), 236 * 0.82);

    const QRectF cancel = dealing->cancelRect();
    ASSERT_FALSE(cancel.isEmpty());
    EXPECT_TRUE(dealing->worldRect().contains(cancel));
    // regionAt yields an optional region, so it is dereferenced only after the test has found the
    // cancel rect.
    EXPECT_EQ(dealing->regionAt(cancel.center()), SlotView::Cancel);
    dealing->click(*dealing->regionAt(cancel.center()));
    // Cancelling on a Deal slot calls cancelDeal with no id, while the door slot below cancels
    // only itself through cancelSlot.
    EXPECT_EQ(calls, QStringList { "cancelDeal" });

    const PendingSlot door = slot(PendingSlot::Door {});
    auto walking = view(door);
    walking->click(SlotView::Cancel);
    EXPECT_EQ(calls.last(), "cancelSlot " + door.id.toString());

    // A slot whose group speaks elsewhere has no line and nothing to cancel.
    PendingSlot quiet = slot(PendingSlot::Deal { 1 });
    // With showsError false the slot has no cancel rect, and its centre reads as Body.
    quiet.showsError = false;
    auto silent = view(quiet);
    EXPECT_TRUE(silent->cancelRect().isEmpty());
    EXPECT_EQ(silent->regionAt(silent->worldRect().center()), SlotView::Body);
}

TEST_F(SlotViewTest, TheErrorFaceOffersItsFixesAsRegions)
{
    // The missing-key face fades in over 250 ms and offers three regions inside the slot. Clicking
    // them in order calls settings, retry and dismiss, the last two with the slot's id.
    const PendingSlot failed = slot(PendingSlot::Door {}, AIError::missingKey());
    auto face = view(failed);
    EXPECT_TRUE(face->isAnimating()) << "fading in";
    clock.advance(250ms);
    EXPECT_FALSE(face->isAnimating());
    const QList<QRectF> rects = face->offerRects();
    ASSERT_EQ(rects.size(), 3);
    EXPECT_TRUE(face->worldRect().contains(rects.last()));
    for (int i = 0; i < 3; ++i)
        face->click(*face->regionAt(rects[i].center()));
    EXPECT_EQ(calls,
        (QStringList { "settings", "retry " + failed.id.toString(), "dismiss " + failed.id.toString() }));

    // An offline failure offers "Try again" as soon as the network is back, with no
    // change to the slot.
    app->setOnline(false);
    auto offline = view(slot(PendingSlot::Another {}, AIError::offline()));
    ASSERT_EQ(offline->offers().size(), 1);
    EXPECT_EQ(offline->offers().first().action, SlotError::Action::Dismiss);
    app->setOnline(true);
    ASSERT_EQ(offline->offers().size(), 2);
    EXPECT_EQ(
        offline->offers().first(), (SlotError::Offer { SlotError::Action::TryAgain, "Try again", true }));

    // A failed sibling is a still back with no words and nothing to press.
    PendingSlot sibling = slot(PendingSlot::Deal { 2 }, AIError::timeout());
    // A sibling that doesn't show its error offers nothing, and it still finishes its fade after
    // 250 ms.
    sibling.showsError = false;
    auto still = view(sibling);
    EXPECT_TRUE(still->offers().isEmpty());
    clock.advance(250ms);
    EXPECT_FALSE(still->isAnimating());
}

// The table tells a slot which of its buttons the pointer is over and which is held, and
// the face lights and presses that button as a card's controls do.
TEST_F(SlotViewTest, AButtonUnderThePointerLightsAndPresses)
{
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    // setPointer takes the hovered region and then the held one. hoverOf reads 1 right after
    // hovering with no clock step between. Hover alone changes the picture, holding changes it
    // again, and clearing both gives back the idle picture exactly.
    auto face = view(slot(PendingSlot::Door {}, AIError::missingKey()), theme);
    const QImage idle = picture(*face, theme);
    face->setPointer(SlotView::FirstOffer, std::nullopt);
    EXPECT_EQ(face->hoverOf(SlotView::FirstOffer), 1);
    const QImage lit = picture(*face, theme);
    face->setPointer(SlotView::FirstOffer, SlotView::FirstOffer);
    const QImage pressed = picture(*face, theme);
    EXPECT_NE(lit, idle);
    EXPECT_NE(pressed, lit);
    face->setPointer(std::nullopt, std::nullopt);
    EXPECT_EQ(picture(*face, theme), idle) << "the pointer leaving puts the face back";
}

TEST_F(SlotViewTest, TheSessionsOperationsRemoveWhatCancelAndDismissName)
{
    ProjectSession& session = *app->session();
    PendingSlot first = slot(PendingSlot::Deal { 0 });
    PendingSlot second = slot(PendingSlot::Deal { 1 });
    second.showsError = false;
    const PendingSlot door = slot(PendingSlot::Door {}, AIError::timeout());
    SessionStage::dealing(session).setPending({ first, second, door });
    // sessionOperations routes clicks to the session's dealing stage, which holds the three slots
    // set as pending here.
    const auto operations = SlotView::sessionOperations(session, {});

    SlotView failed(door, DeckTheme::paperLight(), session, *app, operations);
    failed.click(*failed.regionAt(failed.offerRects().last().center())); // Dismiss
    // Dismissing the failed door removes only that slot from the three pending slots.
    ASSERT_EQ(session.dealing().pending().size(), 2);

    SlotView waiting(second, DeckTheme::paperLight(), session, *app, operations);
    SlotView speaking(first, DeckTheme::paperLight(), session, *app, operations);
    // Cancel on the first deal slot cancels the whole deal, so the second deal slot goes too and
    // nothing stays pending.
    speaking.click(SlotView::Cancel);
    EXPECT_TRUE(session.dealing().pending().isEmpty());
}

// Each look fades in as it comes: the slot's first, and the error face when the step
// fails; under Reduce Motion it is simply there.
TEST_F(SlotViewTest, ALookFadesInAsItComes)
{
    // appearance rises from 0 at the start to 0.5 halfway through appearSeconds and to 1 at its
    // end; with the second argument true it is 1 from the start.
    EXPECT_DOUBLE_EQ(SlotView::appearance(0, false), 0);
    EXPECT_DOUBLE_EQ(SlotView::appearance(SlotView::appearSeconds / 2, false), 0.5);
    EXPECT_DOUBLE_EQ(SlotView::appearance(SlotView::appearSeconds, false), 1);
    EXPECT_DOUBLE_EQ(SlotView::appearance(0, true), 1);

    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    PendingSlot door = slot(PendingSlot::Door {});
    auto item = view(door, theme);
    const QRectF area = item->worldRect().adjusted(-24, -24, 24, 34);
    const auto now = [&] {
        return qh::test::picture(area.size().toSize(), 1, theme.canvas, [&](QPainter& painter) {
            painter.translate(-area.topLeft());
            item->paint(painter, { theme, 1, 0.5, false });
        });
    };
    // A slot just made draws nothing yet, so its picture must equal this canvas-filled image of
    // the same size.
    QImage blank(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(theme.canvas);
    EXPECT_EQ(now(), blank) << "nothing yet";
    clock.advance(250ms);
    const QImage waiting = now();
    EXPECT_NE(waiting, blank);

    door.error = AIError::timeout();
    // Giving the slot an error through updateSlot starts a new fade: the face draws nothing until
    // another 250 ms pass.
    item->updateSlot(door);
    EXPECT_TRUE(item->isAnimating());
    EXPECT_EQ(now(), blank) << "the error face comes afresh";
    clock.advance(250ms);
    EXPECT_NE(now(), blank);
    EXPECT_FALSE(item->isAnimating());
}

TEST_F(SlotViewTest, ALongDetailMakesTheFaceTaller)
{
    auto shortFace = view(slot(PendingSlot::Door {}, AIError::timeout()));
    auto longFace
        = view(slot(PendingSlot::Door {}, AIError::server(QString(40, 'x').replace("x", "words "))));
    EXPECT_GT(longFace->worldRect().height(), shortFace->worldRect().height());
    EXPECT_LT(longFace->offerRects().first().bottom(), longFace->worldRect().bottom());
}

TEST_F(SlotViewTest, Specimens)
{
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        PendingSlot waiting = slot(PendingSlot::Door {});
        waiting.label = QStringLiteral("What would make it safe to try?");
        waiting.deep = true;
        waiting.web = true;
        // The waiting back gets a label, the deep and web flags, and a createdAt 65 s in the past.
        waiting.createdAt = clock.now().addSecs(-65);
        auto back = view(waiting, theme);
        auto face = view(slot(PendingSlot::Deal { 0 }, AIError::missingKey()), theme);
        const QImage image = picture(*face, theme);
        // The face's first action is the emphasized copper button.
        const QRectF first = face->offerRects().first();
        // The sample point is 5 pixels inside the first offer's left edge and 1.5 above its
        // centre, beside the label text.
        const QPointF inFace(first.left() + 5, first.center().y() - 1.5); // beside the label
        // Maps the world point into the picture. For example, with the face's corner at (100, 50)
        // and the point at (110, 80), the pixel read is ((10 + 24) × 2, (30 + 24) × 2) = (68,
        // 108).
        const QPointF probe = (inFace - face->worldRect().topLeft() + QPointF(24, 24)) * 2;
        EXPECT_LT(distance(image.pixel(probe.toPoint()), Brand::copper.rgb()), 40);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        saveSpecimen(picture(*back, theme), QStringLiteral("slot-waiting-") + suffix);
        saveSpecimen(image, QStringLiteral("slot-error-") + suffix);
    }
}

} // namespace

/*
 * Drives Typewriter and CardMotion on a ManualClock, so every timed step happens only when the
 * test advances the clock. The typewriter reveals text in grapheme steps whose size grows with
 * length, and it follows edits to the text. CardMotion turns a deal style, a hand position and
 * reduced motion into a starting pose, reveals title, body and doors in a staggered order, and
 * handles the keep lift and bridge turn. The tests also show that a Typewriter or CardMotion
 * destroyed mid-animation never calls its callback afterwards.
 */
#include "Faces/CanvasCard.h"
#include "Faces/CardMotion.h"
#include "Faces/Typewriter.h"
#include "core/TestDecks.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace std::chrono_literals;

TEST(Typewriter, Stops)
{
    struct Case {
        int n;
        QList<int> stops;
    };
    QList<int> hundred;
    // Builds 1, 5, …, 97 (25 stops) followed by 100, making the 26 stops checked below.
    for (int s = 1; s <= 97; s += 4)
        hundred << s;
    hundred << 100;
    QList<int> fortyEight;
    // Builds 1, 3, …, 47 (24 stops) followed by 48, so 48 characters step two at a time.
    for (int s = 1; s <= 48; s += 2)
        fortyEight << s;
    fortyEight << 48;
    // In every case shown, the last stop equals n. Five characters step one at a time and repeat
    // the final 5, and 47 characters give 48 stops, so a step of 1 holds at least up to 47.
    const Case cases[] = { { 0, { 0 } }, { 5, { 1, 2, 3, 4, 5, 5 } }, { 100, hundred }, { 48, fortyEight } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Typewriter::stops(c.n), c.stops);
    }
    EXPECT_EQ(Typewriter::stops(100).size(), 26);
    EXPECT_EQ(Typewriter::stops(47).size(), 48);
}

TEST(Typewriter, TypesOnTheClockAndStopsWithIt)
{
    ManualClock clock;
    int changes = 0;
    // 0.012 is the time per stop in seconds: one stop appears at start and the next after 12 ms.
    Typewriter typing(clock, 0.012, [&] { ++changes; });
    typing.start(QStringLiteral("Hello"), false);
    EXPECT_EQ(typing.count(), 1);
    clock.advance(12ms);
    EXPECT_EQ(typing.count(), 2);
    // Shortening the text to one character pulls the count back to 1, and it stays there once
    // typing completes.
    typing.textChanged(QStringLiteral("H"));
    EXPECT_EQ(typing.count(), 1);
    clock.advance(100ms);
    EXPECT_TRUE(typing.complete());
    EXPECT_EQ(typing.count(), 1);

    Typewriter still(clock, 0.012, {});
    still.start(QStringLiteral("Hello \U0001F1F3\U0001F1F1"), true);
    // Passing true shows everything at once. "Hello " is 6 graphemes and the flag counts as one,
    // giving 7, and no timer is left pending.
    EXPECT_EQ(still.count(), 7);
    EXPECT_TRUE(still.complete());
    EXPECT_EQ(clock.pendingCount(), 0);

    {
        Typewriter gone(clock, 0.012, [&] { ++changes; });
        gone.start(QStringLiteral("Going away"), false);
    }
    const int before = changes;
    clock.advance(1s);
    EXPECT_EQ(changes, before);
}

CardMotion::Card freshCard(DealStyle style, CardEntrance fresh, bool reduceMotion = false)
{
    CardMotion::Card card;
    card.id = test::testId(1);
    card.fresh = fresh;
    card.dealStyle = style;
    card.reduceMotion = reduceMotion;
    // The centre of (100, 100) makes an entrance from (100, 200) an offset of (0, 100).
    card.center = QPointF(100, 100);
    return card;
}

TEST(CardMotion, EntrancePoses)
{
    CardEntrance fresh;
    fresh.from = QPointF(100, 200);
    struct Case {
        const char* name;
        DealStyle style;
        bool reduce;
        double scale;
    };
    const Case cases[] = { { "gentle", DealStyle::Gentle, false, 0.985 },
        { "dealer", DealStyle::Dealer, false, 0.72 }, { "pop", DealStyle::Pop, false, 0.55 },
        { "toss", DealStyle::Toss, false, 1.06 }, { "type", DealStyle::Type, false, 0.98 },
        { "pop under reduce motion", DealStyle::Pop, true, 0.985 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntrancePose pose = CardMotion::startPose(freshCard(c.style, fresh, c.reduce));
        // Each deal style has its own starting scale, and every style starts at opacity 0. With
        // reduced motion, Pop falls back to Gentle's 0.985.
        EXPECT_DOUBLE_EQ(pose.scale, c.scale);
        EXPECT_EQ(pose.opacity, 0);
    }
    // The dealer starts 3 × rotation − 7 degrees turned, 85 % of the way out.
    const EntrancePose dealer = EntrancePose::start(DealStyle::Dealer, QPointF(0, 100), -1, false, false);
    // With a rotation of −1: 3 × (−1) − 7 = −10 degrees, and the offset is 0.85 × (0, 100) = (0,
    // 85).
    EXPECT_DOUBLE_EQ(dealer.rotation, -10);
    EXPECT_EQ(dealer.offset, QPointF(0, 85));

    // A hand fans out 9 degrees a card around its middle.
    for (auto [hand, count, angle] : { std::tuple(0, 3, -9.0), std::tuple(1, 3, 0.0), std::tuple(2, 3, 9.0),
             std::tuple(0, 4, -13.5), std::tuple(3, 4, 13.5) }) {
        CardEntrance dealt = fresh;
        dealt.hand = hand;
        dealt.handCount = count;
        const EntrancePose pose = CardMotion::startPose(freshCard(DealStyle::Gentle, dealt));
        EXPECT_DOUBLE_EQ(pose.rotation, angle);
        EXPECT_DOUBLE_EQ(pose.scale, 0.82);
        // A dealt hand ignores the style's scale: it starts at 0.82 and the full distance from its
        // origin.
        EXPECT_EQ(pose.offset, QPointF(0, 100));
    }
    CardEntrance handUnderReduce = fresh;
    handUnderReduce.hand = 0;
    handUnderReduce.handCount = 3;
    EXPECT_DOUBLE_EQ(CardMotion::startPose(freshCard(DealStyle::Pop, handUnderReduce, true)).scale, 0.985);

    // The rotation depends only on the id, so repeated calls agree, and it stays within [−1,
    // 0.998].
    const double rotation = CardMotion::entranceRotation(test::testId(7));
    EXPECT_EQ(rotation, CardMotion::entranceRotation(test::testId(7)));
    EXPECT_GE(rotation, -1);
    EXPECT_LE(rotation, 0.998);
}

TEST(CardMotion, StaggeredRevealOnTheClock)
{
    ManualClock clock;
    CardMotion motion(clock, {});
    CardEntrance fresh;
    fresh.delay = 0.5;
    motion.enter(freshCard(DealStyle::Gentle, fresh));
    EXPECT_FALSE(motion.entered());
    // Before its delay, the card has revealed nothing and the glint sits at −0.3, before the sheen
    // begins.
    EXPECT_EQ(motion.reveal(), Reveal::none());
    EXPECT_EQ(motion.glint(motion.now()), -0.3);
    clock.advance(500ms);
    EXPECT_TRUE(motion.entered());
    clock.advance(99ms);
    EXPECT_FALSE(motion.reveal().title);
    clock.advance(1ms); // delay + 0.1
    // The title appears 0.1 s after the delay, the body by 0.19 s, and the doors by 0.3 s.
    EXPECT_TRUE(motion.reveal().title);
    clock.advance(90ms); // + 0.19
    EXPECT_TRUE(motion.reveal().body);
    EXPECT_FALSE(motion.reveal().doors);
    clock.advance(110ms); // + 0.3
    EXPECT_EQ(motion.reveal(), Reveal::all());
    clock.advance(2s);
    EXPECT_FALSE(motion.moving(motion.now()));
    EXPECT_GE(motion.glint(motion.now()), 1.25);

    const CardMotion::Stagger type = CardMotion::stagger(0.18, true);
    EXPECT_DOUBLE_EQ(type.body, 0.5);
    EXPECT_DOUBLE_EQ(type.doors, 0.93);
    const CardMotion::Stagger bridge = CardMotion::stagger(0.25, false);
    EXPECT_DOUBLE_EQ(bridge.doors, 0.45);
}

TEST(CardMotion, RestingCardsAndTheKeepLift)
{
    ManualClock clock;
    CardMotion motion(clock, {});
    // The Instant style enters and reveals everything at once, without scheduling any timer.
    motion.enter(freshCard(DealStyle::Instant, CardEntrance()));
    EXPECT_TRUE(motion.entered());
    EXPECT_EQ(motion.reveal(), Reveal::all());
    EXPECT_EQ(clock.pendingCount(), 0);

    CardEntrance streamed;
    streamed.streamed = true;
    // A streamed entrance counts as entered immediately, even with the Pop style.
    motion.enter(freshCard(DealStyle::Pop, streamed));
    EXPECT_TRUE(motion.entered());

    motion.settleLift(false);
    clock.advance(200ms);
    // settleLift(false) leaves the lift above 0.5 after 200 ms, and it has settled to about 0
    // after 2.2 s.
    EXPECT_GT(motion.lift(motion.now()), 0.5);
    clock.advance(2s);
    EXPECT_NEAR(motion.lift(motion.now()), 0, 1e-3);

    int calls = 0;
    {
        CardMotion leaving(clock, [&] { ++calls; });
        leaving.settleLift(false);
    }
    const int shown = calls;
    clock.advance(1s);
    EXPECT_EQ(calls, shown); // its timer died with it
}

TEST(CardMotion, BridgeCardsTurnInWithoutSheen)
{
    ManualClock clock;
    CardMotion motion(clock, {});
    CardEntrance bridge;
    bridge.bridge = true;
    // A bridge card under reduced motion starts turned 88 and shows its glint at 2, past the
    // sheen. Its title is revealed by 250 ms, and after 3 s it is at rest with its ring at 1.
    motion.enter(freshCard(DealStyle::Gentle, bridge, true));
    EXPECT_EQ(motion.pose(motion.now()).turn, 88);
    EXPECT_EQ(motion.glint(motion.now()), 2);
    clock.advance(250ms);
    EXPECT_TRUE(motion.reveal().title);
    clock.advance(3s);
    EXPECT_TRUE(motion.pose(motion.now()).isRest());
    EXPECT_EQ(motion.bridgeRing(motion.now()), 1);
}

} // namespace
} // namespace qh

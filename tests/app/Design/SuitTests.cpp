/*
 * Tests the card suit rules and drawings. Suit::of picks a suit from a card's kind, origin and
 * three flags, and the first rule that matches wins. Each suit has a name. SuitShape draws a suit
 * as a path, with letter suits drawing none. SuitMark and DealerEmblem keep minimum line widths.
 * EmblemShape maps a fixed set of keys to distinct paths and falls back to a ring for anything
 * else.
 */
#include "Design/Brand/DealerEmblem.h"
#include "Design/Brand/EmblemShape.h"
#include "Design/Brand/Suit.h"
#include "Design/Brand/SuitMark.h"
#include "Design/Brand/SuitShape.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(Suit, FirstMatchingRuleWins)
{
    // One row per rule: the inputs to Suit::of and the suit expected.
    struct Case {
        const char* name;
        CardKind kind;
        CardOrigin origin;
        bool decided;
        bool groundRule;
        bool setAside;
        Suit expected;
    };
    // The rows run in precedence order: ground rule, then set aside, then decided, then a User
    // origin, then the origins Bridge, Synthesis, Source, Echo and Build; otherwise the card's
    // kind decides.
    const Case cases[] = {
        { "ground rule beats all", CardKind::Idea, CardOrigin::User, true, true, true, Suit::Rule },
        { "set aside beats decided", CardKind::Idea, CardOrigin::User, true, false, true, Suit::SetAside },
        { "decided beats the person's", CardKind::Idea, CardOrigin::User, true, false, false,
            Suit::Decision },
        { "the person's", CardKind::Question, CardOrigin::User, false, false, false, Suit::Mine },
        { "bridge", CardKind::Question, CardOrigin::Bridge, false, false, false, Suit::Bridge },
        { "synthesis", CardKind::Question, CardOrigin::Synthesis, false, false, false, Suit::Synthesis },
        { "source", CardKind::Question, CardOrigin::Source, false, false, false, Suit::Source },
        { "echo", CardKind::Question, CardOrigin::Echo, false, false, false, Suit::Echo },
        { "build", CardKind::Question, CardOrigin::Build, false, false, false, Suit::Build },
        { "dealt question", CardKind::Question, CardOrigin::Ai, false, false, false, Suit::Question },
        { "root idea", CardKind::Idea, CardOrigin::Root, false, false, false, Suit::Idea },
        { "landed evidence", CardKind::Evidence, CardOrigin::Landing, false, false, false, Suit::Evidence },
        { "decision kind", CardKind::Decision, CardOrigin::Ai, false, false, false, Suit::Decision },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Suit::of(c.kind, c.origin, c.decided, c.groundRule, c.setAside), c.expected);
    }
    // The first seven suits follow the kinds in order.
    for (const CardKind kind : allCardKinds)
        EXPECT_EQ(int(Suit::of(kind, CardOrigin::Ai, false, false, false)), int(kind));
}

TEST(Suit, NamesAreTheOnesAnnounced)
{
    EXPECT_EQ(Suit(Suit::Mine).name(), "Yours");
    EXPECT_EQ(Suit(Suit::Rule).name(), "Ground rule");
    EXPECT_EQ(Suit(Suit::SetAside).name(), "Set aside");
    // Every suit value from 0 to count - 1 has a non-empty name.
    for (int i = 0; i < Suit::count; ++i)
        EXPECT_FALSE(Suit(Suit::Value(i)).name().isEmpty()) << i;
}

TEST(SuitShape, OnlyTheSparkFillsAndLettersHaveNoPaths)
{
    const QRectF square(0, 0, 20, 20);
    for (int i = 0; i < Suit::count; ++i) {
        const Suit suit = Suit::Value(i);
        SCOPED_TRACE(suit.name().toStdString());
        // Question, Evidence, Decision and Rule are drawn as letters, so they have no outline
        // path.
        const bool drawnAsShape = suit != Suit::Question && suit != Suit::Evidence && suit != Suit::Decision
            && suit != Suit::Rule;
        // With the second member true, only Idea yields a path.
        EXPECT_EQ(SuitShape({ suit, true }).path(square).isEmpty(), suit != Suit::Idea);
        // With it false, the letter suits and Idea yield nothing, and every other suit yields an
        // outline.
        EXPECT_EQ(SuitShape({ suit, false }).path(square).isEmpty(), !drawnAsShape || suit == Suit::Idea);
    }
}

TEST(SuitShape, RaysStretchWithTheRectangleWhileEchoArcsStayRound)
{
    const QRectF wide(0, 0, 200, 100);
    // The Realization rays fill exactly the wide rectangle, stretched to it.
    EXPECT_EQ(SuitShape({ Suit::Realization, false }).path(wide).boundingRect(), wide);
    // The widest echo arc keeps its radius of 0.528 of the width, so it reaches as far
    // above and below the middle as a circle would, past the short rectangle.
    const QRectF echo = SuitShape({ Suit::Echo, false }).path(wide).boundingRect();
    // The radius is 0.528 × 200 = 105.6, and 105.6 · sin 55° ≈ 86.5 above the middle at 50 puts
    // the top near -36.5, outside the 100-high rectangle.
    EXPECT_NEAR(echo.top(), 50 - 105.6 * std::sin(55 * M_PI / 180), 0.5);
}

TEST(MarkLineWidths, HaveTheirFloors)
{
    // Small sizes stop at 1.1; larger ones grow, as 2 at 20 for a mark and 3.4 at 40 for an emblem
    // show.
    EXPECT_DOUBLE_EQ(SuitMark::lineWidth(9), 1.1);
    EXPECT_DOUBLE_EQ(SuitMark::lineWidth(20), 2);
    EXPECT_DOUBLE_EQ(DealerEmblem::lineWidth(12), 1.1);
    EXPECT_DOUBLE_EQ(DealerEmblem::lineWidth(40), 3.4);
}

TEST(EmblemShape, KeysMatchExactlyElseARing)
{
    const QRectF square(0, 0, 100, 100);
    const QPainterPath ring = EmblemShape { QStringLiteral("no such emblem") }.path(square);
    // The fallback ring is inset by 10 on every side of the 100-square.
    EXPECT_EQ(ring.boundingRect(), QRectF(10, 10, 80, 80));

    // There are exactly 12 keys; each must draw something other than the ring and differ from
    // every other key's path.
    ASSERT_EQ(EmblemShape::keys().size(), 12);
    QList<QPainterPath> drawn;
    for (const QString& key : EmblemShape::keys()) {
        SCOPED_TRACE(key.toStdString());
        const QPainterPath path = EmblemShape { key }.path(square);
        EXPECT_NE(path, ring);
        EXPECT_FALSE(drawn.contains(path));
        drawn << path;
    }
    // Keys are matched exactly: an empty key, a different case, or a leading or trailing space all
    // fall back to the ring.
    for (const char* key : { "", "Spark", "STAR", " lens", "flask " }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(EmblemShape { QString::fromLatin1(key) }.path(square), ring);
    }
}

TEST(EmblemShape, HeartIsLeftOpenAtItsTipAndStarIsOneOutline)
{
    const QRectF square(0, 0, 100, 100);
    const QPainterPath heart = EmblemShape { QStringLiteral("heart") }.path(square);
    // The heart starts and ends at its tip (50, 92) without being closed.
    EXPECT_EQ(QPointF(heart.elementAt(0)), QPointF(50, 92));
    EXPECT_EQ(heart.currentPosition(), QPointF(50, 92));
    // Controls outside the square are kept, not clipped.
    EXPECT_LT(heart.controlPointRect().left(), 0);

    const QPainterPath star = EmblemShape { QStringLiteral("star") }.path(square);
    // The star is a single subpath, not overlapping pieces.
    EXPECT_EQ(star.toSubpathPolygons().size(), 1);
    // The star's top is 50 + 4 - 46 = 8.
    EXPECT_NEAR(star.boundingRect().top(), 50 + 4 - 46, 1e-9);
}

} // namespace
} // namespace qh

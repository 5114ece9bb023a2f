/*
 * Checks the pure layout and decision helpers behind an opened card, with no widgets built. It
 * covers where the overlay places the card, how dark the backdrop is, and when opening triggers an
 * elaboration. It also covers the flip transform, the back's action and stance lists, the front's
 * elaboration block, and when a door row shows its hover controls. Most tests are tables of named
 * cases run under SCOPED_TRACE, so a failure reports the row's name. The card-based tests build on
 * default Card values or a small TestDeck.
 */
#include "OpenCard/OpenCardBack.h"
#include "OpenCard/OpenCardFront.h"
#include "OpenCard/OpenCardOverlay.h"
#include "OpenCard/OpenDoorRow.h"

#include "app/Session/SessionTestDeck.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using session_test::cardId;
using session_test::TestDeck;
using Side = OpenCardOverlay::OpenSide;

// The lift rows follow one arithmetic. Width is the viewport less 24 a side, capped at 540 (500
// gives 452). The card is centred on the source, so x 500 + 150 − 270 gives 380, kept at least 24
// from either edge. The top is the source top less 24, held between 66 and 0.3 of the height, and
// the height runs to 28 short of the bottom. In the 100-high window, 76 is capped to 30 even
// though that is below 66, giving a height of 42.
TEST(OpenCardOverlay, TargetRectangles)
{
    const struct {
        const char* name;
        OpenStyle style;
        QRectF source;
        QSizeF viewport;
        QRectF target;
    } cases[] = {
        { "lift, width 500 gives 452", OpenStyle::Lift, { 200, 300, 300, 200 }, { 500, 800 },
            { 24, 240, 452, 532 } },
        { "lift, width 1280 gives 540", OpenStyle::Lift, { 500, 150, 300, 200 }, { 1280, 800 },
            { 380, 126, 540, 646 } },
        { "lift near the top left stays at (24, 66)", OpenStyle::Lift, { 0, 0, 300, 200 }, { 1280, 800 },
            { 24, 66, 540, 706 } },
        { "lift low down stops at 0.3 of the height", OpenStyle::Lift, { 500, 700, 300, 200 }, { 1280, 800 },
            { 380, 240, 540, 532 } },
        { "lift near the right edge keeps 24 clear", OpenStyle::Lift, { 1200, 300, 300, 200 }, { 1280, 800 },
            { 716, 240, 540, 532 } },
        { "lift in a very short window: the upper bound wins", OpenStyle::Lift, { 500, 100, 300, 200 },
            { 1280, 100 }, { 380, 30, 540, 42 } },
        { "focus", OpenStyle::Focus, { 0, 0, 300, 200 }, { 1280, 820 }, { 370, 70, 540, 710 } },
        { "inline in place", OpenStyle::Inline, { 300, 200, 300, 200 }, { 1280, 800 },
            { 300, 200, 540, 570 } },
        { "inline clamped to 16 and 60", OpenStyle::Inline, { -50, 10, 300, 200 }, { 1280, 800 },
            { 16, 60, 540, 710 } },
        { "inline top at most 0.4 of the height", OpenStyle::Inline, { 1000, 700, 300, 200 }, { 1280, 800 },
            { 724, 320, 540, 450 } },
    };
    // Focus rows centre a 540 card at top 70 and stop 40 short of the bottom. Inline rows keep the
    // source position, clamped to x ≥ 16, top between 60 and 0.4 of the height, and 16 from the
    // right edge. Their height stops 30 short, so 1000,700 becomes 724,320 with height 450.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three-argument call leaves the face height out; the next test passes it.
        EXPECT_EQ(OpenCardOverlay::targetRect(c.style, c.source, c.viewport), c.target);
    }
}

// A fourth argument, the face's height, lets lift and inline raise the top so the whole face fits,
// down to each style's floor.
TEST(OpenCardOverlay, ACardOpenedLowDownRisesUntilItsFaceShowsWhole)
{
    // An 800 × 600 window, the card near its bottom edge: lifted, its top would stop at
    // 180 and leave a 392-point face, cutting a taller one's doors off.
    const QRectF low(250, 480, 300, 100);
    // For a 450 face: lift raises the top to 600 − 28 − 450 = 122, and inline to 600 − 30 − 450 =
    // 120. Inline's x is 244 because 800 − 16 − 540 keeps it off the right edge.
    const QSizeF window(800, 600);
    const struct {
        const char* name;
        OpenStyle style;
        qreal face;
        QRectF target;
    } cases[] = {
        { "lift, a short face keeps its place", OpenStyle::Lift, 300, { 130, 180, 540, 392 } },
        { "lift, a taller face rises until it fits", OpenStyle::Lift, 450, { 130, 122, 540, 450 } },
        { "lift, a face taller than the window stops at 66", OpenStyle::Lift, 900, { 130, 66, 540, 506 } },
        { "inline rises the same way", OpenStyle::Inline, 450, { 244, 120, 540, 450 } },
        { "inline stops at 60", OpenStyle::Inline, 900, { 244, 60, 540, 510 } },
        { "focus has its one place", OpenStyle::Focus, 900, { 130, 70, 540, 490 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF target = OpenCardOverlay::targetRect(c.style, low, window, c.face);
        EXPECT_EQ(target, c.target);
        // Every row must keep the bottom inside the window. When the face is taller than the
        // window, the height shrinks to fit under the floor top instead.
        EXPECT_LE(target.bottom(), window.height());
    }
}

TEST(OpenCardOverlay, BackdropAndTheOneElaborationOnOpening)
{
    // The boolean switches the backdrop for lift and focus; inline keeps the same faint value
    // either way.
    EXPECT_EQ(OpenCardOverlay::backdropOpacity(OpenStyle::Lift, true), 0.28);
    EXPECT_EQ(OpenCardOverlay::backdropOpacity(OpenStyle::Focus, true), 0.35);
    EXPECT_EQ(OpenCardOverlay::backdropOpacity(OpenStyle::Lift, false), 0);
    EXPECT_EQ(OpenCardOverlay::backdropOpacity(OpenStyle::Inline, true), 0.001); // clear, but takes clicks
    EXPECT_EQ(OpenCardOverlay::backdropOpacity(OpenStyle::Inline, false), 0.001);

    Card plain;
    // Copies the default card and applies one change, so each case below differs from the
    // elaborating default in a single field.
    const auto with = [&](auto change) {
        Card card = plain;
        change(card);
        return card;
    };
    // A default card elaborates when opened to its front, but not when opened to its back.
    EXPECT_TRUE(OpenCardOverlay::elaboratesOnOpen(plain, Side::Front));
    EXPECT_FALSE(OpenCardOverlay::elaboratesOnOpen(plain, Side::Back));
    // Any of these stops the elaboration: an elaboration already set, a root card, a build run, or
    // an agent ask.
    EXPECT_FALSE(OpenCardOverlay::elaboratesOnOpen(with([](Card& c) { c.elaboration = ""; }), Side::Front));
    EXPECT_FALSE(
        OpenCardOverlay::elaboratesOnOpen(with([](Card& c) { c.origin = CardOrigin::Root; }), Side::Front));
    EXPECT_FALSE(OpenCardOverlay::elaboratesOnOpen(with([](Card& c) { c.build = BuildRun(); }), Side::Front));
    EXPECT_FALSE(OpenCardOverlay::elaboratesOnOpen(with([](Card& c) { c.asks = AgentAsk(); }), Side::Front));
}

TEST(OpenCardOverlay, FlipKeepsTheEyeAtTheCardsOwnDistance)
{
    // Turned edge-on the card is a line through its centre; flat it is untouched.
    const QPointF centre(100, 50);
    // An angle of zero must give exactly the identity, not a near-identity matrix.
    EXPECT_TRUE(OpenCardOverlay::flipTransform(0, centre, 600).isIdentity());
    const QTransform edge = OpenCardOverlay::flipTransform(90, centre, 600);
    // At 90 degrees a point 50 right of the centre collapses onto the centre's x.
    EXPECT_NEAR(edge.map(QPointF(150, 50)).x(), 100, 1e-6);
    // The eye's distance changes the picture: Qt's fixed 1024 would not follow the card.
    const QTransform near = OpenCardOverlay::flipTransform(30, centre, 200);
    const QTransform far = OpenCardOverlay::flipTransform(30, centre, 1024);
    // The same 30 degrees viewed from distances 200 and 1024 must move a corner by more than a
    // point. Otherwise the distance argument would have no effect.
    EXPECT_GT(std::abs(near.map(QPointF(0, 0)).y() - far.map(QPointF(0, 0)).y()), 1);
    // At distance 1024 the result equals Qt's own Y-axis rotation applied about the centre, which
    // shows the rotation pivots there.
    EXPECT_EQ(far.map(QPointF(0, 0)), QTransform().rotate(30, Qt::YAxis).map(QPointF(-100, -50)) + centre);
}

TEST(OpenCardBack, ActionRows)
{
    using K = OpenCardBack::Action::Kind;
    // Root 0, card 1 below it, and card 2 below card 1. Card 1 is then collapsed, so its branch
    // action reads as an expand.
    TestDeck deck;
    deck.root(0, { 0, 0, 380, 200 }).add(1, { 0, 400, 300, 200 }, 0).add(2, { 0, 800, 300, 200 }, 1);
    deck.change(1, [](Card& c) { c.collapsed = true; });
    const auto kinds = [&](int n, bool editing) {
        QList<K> out;
        for (const auto& action :
            OpenCardBack::actions(*deck.project.cards.find(cardId(n)), deck.project, editing))
            out.append(action.kind);
        return out;
    };
    // The root gets no door-dealing, look-up or delete actions. It still gets Collapse because it
    // has a child.
    EXPECT_EQ(kinds(0, false), (QList<K> { K::Edit, K::Reply, K::AddDoor, K::Collapse, K::Copy }));
    EXPECT_EQ(kinds(1, false),
        (QList<K> { K::Edit, K::Reply, K::AddDoor, K::NewDoors, K::DeepDoors, K::LookUp, K::Collapse, K::Copy,
            K::Delete }));
    // Card 2 has no children, so Collapse is left out while the rest of card 1's row stays.
    EXPECT_EQ(kinds(2, false),
        (QList<K> {
            K::Edit, K::Reply, K::AddDoor, K::NewDoors, K::DeepDoors, K::LookUp, K::Copy, K::Delete }));
    // While editing, the first action turns into the emphasized finishing action.
    const auto list = OpenCardBack::actions(*deck.project.cards.find(cardId(1)), deck.project, true);
    EXPECT_EQ(list[0].title, "Done editing");
    EXPECT_TRUE(list[0].emphasized);
    // Index 6 is card 1's Collapse kind; its title follows the collapsed flag.
    EXPECT_EQ(list[6].title, "Expand branch");
    const auto plain = OpenCardBack::actions(*deck.project.cards.find(cardId(0)), deck.project, false);
    EXPECT_EQ(plain[0].title, "Edit text");
    EXPECT_FALSE(plain[0].emphasized);
    EXPECT_EQ(plain[3].title, "Collapse branch");
    // Outside editing no action is emphasized.
    for (const auto& action : plain)
        EXPECT_EQ(action.emphasized, false);
}

TEST(OpenCardBack, StancesAndTheirExplanation)
{
    Card card;
    // A default card offers four stance chips; a root card offers none.
    EXPECT_EQ(OpenCardBack::stances(card).size(), 4);
    card.origin = CardOrigin::Root;
    EXPECT_TRUE(OpenCardBack::stances(card).isEmpty());
    card.origin = CardOrigin::Ai;
    const struct {
        const char* name;
        bool kept, decided, groundRule, setAside;
        QString reason;
        QString line;
    } cases[] = {
        { "general", false, false, false, false, "",
            "These change what Quillhaven is told when it deals new cards." },
        { "kept", true, false, false, false, "",
            "Kept. New cards treat it as something that matters to you." },
        { "decision over kept", true, true, false, false, "",
            "A decision. New cards build on it rather than relitigating it." },
        { "ground rule over all", true, true, true, false, "",
            "A ground rule. Every new card is told never to violate it." },
        { "set aside", false, false, false, true, "",
            "Set aside. New cards are told not to steer back here." },
        { "set aside with a reason of spaces", false, false, false, true, "  ",
            "Set aside. New cards are told not to steer back here, and why." },
    };
    // Explanations take the strongest stance: ground rule over decision, and decision over kept.
    // The set-aside line adds ", and why" when a reason is given, even one made only of spaces.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card.kept = c.kept;
        card.decided = c.decided;
        // Ground rule and set aside are optionals; false is written as nullopt rather than false.
        card.groundRule = c.groundRule ? std::optional<bool>(true) : std::nullopt;
        card.setAside = c.setAside ? std::optional<bool>(true) : std::nullopt;
        EXPECT_EQ(OpenCardBack::stanceExplanation(card, c.reason), c.line);
        const auto chips = OpenCardBack::stances(card);
        // Chip 0 tracks kept and chip 3 tracks set aside.
        EXPECT_EQ(chips[0].on, c.kept);
        EXPECT_EQ(chips[3].on, c.setAside);
    }
    const auto chips = OpenCardBack::stances(card);
    EXPECT_EQ(chips[2].label, "Ground rule");
    EXPECT_EQ(chips[2].hint, "Never violate this");
}

TEST(OpenCardFront, ElaborationBlock)
{
    using E = OpenCardFront::Elaboration;
    Card dealtCard;
    Card mine;
    mine.origin = CardOrigin::User;
    Card root;
    root.origin = CardOrigin::Root;
    Card elaborated;
    elaborated.elaboration = QStringLiteral("More words.");
    Card lookedUp = elaborated;
    // An elaborationSources list that is set, even empty, counts as already looked up.
    lookedUp.elaborationSources = QList<WebSource>();
    Card fromSource;
    fromSource.sourceDoc = SourceDoc {};
    const QString thinking = QStringLiteral("Thinking\u2026");
    // text, think harder, its look-up, busy line, say-more title, its look-up
    const auto e
        = [](bool text, bool harder, bool harderLookUp, QString busy, QString more, bool moreLookUp) {
              return E { text, harder, harderLookUp, std::move(busy), std::move(more), moreLookUp };
          };
    const struct {
        const char* name;
        // Cases hold cards by reference, so the cards declared above must outlive the array.
        const Card& card;
        bool busy;
        bool web;
        bool openRouter;
        E expected;
    } cases[] = {
        { "starting card, nothing yet", root, false, false, true, e(false, false, false, {}, {}, false) },
        { "dealt card asks for more", dealtCard, false, false, false,
            e(false, false, false, {}, "Say more", false) },
        { "with OpenRouter, a look-up beside it", dealtCard, false, false, true,
            e(false, false, false, {}, "Say more", true) },
        { "a card of the person's own is answered", mine, false, false, false,
            e(false, false, false, {}, "Answer this", false) },
        { "busy", dealtCard, true, false, true, e(false, false, false, thinking, {}, false) },
        { "busy on the starting card", root, true, false, false,
            e(false, false, false, thinking, {}, false) },
        { "reading the web", dealtCard, true, true, true,
            e(false, false, false, "Reading the web\u2026", {}, false) },
        { "dealt from a source", fromSource, true, false, false,
            e(false, false, false, "Thinking with this source\u2026", {}, false) },
        { "elaborated", elaborated, false, false, false, e(true, true, false, {}, {}, false) },
        { "elaborated, OpenRouter", elaborated, false, false, true, e(true, true, true, {}, {}, false) },
        { "looked up already", lookedUp, false, false, true, e(true, true, false, {}, {}, false) },
        { "elaborated and busy", elaborated, true, false, true, e(true, false, false, thinking, {}, false) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows show this order: busy hides both offers and shows only a busy line, with web
        // and source wording taking precedence over plain thinking. An elaborated card shows its
        // text plus Think harder. Its look-up appears with OpenRouter unless the card was already
        // looked up. Unelaborated non-root cards get "Say more", or "Answer this" for the person's
        // own card.
        const E got = OpenCardFront::elaborationOf(c.card, c.busy, c.web, c.openRouter);
        EXPECT_EQ(got.text, c.expected.text);
        EXPECT_EQ(got.thinkHarder, c.expected.thinkHarder);
        EXPECT_EQ(got.thinkHarderLookUp, c.expected.thinkHarderLookUp);
        EXPECT_EQ(got.busyLine, c.expected.busyLine);
        EXPECT_EQ(got.sayMore, c.expected.sayMore);
        EXPECT_EQ(got.sayMoreLookUp, c.expected.sayMoreLookUp);
    }
}

TEST(OpenDoorRow, HoverActionsAndTheOwnDoor)
{
    Door idle;
    Door walked;
    walked.targetID = cardId(3);
    // Hover actions need a hovered door, no target card yet, and Alt not held.
    EXPECT_TRUE(OpenDoorRow::showsHoverActions(true, idle, false));
    EXPECT_FALSE(OpenDoorRow::showsHoverActions(false, idle, false));
    EXPECT_FALSE(OpenDoorRow::showsHoverActions(true, walked, false));
    EXPECT_FALSE(OpenDoorRow::showsHoverActions(true, idle, true)); // Alt held
    // Alt's mark stands in for the glyph on a hovered door not yet walked.
    EXPECT_TRUE(OpenDoorRow::showsThinkHarderMark(true, DoorState::Idle, true));
    EXPECT_TRUE(OpenDoorRow::showsThinkHarderMark(true, DoorState::Pending, true));
    EXPECT_FALSE(OpenDoorRow::showsThinkHarderMark(true, DoorState::Explored, true));
    EXPECT_FALSE(OpenDoorRow::showsThinkHarderMark(false, DoorState::Idle, true));
    EXPECT_FALSE(OpenDoorRow::showsThinkHarderMark(true, DoorState::Idle, false));
    // The own door is offered for 1 and 5 but not for 0 or 6.
    EXPECT_FALSE(OpenCardFront::offersOwnDoor(0));
    EXPECT_TRUE(OpenCardFront::offersOwnDoor(1));
    EXPECT_TRUE(OpenCardFront::offersOwnDoor(5));
    EXPECT_FALSE(OpenCardFront::offersOwnDoor(6));
}

} // namespace
} // namespace qh

/*
 * Tests CanvasEdges, which collects the lines drawn between cards. These are tree edges from a
 * parent's door to each child, edges for slots while a hand is dealt, lines or rings while cards
 * gather, and user, bridge and synthesis links. The fixture opens a measured deck with root 0 and
 * cards 1–4 beneath it, plus one link of each kind. all() asks for every edge at a given detail
 * and visible rectangle, passing the collapse-hidden set and the replay's visible set. A tree edge
 * carries its child card's id, which find() looks up.
 */
#include "Canvas/CanvasEdges.h"
#include "app/Session/SessionStage.h"

#include "CanvasTestSupport.h"

namespace qh::canvastest {

namespace {

// A visible rectangle wide enough that culling leaves nothing out.
const QRectF everywhere(-1e5, -1e5, 2e5, 2e5);

class CanvasEdgesTest : public CanvasTest {
protected:
    void SetUp() override
    {
        TestDeck deck;
        // Card 1 is tall (600) for the capping test, card 3 is written by the person, and card 4
        // sits far away for the culling test.
        deck.root(0, { 0, 0, 380, 200 })
            .add(1, { 0, 400, 300, 600 }, 0)
            .add(2, { 600, 400, 300, 200 }, 0)
            .add(3, { 0, 1200, 300, 200 }, 1, CardOrigin::User)
            .add(4, { 3000, 3000, 300, 200 }, 2)
            .doors(0, 2, { 1, 2 });
        // Card 1 leaves the root by door 0; card 2 leaves by door 1 on branch 1.
        deck.change(1, [](Card& card) { card.viaDoorID = doorId(0, 0); });
        deck.change(2, [](Card& card) {
            card.branch = 1;
            card.viaDoorID = doorId(0, 1);
        });
        for (int n = 0; n <= 4; ++n)
            deck.change(n, [](Card& card) { card.userPositioned = true; });
        // These ids match userLink, bridgeLink and synthesisLink below.
        Link user { QUuid(0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), cardId(1), cardId(2), LinkKind::User };
        Link bridge { QUuid(0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2), cardId(3), cardId(2), LinkKind::Bridge };
        Link synthesis { QUuid(0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3), cardId(1), cardId(3),
            LinkKind::Synthesis };
        deck.project.links = { user, bridge, synthesis };
        open(session_test::measured(deck.project));
    }

    QList<EdgeData> all(LOD detail = LOD::Full, QRectF visible = everywhere)
    {
        return CanvasEdges(*session, DeckTheme::paperLight(), detail)
            .all(visible, session->project().hiddenByCollapse(), session->replay().visible());
    }
    static std::optional<EdgeData> find(const QList<EdgeData>& edges, const QUuid& id)
    {
        for (const EdgeData& edge : edges)
            if (edge.id == id)
                return edge;
        return std::nullopt;
    }
    const QUuid userLink { 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    const QUuid bridgeLink { 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 };
    const QUuid synthesisLink { 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3 };
};

TEST_F(CanvasEdgesTest, TreeEdgesLeaveAtTheirDoorAndTakeTheirColour)
{
    QList<EdgeData> edges = all();
    const auto two = find(edges, cardId(2));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->kind, EdgeData::Kind::Path);
    EXPECT_EQ(two->color, DeckTheme::paperLight().branch(1));
    // While measuring can't tell where the door's row is: the middle of the side it
    // leaves; once the card changed and its face measures the row there, the row.
    EXPECT_EQ(two->p0, QPointF(380, 100));
    host.measurer->anchors.insert(cardId(0), { 120, 150.2 });
    // Editing the root's body makes the card change, so the anchor inserted above is used; the
    // measured 150.2 shows up as 150.
    SessionStage::rewriteDeck(*session,
        [](Project& p) { p.cards.update(cardId(0), [](Card& c) { c.body += QStringLiteral("!"); }); });
    edges = all();
    EXPECT_EQ(find(edges, cardId(2))->p0, QPointF(380, 150));
    // A card the person wrote: ink at 0.75.
    const auto three = find(edges, cardId(3));
    ASSERT_TRUE(three);
    // Card 3 is a user card, so its edge is the theme's ink at 0.75 of its alpha.
    EXPECT_NEAR(three->color.alphaF(), DeckTheme::paperLight().ink.alphaF() * 0.75, 0.01);
    EXPECT_FALSE(find(edges, cardId(0))); // the root has no parent
    EXPECT_EQ(three->seed, EdgeData::seedOf(cardId(3)));
}

TEST_F(CanvasEdgesTest, CollapseReplayAndCullingLeaveEdgesOut)
{
    // A view near card 4 keeps its edge, and one far away leaves it out.
    EXPECT_TRUE(find(all(LOD::Full, QRectF(2900, 2900, 100, 100)), cardId(4)));
    EXPECT_FALSE(find(all(LOD::Full, QRectF(-5000, -5000, 100, 100)), cardId(4)));
    // With the replay showing only cards 0 and 1, card 2's edge goes.
    SessionStage::replay(*session).setVisible(QSet<QUuid> { cardId(0), cardId(1) });
    QList<EdgeData> edges = all();
    EXPECT_TRUE(find(edges, cardId(1)));
    EXPECT_FALSE(find(edges, cardId(2)));
    SessionStage::replay(*session).setVisible(std::nullopt);
    // Collapsing card 1 hides its child card 3's edge, while card 1's own edge stays.
    SessionStage::rewriteDeck(
        *session, [](Project& p) { p.cards.update(cardId(1), [](Card& c) { c.collapsed = true; }); });
    edges = all();
    EXPECT_TRUE(find(edges, cardId(1)));
    EXPECT_FALSE(find(edges, cardId(3)));
}

TEST_F(CanvasEdgesTest, FreshnessFollowsStreaming)
{
    EXPECT_FALSE(find(all(), cardId(2))->fresh);
    SessionStage::dealing(*session).setFresh({ { cardId(2), CardEntrance { {}, 0, false, false, {}, 0 } } });
    EXPECT_TRUE(find(all(), cardId(2))->fresh);
    // Only the fourth flag differs from the entrance above, and with it set the edge is no longer
    // fresh.
    SessionStage::dealing(*session).setFresh({ { cardId(2), CardEntrance { {}, 0, false, true, {}, 0 } } });
    EXPECT_FALSE(find(all(), cardId(2))->fresh);
}

// Every slot of an opening hand shows with its edge from the start, so three cards are
// seen coming however slowly the first one is written.
TEST_F(CanvasEdgesTest, EverySlotOfAHandShowsItsEdgeFromTheStart)
{
    // The id depends only on n, so calling slot(n, …) again gives the id to look up.
    auto slot = [](int n, PendingSlot::Kind kind, bool titled) {
        PendingSlot s;
        s.id = QUuid(0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, uchar(n));
        s.kind = kind;
        s.parentID = cardId(0);
        s.branch = -1;
        s.rect = QRectF(n * 400, 2000, 300, 236);
        if (titled)
            s.preview = PartialCard { std::nullopt, QStringLiteral("Streaming"), {}, {}, {} };
        return s;
    };
    SessionStage::dealing(*session).setPending({ slot(0, PendingSlot::Deal { 0 }, false),
        slot(1, PendingSlot::Deal { 1 }, false), slot(2, PendingSlot::Deal { 2 }, true),
        slot(3, PendingSlot::Door { cardId(0), doorId(0, 1) }, false) });
    // A one-pixel view still yields every slot's edge.
    const QList<EdgeData> edges = all(LOD::Full, QRectF(0, 0, 1, 1)); // slot edges are not culled
    ASSERT_TRUE(find(edges, slot(0, {}, false).id));
    EXPECT_EQ(find(edges, slot(0, {}, false).id)->kind, EdgeData::Kind::Pending);
    ASSERT_TRUE(find(edges, slot(1, {}, false).id));
    EXPECT_EQ(find(edges, slot(1, {}, false).id)->kind, EdgeData::Kind::Pending);
    // Slot 2 has a titled preview, so its edge is already a Path, not Pending.
    EXPECT_EQ(find(edges, slot(2, {}, false).id)->kind, EdgeData::Kind::Path);
    // The door slot's edge is fresh, with an alpha of 0.55.
    EXPECT_TRUE(find(edges, slot(3, {}, false).id)->fresh);
    EXPECT_NEAR(find(edges, slot(3, {}, false).id)->color.alphaF(), 0.55, 0.01);
}

TEST_F(CanvasEdgesTest, GatheringMakesALineOrARing)
{
    // Counts gathering edges, leaving out the fixture's stored synthesis link.
    auto ringCount = [&] {
        int count = 0;
        for (const EdgeData& edge : all(LOD::Full, QRectF(0, 0, 1, 1)))
            count += edge.kind == EdgeData::Kind::Synthesis && edge.id != synthesisLink;
        return count;
    };
    SessionStage::dealing(*session).setGathering({ cardId(1) });
    // One gathered card makes no edge, two make one line, and three make a ring of three.
    EXPECT_EQ(ringCount(), 0);
    SessionStage::dealing(*session).setGathering({ cardId(1), cardId(2) });
    EXPECT_EQ(ringCount(), 1);
    SessionStage::dealing(*session).setGathering({ cardId(1), cardId(2), cardId(3) });
    EXPECT_EQ(ringCount(), 3);
    const QUuid ring = CanvasEdges::ringId(cardId(1));
    EXPECT_NE(ring, cardId(1));
    // The ring's id differs from the card's, with the first and last bytes each XORed with 0x5A.
    EXPECT_EQ(ring.toRfc4122()[0], char(cardId(1).toRfc4122()[0] ^ 0x5A));
    EXPECT_EQ(ring.toRfc4122()[15], char(cardId(1).toRfc4122()[15] ^ 0x5A));
}

TEST_F(CanvasEdgesTest, LinksDimAndShowByFocusFamilyAndFreshness)
{
    QList<EdgeData> edges = all();
    EXPECT_EQ(find(edges, userLink)->kind, EdgeData::Kind::User);
    EXPECT_FALSE(find(edges, userLink)->dimmed);
    // An older bridge, nothing focused: dimmed; a fresh one: whole and drawing on.
    EXPECT_TRUE(find(edges, bridgeLink)->dimmed);
    EXPECT_FALSE(find(edges, synthesisLink)); // only while its card is focused
    SessionStage::dealing(*session).setFreshLinks({ bridgeLink });
    edges = all();
    EXPECT_FALSE(find(edges, bridgeLink)->dimmed);
    EXPECT_TRUE(find(edges, bridgeLink)->fresh);
    SessionStage::dealing(*session).setFreshLinks({});
    SessionStage::view(*session).setFocusID(cardId(3));
    edges = all();
    // Focusing card 3 undims the bridge from 3 to 2 and brings in the synthesis link from 1 to 3.
    EXPECT_FALSE(find(edges, bridgeLink)->dimmed); // an end is focused
    ASSERT_TRUE(find(edges, synthesisLink));
}

TEST_F(CanvasEdgesTest, FramesAreCappedAndFollowDrags)
{
    // Below full detail the tall card 1 meets its connectors at most 320 high.
    const CanvasEdges title(*session, DeckTheme::paperLight(), LOD::Title);
    // Below Full, the frame uses the same 320 cap as CanvasBands::capped.
    EXPECT_EQ(title.frame(*session->project().cards.find(cardId(1))).height(), 320);
    const CanvasEdges full(*session, DeckTheme::paperLight(), LOD::Full);
    EXPECT_EQ(full.frame(*session->project().cards.find(cardId(1))).height(), 600);
    // A live drag moves the frame.
    SessionStage::view(*session).setDragOffsets({ { cardId(1), QSizeF(50, -20) } });
    // Card 1 at (0, 400) moved by (50, -20) gives (50, 380).
    EXPECT_EQ(full.frame(*session->project().cards.find(cardId(1))).topLeft(), QPointF(50, 380));
}

} // namespace

} // namespace qh::canvastest

/*
 * Tests the marks a person puts on cards through session->edits(): keeping, setting aside with an
 * optional reason, ground rules, folding and unfolding branches, and unfolding a card's ancestors.
 * Each test starts from the CardOpsTest hand deck and checks the card fields, the undo step names
 * and count, and the revision counter. It also checks the kept pulse, notice, selection and camera
 * that a mark changes. A typed set-aside reason and expanding ancestors are expected to change the
 * deck without adding an undo step.
 */
#include "CardOpsTest.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "app/Session/SessionStage.h"

#include <QSignalSpy>

namespace qh::session_test {
namespace {

using MarksTest = CardOpsTest;

TEST_F(MarksTest, KeepingAMixedSetKeepsAllThenUnkeepsAllAndUndoRestores)
{
    // Card 1 is kept and the pulse cleared first, so the next call sees a mixed set and no pulse.
    session->edits().toggleKeep({ cardId(1) });
    SessionStage::dealing(*session).setKeptPulse(std::nullopt);
    // While any card in the set is unkept the toggle keeps them all; the random id is not in the
    // deck and is skipped.
    session->edits().toggleKeep({ cardId(1), cardId(2), QUuid::createUuid() });
    EXPECT_EQ(lastStep(), "Keep");
    EXPECT_TRUE(card(1).kept && card(2).kept);
    EXPECT_EQ(card(2).keptAt, clock.now());
    EXPECT_EQ(session->dealing().keptPulse(), std::nullopt) << "keeping two cards pulses none";

    // Now every card in the set is kept, so the toggle unkeeps them all and clears keptAt.
    session->edits().toggleKeep({ cardId(1), cardId(2) });
    EXPECT_EQ(lastStep(), "Remove from Deck");
    EXPECT_FALSE(card(1).kept || card(2).kept);
    EXPECT_FALSE(card(1).keptAt);

    // Each toggle is its own step: the first undo restores both kept, the second leaves only card
    // 1, and redo keeps card 2 again.
    session->undoStack().undo();
    EXPECT_TRUE(card(1).kept && card(2).kept);
    session->undoStack().undo();
    EXPECT_TRUE(card(1).kept);
    EXPECT_FALSE(card(2).kept);
    session->undoStack().redo();
    EXPECT_TRUE(card(2).kept);
}

TEST_F(MarksTest, KeepingOneCardPulsesItAndUnkeepingLeavesThePulse)
{
    // Keeping a single card points the pulse at it.
    session->edits().toggleKeep({ cardId(3) });
    EXPECT_EQ(session->dealing().keptPulse(), cardId(3));
    SessionStage::dealing(*session).setKeptPulse(cardId(4));
    // Unkeeping leaves whatever pulse is set, here card 4.
    session->edits().toggleKeep({ cardId(3) });
    EXPECT_EQ(session->dealing().keptPulse(), cardId(4));
}

TEST_F(MarksTest, KeepingOrRulingASetAsideCardBringsItBackInTheSameStep)
{
    session->edits().setAside(cardId(1), QStringLiteral("not now"));
    session->edits().setAside(cardId(2), std::nullopt);
    const int before = steps();
    // Keeping card 1 or ruling card 2 also brings it back from aside within the same step: two
    // calls, two steps.
    session->edits().toggleKeep({ cardId(1) });
    session->edits().toggleGroundRule(cardId(2));
    EXPECT_EQ(steps(), before + 2);
    EXPECT_FALSE(card(1).setAside || card(1).setAsideReason);
    EXPECT_FALSE(card(2).setAside);
    EXPECT_EQ(card(2).groundRule, true);
    // Two undos take back both steps and restore card 1's flag and reason.
    session->undoStack().undo();
    session->undoStack().undo();
    EXPECT_EQ(card(1).setAside, true);
    EXPECT_EQ(card(1).setAsideReason, "not now");
}

TEST_F(MarksTest, SettingAsideClearsEveryBindingMarkOfThatCardOnly)
{
    session->edits().toggleKeep({ cardId(1), cardId(2) });
    session->edits().toggleGroundRule(cardId(1));
    SessionStage::rewriteDeck(
        *session, [](Project& deck) { deck.cards.update(cardId(1), [](Card& c) { c.decided = true; }); });
    // A reason of only whitespace is stored as no reason.
    session->edits().setAside(cardId(1), QStringLiteral(" \n "));
    EXPECT_EQ(lastStep(), "Set Aside");
    const Card& aside = card(1);
    EXPECT_EQ(aside.setAside, true);
    EXPECT_EQ(aside.setAsideReason, std::nullopt) << "a blank reason is none";
    // Setting aside clears kept, keptAt, decided and groundRule on card 1 itself.
    EXPECT_FALSE(aside.kept || aside.keptAt || aside.decided || aside.groundRule);
    EXPECT_TRUE(card(2).kept) << "the branch below keeps its marks";

    // Toggling a set-aside card brings it back and resets the flag to nullopt rather than false.
    session->edits().toggleSetAside(cardId(1));
    EXPECT_EQ(lastStep(), "Bring Back");
    EXPECT_EQ(card(1).setAside, std::nullopt);
    session->edits().toggleSetAside(cardId(0));
    EXPECT_EQ(lastStep(), "Bring Back") << "the starting card is never set aside";
}

TEST_F(MarksTest, ATypedReasonIsStoredAsTypedWithoutAnUndoStepAndSurvivesUndo)
{
    // A card that is not set aside ignores a reason.
    session->edits().updateSetAsideReason(cardId(1), QStringLiteral("ignored"));
    EXPECT_EQ(card(1).setAsideReason, std::nullopt) << "only a set-aside card has a reason";

    // setAside trims the reason it is given.
    session->edits().setAside(cardId(1), QStringLiteral("  first  "));
    EXPECT_EQ(card(1).setAsideReason, "first");
    // The keep makes a step older than the typed reason, for the undo below to take back.
    session->edits().toggleKeep({ cardId(4) });
    const int before = steps();
    const qint64 counted = revision();
    // A reason typed later is stored untrimmed and bumps the revision by one without a step.
    session->edits().updateSetAsideReason(cardId(1), QStringLiteral("  later  "));
    EXPECT_EQ(card(1).setAsideReason, "  later  ");
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(revision(), counted + 1);
    session->edits().updateSetAsideReason(cardId(1), QStringLiteral("  later  "));
    EXPECT_EQ(revision(), counted + 1) << "an unchanged reason is no change";

    session->undoStack().undo(); // the keep, made before the reason was typed
    EXPECT_EQ(card(1).setAsideReason, "  later  ");
    // An empty reason clears the field to nullopt.
    session->edits().updateSetAsideReason(cardId(1), QString());
    EXPECT_EQ(card(1).setAsideReason, std::nullopt);
}

TEST_F(MarksTest, AGroundRuleIsMadeWithANoticeAndRemovedToNothing)
{
    // Making a ground rule shows a notice; the notice is cleared before removal so the test can
    // see removal shows none.
    session->edits().toggleGroundRule(cardId(4));
    EXPECT_EQ(lastStep(), "Make Ground Rule");
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text, "Quillhaven will never steer against this card.");
    session->setNotice(std::nullopt);
    session->edits().toggleGroundRule(cardId(4));
    EXPECT_EQ(lastStep(), "Remove Ground Rule");
    // Removal resets the field to nullopt rather than false.
    EXPECT_EQ(card(4).groundRule, std::nullopt);
    EXPECT_FALSE(session->notice());
}

TEST_F(MarksTest, FoldingCountsTheHiddenCardsAndDeselectsThem)
{
    struct Case {
        int card;
        QString title;
        QString notice;
    };
    // Folding card 2 hides only card 3; folding card 1 hides 2, 3 and 4. The notice quotes the
    // title cut to its first five words.
    const Case cases[] = {
        { 2, "Card 2", QStringLiteral("Folded 1 card into \u201CCard 2\u201D") },
        { 1, "One two three four five six seven",
            QStringLiteral("Folded 3 cards into \u201COne two three four five\u201D") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // The title is set directly on the deck so the notice text is known.
        SessionStage::rewriteDeck(*session,
            [&](Project& deck) { deck.cards.update(cardId(c.card), [&](Card& x) { x.title = c.title; }); });
        // The selection is reset each pass; card 3 lies under both folded cards and must be
        // deselected.
        SessionStage::view(*session).setSelection({ cardId(0), cardId(3), cardId(4) });
        session->edits().toggleCollapse(cardId(c.card));
        EXPECT_EQ(lastStep(), "Collapse Branch");
        EXPECT_EQ(card(c.card).collapsed, true);
        ASSERT_TRUE(session->notice());
        EXPECT_EQ(session->notice()->text, c.notice);
        EXPECT_FALSE(session->view().selection().contains(cardId(3)));
        // Undo resets collapsed to nullopt.
        session->undoStack().undo();
        EXPECT_EQ(card(c.card).collapsed, std::nullopt);
    }
    // The second pass's fold of card 1 dropped 3 and 4, leaving 0, and undoing both folds did not
    // restore them.
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(0) }) << "undo does not reselect";
}

TEST_F(MarksTest, UnfoldingShowsTheWholeBranchAndFoldingALeafDoesNothing)
{
    session->edits().toggleCollapse(cardId(1));
    SessionStage::view(*session).setSelection({});
    // The camera is moved far from the deck so unfolding has to bring the branch back into view.
    SessionStage::view(*session).setCamera(Camera { 5000, 5000, 1 });
    session->edits().toggleCollapse(cardId(1));
    EXPECT_EQ(lastStep(), "Expand Branch");
    EXPECT_EQ(card(1).collapsed, std::nullopt);
    EXPECT_TRUE(session->view().selection().isEmpty());
    // The visible rect must reach both card 1 and its deepest card, card 3.
    const QRectF shown = session->navigator().visibleWorldRect();
    EXPECT_TRUE(shown.intersects(card(3).frame()) && shown.intersects(card(1).frame()));

    const int before = steps();
    const qint64 counted = revision();
    session->setNotice(std::nullopt);
    // Card 3 is a leaf, so folding it makes no step, no revision change and no notice.
    session->edits().toggleCollapse(cardId(3));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(revision(), counted);
    EXPECT_FALSE(session->notice());
}

TEST_F(MarksTest, ExpandingAncestorsUnfoldsOnlyTheFoldedCardsAboveWithoutAnUndoStep)
{
    const qint64 counted = revision();
    // None of card 3's ancestors 2, 1 and 0 is folded, so nothing changes.
    session->edits().expandAncestors(cardId(3));
    EXPECT_EQ(revision(), counted) << "nothing folded above: no change";

    session->edits().toggleCollapse(cardId(1));
    session->edits().toggleCollapse(cardId(2));
    const int before = steps();
    // Unfolding above card 2 opens card 1 but leaves card 2 folded, and adds no undo step.
    session->edits().expandAncestors(cardId(2));
    EXPECT_EQ(card(1).collapsed, std::nullopt);
    EXPECT_EQ(card(2).collapsed, true) << "never the card itself";
    EXPECT_EQ(steps(), before);
}

} // namespace
} // namespace qh::session_test

/*
 * Checks that presses on a card's controls, each built as a CardCommand, drive a session that was
 * opened empty and then dealt a hand. Choosing a door queues one deep pending door slot, and
 * removing a door takes it off the card. Showing whole expands the card, and dealing another
 * direction queues work. Export is the one press that the session does not apply.
 */
#include "Faces/CardCommand.h"

#include "app/Session/DealingTestSupport.h"

#include <algorithm>

namespace qh::sessiontest {
namespace {

using CardCommandTest = DealingTest;

// Builds a command for a single card. The door defaults to a null id and deep to false, so presses
// that need no door leave both unset.
CardCommand press(CommandID id, const QUuid& card, const QUuid& door = {}, bool deep = false)
{
    CardCommand command;
    command.command = id;
    command.input.cards = { card };
    command.input.door = door;
    command.input.deep = deep;
    return command;
}

// Presses on a card's controls reach the session's dealing operations.
TEST_F(CardCommandTest, PressesWalkRemoveExpandAndDealThroughTheSession)
{
    openEmpty();
    dealHand();
    const Card first = hand().first();
    const Door walked = first.doors.first();
    const Door removed = first.doors.last();

    // The deep door press must queue exactly one pending slot, keyed by this card's id and the
    // walked door's id.
    EXPECT_TRUE(press(CommandID::ChooseDoor, first.id, walked.id, true).apply(*session));
    ASSERT_EQ(session->dealing().pending().size(), 1);
    EXPECT_EQ(session->dealing().pending().first().kind,
        PendingSlot::Kind(PendingSlot::Door { first.id, walked.id }));
    EXPECT_TRUE(session->dealing().pending().first().deep) << "Alt at the press asks the deeper model";
    answer();

    EXPECT_TRUE(press(CommandID::RemoveDoor, first.id, removed.id).apply(*session));
    const QList<Door> left = session->project().cards.find(first.id)->doors;
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](const Door& d) { return d.id == removed.id; }));

    EXPECT_TRUE(press(CommandID::ShowWhole, first.id).apply(*session));
    EXPECT_TRUE(session->project().cards.find(first.id)->expanded.value_or(false));

    // Dealing another direction is pressed on the root card's id, not on the first dealt card.
    EXPECT_TRUE(press(CommandID::DealAnotherDirection, session->project().root()->id).apply(*session));
    EXPECT_FALSE(session->dealing().pending().isEmpty());

    // apply reports false for Export, so the caller has to handle that press elsewhere.
    EXPECT_FALSE(press(CommandID::Export, first.id).apply(*session)) << "what the program runs is handed on";
}

} // namespace
} // namespace qh::sessiontest

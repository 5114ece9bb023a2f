/*
 * Checks that a preview door id is derived from a slot id by a fixed rewrite of its first and last
 * bytes, is the same for the same position, and differs from the slot id.
 */
#include "Session/PendingSlot.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(PendingSlot, PreviewDoorIdsFlipTheFirstByteAndTheLastByByPosition)
{
    const QUuid slot("{00112233-4455-6677-8899-aabbccddeeff}");
    EXPECT_EQ(PendingSlot::previewDoorID(slot, 0), QUuid("{d0112233-4455-6677-8899-aabbccddeefe}"));
    // Position 0 gives a last byte of fe, position 2 gives fc, and position 255 leaves ff.
    EXPECT_EQ(PendingSlot::previewDoorID(slot, 2), QUuid("{d0112233-4455-6677-8899-aabbccddeefc}"));
    // Only the low eight bits of the position count.
    EXPECT_EQ(PendingSlot::previewDoorID(slot, 255), QUuid("{d0112233-4455-6677-8899-aabbccddeeff}"));
    EXPECT_NE(PendingSlot::previewDoorID(slot, 0), slot);
    EXPECT_EQ(PendingSlot::previewDoorID(slot, 1), PendingSlot::previewDoorID(slot, 1));
}

} // namespace
} // namespace qh

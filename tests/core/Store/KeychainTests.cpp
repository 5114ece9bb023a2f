/*
 * Checks the Keychain rules through KeychainInMemory, whose raw items and forced status can be set
 * directly. Values are stored and replaced unchanged, with their labels. An absent or empty value
 * deletes. Bytes that aren't text read as no key. Each forced failure status maps to an error kind
 * while the old item survives. The local and regular scopes map to different service names.
 */
#include "support/KeychainInMemory.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using Status = Keychain::ItemStatus;

const QString keyLabel = QStringLiteral("Quillhaven API key");

TEST(Keychain, StoresReadsAndReplacesAKeyUnchanged)
{
    KeychainInMemory keys;
    EXPECT_EQ(keys.get("openrouter"), std::nullopt);

    // Leading and trailing spaces and non-ASCII letters show that set neither trims nor re-encodes
    // the value.
    ASSERT_TRUE(keys.set(QStringLiteral(" sk-or-v1 ünï "), "openrouter", keyLabel));
    EXPECT_EQ(keys.get("openrouter"), QStringLiteral(" sk-or-v1 ünï "));
    EXPECT_EQ(keys.item("openrouter")->label, keyLabel);

    // Replacing an item also replaces its label.
    ASSERT_TRUE(keys.set(QStringLiteral("second"), "openrouter", QStringLiteral("renamed")));
    EXPECT_EQ(keys.get("openrouter"), QStringLiteral("second"));
    EXPECT_EQ(keys.item("openrouter")->label, QStringLiteral("renamed"));
    EXPECT_EQ(keys.get("custom-endpoint"), std::nullopt);
}

TEST(Keychain, AnAbsentOrEmptyValueDeletesAndSucceedsWithoutAnItem)
{
    // The absent optional and a present but empty QString must both take the delete path; each
    // runs on a fresh keychain.
    for (const std::optional<QString>& value :
        { std::optional<QString>(), std::optional<QString>(QString()) }) {
        KeychainInMemory keys;
        // Deleting when nothing is stored still succeeds.
        EXPECT_TRUE(keys.set(value, "openrouter", keyLabel)) << "nothing stored yet";
        ASSERT_TRUE(keys.set(QStringLiteral("key"), "openrouter", keyLabel));
        EXPECT_TRUE(keys.set(value, "openrouter", keyLabel));
        EXPECT_EQ(keys.get("openrouter"), std::nullopt);
        // A count of zero shows the item was removed, not kept with an empty value.
        EXPECT_EQ(keys.count(), 0);
    }
}

TEST(Keychain, BytesThatAreNotTextReadAsNoKey)
{
    KeychainInMemory keys;
    // putRaw bypasses set, so the item holds bytes set would never write; get must give nullopt
    // instead of a garbled string.
    keys.putRaw("openrouter", QByteArray("\xff\xfe key", 6));
    EXPECT_EQ(keys.get("openrouter"), std::nullopt);
}

TEST(Keychain, AFailedStoreIsReportedAndLeavesTheOldKey)
{
    const struct {
        Status status;
        KeychainError::Kind kind;
    } cases[] = {
        { Status::Unavailable, KeychainError::Kind::Unavailable },
        { Status::Refused, KeychainError::Kind::Refused },
        { Status::Failed, KeychainError::Kind::Failed },
        // A store that lost the item between our calls still did not save the key.
        { Status::NotFound, KeychainError::Kind::Failed },
    };
    for (const auto& c : cases) {
        KeychainInMemory keys;
        ASSERT_TRUE(keys.set(QStringLiteral("old"), "openrouter", keyLabel));
        // From here on, every call on the double reports this status until failWith(nullopt)
        // clears it.
        keys.failWith(c.status);

        const auto stored = keys.set(QStringLiteral("new"), "openrouter", keyLabel);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error().kind, c.kind);
        EXPECT_TRUE(stored.error().description().startsWith("Keys can't be stored"));
        // While the store fails, get also reports no key rather than the old value.
        EXPECT_EQ(keys.get("openrouter"), std::nullopt) << "a failing store reads as no key";

        keys.failWith(std::nullopt);
        // With the failure cleared the old value reads back, so the failed set replaced nothing.
        EXPECT_EQ(keys.get("openrouter"), QStringLiteral("old"));
    }
}

TEST(Keychain, AFailedDeleteIsReportedButAMissingItemIsNot)
{
    KeychainInMemory keys;
    ASSERT_TRUE(keys.set(QStringLiteral("key"), "openrouter", keyLabel));
    keys.failWith(Status::Refused);
    // A refused delete is an error of kind Refused, unlike deleting a missing item, which
    // succeeds.
    const auto removed = keys.set(std::nullopt, "openrouter", keyLabel);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind, KeychainError::Kind::Refused);
    keys.failWith(std::nullopt);
    EXPECT_EQ(keys.get("openrouter"), QStringLiteral("key"));
}

TEST(Keychain, LocalAndRegularBuildsUseDifferentServices)
{
    // The two scopes must name different services so their builds never share keys; service()
    // follows the running build's scope.
    EXPECT_NE(Keychain::serviceFor(AppDataScope::Local), Keychain::serviceFor(AppDataScope::Regular));
    EXPECT_EQ(Keychain::service(), Keychain::serviceFor(currentAppDataScope()));
}

} // namespace
} // namespace qh

/*
 * Exercises KeychainSecretService against a live Secret Service: it stores, replaces and deletes a
 * key, keeps two service names apart, and serves six threads sharing one instance. The fixture
 * skips each test unless the environment flag marks the session as prepared. The last test runs
 * only when that flag is absent. It points the D-Bus session address at a socket path nothing
 * listens on, then checks three things: set is refused with an error, get yields nothing, and no
 * file appears in the temporary config folder.
 */
#include "Store/KeychainSecretService.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QUuid>

#include <thread>
#include <vector>

namespace qh {
namespace {

// Passed with every set; these tests only check that stores succeed with it, not how the label
// shows in the store.
const QString storedKeyLabel = QStringLiteral("Quillhaven API key");

// These talk to a real Secret Service. scripts/test runs them inside a D-Bus session of
// their own with a fresh, unlocked gnome-keyring and sets this variable; elsewhere they
// skip, so that a test run never touches the keyring of the person's desktop.
bool secretServiceReady()
{
    // Only the exact text "1" counts; an unset or different value makes the fixture skip.
    return qEnvironmentVariable("QUILLHAVEN_SECRET_SERVICE_TESTS") == QLatin1String("1");
}

QString scratchService()
{
    // A fresh UUID per call gives each keychain a service name no other test or run shares, so
    // items left by earlier runs are never seen.
    return QStringLiteral("app.quillhaven.Quillhaven.tests-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class KeychainSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!secretServiceReady())
            GTEST_SKIP() << "no private Secret Service here; scripts/test runs these against gnome-keyring";
    }
};

TEST_F(KeychainSecretServiceTest, StoresReplacesAndDeletesAKey)
{
    KeychainSecretService keys(scratchService());
    // A service nobody has written to yet has no item, so get gives nullopt rather than an empty
    // string.
    EXPECT_EQ(keys.get("openrouter"), std::nullopt);

    // Non-ASCII letters and an emoji check that the whole value comes back unchanged from the
    // store.
    const QString key = QStringLiteral("sk-or-v1-ünïcode 🔑");
    ASSERT_TRUE(keys.set(key, "openrouter", storedKeyLabel));
    EXPECT_EQ(keys.get("openrouter"), key);

    // Setting the same account again replaces the value instead of adding a second item.
    ASSERT_TRUE(keys.set(QStringLiteral("replaced"), "openrouter", storedKeyLabel));
    EXPECT_EQ(keys.get("openrouter"), QStringLiteral("replaced"));
    // A different account under the same service is still empty.
    EXPECT_EQ(keys.get("custom-endpoint"), std::nullopt);

    // An empty QString deletes the item, and the call still reports success.
    EXPECT_TRUE(keys.set(QString(), "openrouter", storedKeyLabel));
    EXPECT_EQ(keys.get("openrouter"), std::nullopt);
    EXPECT_TRUE(keys.set(std::nullopt, "openrouter", storedKeyLabel)) << "deleting a missing item succeeds";
}

TEST_F(KeychainSecretServiceTest, ServicesKeepTheirKeysApart)
{
    // Two services write the same account name; each must read back only its own value.
    KeychainSecretService regular(scratchService());
    KeychainSecretService local(scratchService());
    ASSERT_TRUE(regular.set(QStringLiteral("regular key"), "openrouter", storedKeyLabel));
    ASSERT_TRUE(local.set(QStringLiteral("local key"), "openrouter", storedKeyLabel));
    EXPECT_EQ(regular.get("openrouter"), QStringLiteral("regular key"));
    EXPECT_EQ(local.get("openrouter"), QStringLiteral("local key"));
    // Deleting through one service leaves the other's item in place.
    ASSERT_TRUE(local.set(std::nullopt, "openrouter", storedKeyLabel));
    EXPECT_EQ(regular.get("openrouter"), QStringLiteral("regular key"));
}

TEST_F(KeychainSecretServiceTest, CallersOnManyThreadsAreServedInTurn)
{
    KeychainSecretService keys(scratchService());
    std::vector<std::thread> threads;
    // int rather than bool: std::vector<bool> packs bits, so two threads writing neighbouring
    // slots would race. Each thread writes only its own slot.
    std::vector<int> matched(6, 0);
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            const QString account = QStringLiteral("account-%1").arg(i);
            const QString value = QStringLiteral("value-%1").arg(i);
            // 1 only if the store succeeded and the read returned this thread's value; a reply
            // meant for another thread would give 0.
            matched[i] = keys.set(value, account, storedKeyLabel) && keys.get(account) == value;
        });
    }
    for (auto& thread : threads)
        thread.join();
    // All six slots must be 1 after every thread has joined.
    EXPECT_EQ(std::count(matched.begin(), matched.end(), 1), 6);
}

// Without any secret store the key is refused, reading gives nothing, and no file is
// written in its place.
TEST(KeychainWithoutSecretService, RefusesToStoreAndWritesNoFile)
{
    // A reachable Secret Service would accept the key, so this test only means something without
    // one.
    if (secretServiceReady())
        GTEST_SKIP() << "this process already talks to a Secret Service";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Both variables are saved so the process environment can be put back afterwards.
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // A socket path inside the temporary folder that is never created, so any connection to the
    // session bus fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    KeychainSecretService keys(scratchService());
    const auto stored = keys.set(QStringLiteral("sk-secret"), "openrouter", storedKeyLabel);
    const auto read = keys.get("openrouter");

    // Restored before any ASSERT can return early, so later tests never inherit the broken bus
    // address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    qputenv("XDG_CONFIG_HOME", savedConfig);

    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().description().startsWith("Keys can't be stored"));
    EXPECT_EQ(read, std::nullopt);
    // Walks the whole temporary folder, hidden files and subfolders included; gtest builds the
    // failure message only on failure, so next() runs only when a file exists and names it.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

} // namespace
} // namespace qh

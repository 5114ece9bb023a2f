/*
 * Tests that ThreadGuard, installed for the tests, reports waiting calls such as keychain reads
 * and file writes made on the application's thread through its violation hook, and lets the same
 * calls pass on a worker thread. GuiThreadGuard::installIfAsked arms it only when its environment
 * variable says so.
 */
#include "App/WholeFile.h"
#include "Desktop/GuiThreadGuard.h"
#include "Support/ThreadGuard.h"
#include "support/KeychainInMemory.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>

namespace qh {
namespace {

// The application tests run armed as the program does when asked: the application's
// thread may not wait, a worker may.
TEST(GuiThreadGuard, ArmsTheApplicationsThreadOnly)
{
    ASSERT_TRUE(ThreadGuard::isInstalled());
    QStringList calls;
    // The hook gathers the name of each call it reports.
    ThreadGuard::setViolationHook([&calls](const char* what) { calls.append(QString::fromUtf8(what)); });
    KeychainInMemory keys;
    keys.get(QStringLiteral("openrouter"));
    // The same read on a worker thread is not reported.
    std::async(std::launch::async, [&keys] { keys.get(QStringLiteral("openrouter")); }).get();
    // The settings and dealers files too.
    const QTemporaryDir folder;
    WholeFile file(folder.filePath(QStringLiteral("Settings.json")));
    (void)file.write("{}");
    (void)file.read();
    std::async(std::launch::async, [&file] { (void)file.write("{}"); }).get();
    // The hook is cleared before calls goes out of scope, so no later violation writes into a dead
    // list.
    ThreadGuard::setViolationHook({});
    EXPECT_EQ(calls,
        (QStringList { "Keychain::get", "WholeFile::write", "FileReplace::write", "WholeFile::read" }));
}

TEST(GuiThreadGuard, IsArmedInTheProgramOnlyWhenAsked)
{
    // The variable's value is saved and restored afterwards.
    const QByteArray before = qgetenv(GuiThreadGuard::variable);
    qputenv(GuiThreadGuard::variable, "0");
    EXPECT_FALSE(GuiThreadGuard::installIfAsked());
    qputenv(GuiThreadGuard::variable, "1");
    EXPECT_TRUE(GuiThreadGuard::installIfAsked());
    qputenv(GuiThreadGuard::variable, before);
    // Once installed, the guard stays installed.
    EXPECT_TRUE(ThreadGuard::isInstalled());
}

} // namespace
} // namespace qh

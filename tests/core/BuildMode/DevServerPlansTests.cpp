#include "BuildMode/DevServerPlans.h"

#include "support/OnDemandRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

void writePackage(const QTemporaryDir& folder, const QByteArray& bytes)
{
    QFile file(folder.filePath(QStringLiteral("package.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(DevServerPlans, ReadsOnTheRunnerAndAgainWhenTheFolderChanges)
{
    QTemporaryDir folder;
    QTemporaryDir other;
    writePackage(folder, R"({"scripts":{"dev":"vite --port 5173"}})");
    OnDemandRunner runner;
    DevServerPlans plans(runner);
    QSignalSpy changed(&plans, &DevServerPlans::changed);

    // Nothing is read on the caller's thread: the first ask is unknown until the runner ran.
    EXPECT_FALSE(plans.plan(folder.path()).known);
    EXPECT_FALSE(plans.plan(folder.path()).known);
    EXPECT_EQ(runner.runAll(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    const DevServerPlans::Entry read = plans.plan(folder.path() + QStringLiteral("/."));
    ASSERT_TRUE(read.known);
    ASSERT_TRUE(read.plan);
    EXPECT_EQ(read.plan->text, QStringLiteral("vite --port 5173"));

    // A folder nobody asked for isn't read; one that was is read again when it changes.
    plans.refresh(other.path());
    EXPECT_EQ(runner.waiting(), 0);
    writePackage(folder, R"({"scripts":{"build":"vite build"}})");
    plans.refresh(folder.path());
    EXPECT_TRUE(plans.plan(folder.path()).plan) << "the last plan stays until the new one is read";
    EXPECT_EQ(runner.runAll(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(plans.plan(folder.path()).known);
    EXPECT_FALSE(plans.plan(folder.path()).plan);
}

} // namespace
} // namespace qh

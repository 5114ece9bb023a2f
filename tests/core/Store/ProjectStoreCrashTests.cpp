#include "Store/ProjectStore.h"

#include "core/Store/CrashDeck.h"
#include "core/Store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <random>

namespace qh {
namespace {

using namespace storetest;

// The number in the last "saved <n>" line, or -1.
qint64 lastSaved(const QByteArray& output)
{
    qint64 last = -1;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("saved "))
            last = line.mid(6).toLongLong();
    }
    return last;
}

// A process that saves a changing deck is killed at random moments; each time the library
// must open, pass its integrity check and hold one version whole: never a mix of two.
TEST(ProjectStoreCrash, KilledSavesLeaveOneWholeVersion)
{
    QTemporaryDir folder;
    const QString library = folder.filePath("Library.sqlite");
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay(0, 120);
    qint64 saved = -1; // the newest version known to be committed
    int killedWhileSaving = 0;

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(QH_STORE_CRASH_CHILD), { library, QString::number(saved + 1) });
        ASSERT_TRUE(child.waitForStarted());
        // Every other round lets the first save through, so that the kill lands among
        // saves; the others may land anywhere, opening and backing up included.
        if (round % 2 == 1) {
            ASSERT_TRUE(child.waitForReadyRead(10'000)) << child.readAllStandardError().toStdString();
        }
        QThread::msleep(delay(random) / (round % 2 == 1 ? 4 : 1));
        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        const qint64 reported = lastSaved(child.readAllStandardOutput());
        killedWhileSaving += reported >= 0;

        auto store = ProjectStore::open(library);
        ASSERT_TRUE(store) << store.error().description().toStdString();
        EXPECT_EQ(columnOn(library, "PRAGMA integrity_check"), QStringList { "ok" });
        const std::optional<Project> loaded = (*store)->load(crashDeckId());
        // The version being saved when the kill came may have committed before it was reported.
        const qint64 first = std::max(saved, reported);
        if (!loaded) {
            ASSERT_EQ(first, -1) << "a committed version went missing";
            continue;
        }
        bool whole = false;
        for (qint64 version : { first, first + 1 }) {
            Project expected = crashDeckVersion(version);
            expected.repair();
            if (*loaded == expected) {
                saved = version;
                whole = true;
            }
        }
        ASSERT_TRUE(whole) << "the library holds " << loaded->name.toStdString() << " after " << first;
    }
    EXPECT_GE(killedWhileSaving, 25);
    EXPECT_TRUE(filesIn(folder.filePath("Library Backups")).filter("partial").isEmpty());
}

} // namespace
} // namespace qh

#include "Store/KeychainInMemory.h"
#include "Store/ProjectStore.h"
#include "Support/ChildProcess.h"
#include "Support/ThreadGuard.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace qh {
namespace {

// Arms the guard for the test's own thread and records what it is told, restoring the
// unarmed guard afterwards.
class ArmedGuard {
public:
    ArmedGuard()
    {
        const auto self = std::this_thread::get_id();
        ThreadGuard::install([self] { return std::this_thread::get_id() == self; });
        ThreadGuard::setViolationHook([this](const char* what) { calls.append(QString::fromUtf8(what)); });
    }
    ~ArmedGuard()
    {
        ThreadGuard::setViolationHook({});
        ThreadGuard::install({});
    }
    ArmedGuard(const ArmedGuard&) = delete;
    ArmedGuard& operator=(const ArmedGuard&) = delete;

    QStringList calls;
};

TEST(ThreadGuard, NamesEveryBlockingCallMadeOnTheGuiThreadAndNoneElsewhere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Library.sqlite");
    {
        // Opened before the guard is armed: nothing is checked until then.
        auto store = ProjectStore::open(path);
        ASSERT_TRUE(store);
        ArmedGuard guard;
        KeychainInMemory keys;

        (*store)->summaries();
        (*store)->load(QUuid::createUuid());
        keys.get("openrouter");
        ChildProcess::Spec spec;
        spec.program = QStringLiteral("/bin/true");
        ChildProcess::run(spec, std::chrono::seconds(5), CancellationToken::none(), {}, 1024);
        // What a load left is read without waiting, so it is allowed anywhere.
        (*store)->isIncomplete(QUuid::createUuid());
        EXPECT_EQ(guard.calls,
            QStringList(
                { "ProjectStore::summaries", "ProjectStore::load", "Keychain::get", "ChildProcess::start" }));

        guard.calls.clear();
        std::thread worker([&] {
            (*store)->summaries();
            keys.set(QStringLiteral("sk"), "openrouter", {});
        });
        worker.join();
        EXPECT_TRUE(guard.calls.isEmpty()) << "a worker may wait";

        {
            const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::SaveAtQuit);
            (*store)->summaries();
        }
        EXPECT_TRUE(guard.calls.isEmpty()) << "a waiver lets its scope wait";
        (*store)->summaries();
        EXPECT_EQ(guard.calls, QStringList({ "ProjectStore::summaries" })) << "and only its scope";
    }
}

TEST(ThreadGuardDeathTest, StopsTheProgramWithWhatWasCalled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Library.sqlite");
    EXPECT_DEATH(
        {
            const auto self = std::this_thread::get_id();
            ThreadGuard::install([self] { return std::this_thread::get_id() == self; });
            ProjectStore::open(path);
        },
        "ProjectStore::open was called on the GUI thread");
}

} // namespace
} // namespace qh

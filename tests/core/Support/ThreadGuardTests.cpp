#include "Providers/HttpExchange.h"
#include "Sources/LegacyDocText.h"
#include "Store/ProjectStore.h"
#include "Support/ChildProcess.h"
#include "Support/FileReplace.h"
#include "Support/ThreadGuard.h"
#include "support/KeychainInMemory.h"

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
        // A stopped token ends these at once, past the guard.
        const CancellationToken stopped;
        stopped.cancel();
        HttpExchange::run(QNetworkRequest(QUrl("http://127.0.0.1:9/")), "GET", {}, {}, stopped);
        LegacyDocText::read(dir.filePath("old.doc"), 1024, stopped, std::chrono::seconds(1));
        FileReplace::write(dir.filePath("notes.md"), "notes");
        // What a load left is read without waiting, so it is allowed anywhere.
        (*store)->isIncomplete(QUuid::createUuid());
        EXPECT_EQ(guard.calls,
            QStringList({ "ProjectStore::summaries", "ProjectStore::load", "Keychain::get",
                "ChildProcess::start", "HttpExchange::run", "LegacyDocText::read", "FileReplace::write" }));

        guard.calls.clear();
        std::thread worker([&] {
            (*store)->summaries();
            keys.set(QStringLiteral("sk"), "openrouter", {});
        });
        worker.join();
        EXPECT_TRUE(guard.calls.isEmpty()) << "a worker may wait";

        Project deck;
        deck.id = QUuid::createUuid();
        deck.name = QStringLiteral("Deck");
        {
            const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::SaveAtQuit);
            ASSERT_TRUE((*store)->save(deck));
        }
        EXPECT_TRUE(guard.calls.isEmpty()) << "a waiver lets its scope wait";
        (*store)->save(deck);
        EXPECT_EQ(guard.calls, QStringList({ "ProjectStore::save" })) << "and only its scope";

        // A waiver covers the one call it names, not whatever else runs meanwhile (a
        // nested event loop's deliveries, say), nor a waiver opened inside another.
        guard.calls.clear();
        {
            const ThreadGuard::Allowed answer(ThreadGuard::Waiver::AnswerAtLogout);
            ThreadGuard::offGuiThread("QuillhavenApplication::commitData");
            (*store)->save(deck);
            keys.get("openrouter");
            {
                const ThreadGuard::Allowed logout(ThreadGuard::Waiver::SaveAtLogout);
                (*store)->save(deck);
                (*store)->summaries();
            }
            ChildProcess::run(spec, std::chrono::seconds(5), CancellationToken::none(), {}, 1024);
        }
        EXPECT_EQ(guard.calls,
            QStringList(
                { "ProjectStore::save", "Keychain::get", "ProjectStore::summaries", "ChildProcess::start" }));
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

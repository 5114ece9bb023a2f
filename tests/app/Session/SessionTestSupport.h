#pragma once

#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Store/ProjectStore.h"
#include "Support/ThreadGuard.h"
#include "app/Session/QuietBuilds.h"
#include "support/ManualClock.h"
#include "support/MockProvider.h"
#include "support/OnDemandRunner.h"

#include "Session/PreparedDeck.h"
#include "core/Store/StoreTestSupport.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <future>

namespace qh::sessiontest {

// Runs `work` on a thread of its own and gives its result: the test's thread is the GUI
// thread, which may not wait for the library itself.
template<class F>
auto offGuiThread(F&& work)
{
    return std::async(std::launch::async, std::forward<F>(work)).get();
}

using test::cardTitled;
using test::makeCard;
using test::makeDeck;

// A card as a settled deck holds it: measured under the current rules, apart from the
// others and placed by hand, so neither measuring nor the tidy changes it on opening.
inline Card settled(Card card)
{
    card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
    card.metrics = Card::currentMetrics;
    card.x = card.serial * 400.0;
    card.userPositioned = card.origin != CardOrigin::Root;
    return card;
}

inline Card settledCard(const QString& title, qint64 serial)
{
    return settled(makeCard(title, serial));
}

inline Project settledDeck(
    const QString& name, const QStringList& titles = { "Root thought", "First", "Second" })
{
    Project deck = makeDeck(name, titles);
    for (const QUuid& id : deck.cards.keys())
        deck.cards.update(id, [](Card& card) { card = settled(card); });
    return deck;
}

// The application as a session sees it: a library (or none), the project list it was
// last handed, and the offline model; and the build side it is handed, with the builds
// the build manager would hold and what was asked of it.
class FakeHost final : public SessionHost, public QuietBuilds {
public:
    ProjectStore* store() const override { return library; }
    void setSummaries(QList<ProjectSummary> list) override
    {
        summaries = std::move(list);
        ++summaryUpdates;
    }
    QList<ProjectSummary> projectSummaries() const override { return summaries; }
    void openProject(const Project& project, std::function<void(ProjectSession*)> done) override
    {
        opened.append(project);
        ProjectSession* next = opening ? opening(project) : nullptr;
        if (done)
            done(next);
    }
    QList<RunningBuild> runningBuilds() const override { return running; }
    std::shared_ptr<const Snapshots> workspaceSnapshots() const override { return snapshots; }
    QString variationsFolder() const override { return variations; }
    void stopBuild(const QUuid& cardID) override { stopped.append(cardID); }
    QPointer<BuildRequestJob> buildThis(ProjectSession&, const QUuid& cardID) override
    {
        built.append(cardID);
        return {};
    }
    void perform(ProjectSession&, const BuildAction& action, const QUuid& cardID) override
    {
        buildActions.append({ cardID, action.kind });
        buildActionTexts.append(action.text);
    }
    QPointer<BuildRequestJob> buildNext(ProjectSession&, const QUuid& doorID, const QUuid&) override
    {
        builtDoors.append(doorID);
        return {};
    }
    void acceptBuild(ProjectSession&, const QUuid& cardID) override { accepted.append(cardID); }
    QPointer<BuildRequestJob> submitBuild(
        ProjectSession&, const QString& text, const std::optional<QUuid>& aim, int ways) override
    {
        submittedBuilds.append({ text, aim, ways });
        return {};
    }
    bool reduceMotion() const override { return reduceMotionOn; }
    std::shared_ptr<HeightMeasurer> heightMeasurer() const override
    {
        return measurer ? measurer : SessionHost::heightMeasurer();
    }
    std::shared_ptr<const AIProvider> makeProvider(bool deep) const override
    {
        askedDeep.append(deep);
        return provider;
    }
    // Model work waits until the test runs it.
    TaskRunner& taskRunner() const override { return pool ? *pool : static_cast<TaskRunner&>(runner); }
    DealingSettings dealingSettings() const override { return settings; }
    void openSettings(SettingsPage page) override { openedSettings.append(page); }
    void openBuildSettings() override { openedSettings.append(SettingsPage::Build); }
    void turnOnWebSearch() override { ++webTurnedOn; }
    // The dealers never wait after a rate limit.
    Pause dealerPause() const override
    {
        return [](std::chrono::nanoseconds, const CancellationToken& token) { return !token.isCancelled(); };
    }

    ProjectStore* library = nullptr;
    QList<ProjectSummary> summaries;
    int summaryUpdates = 0;
    QList<RunningBuild> running;
    struct SubmittedBuild {
        QString text;
        std::optional<QUuid> aim;
        int ways = 1;
        bool operator==(const SubmittedBuild&) const = default;
    };
    QList<SubmittedBuild> submittedBuilds;
    std::shared_ptr<const Snapshots> snapshots; // none: waypoints keep no files
    QString variations;
    QList<Project> opened; // every deck a session asked to open
    std::function<ProjectSession*(const Project&)> opening; // none: the person stays
    QList<QUuid> stopped;
    QList<QUuid> built; // the cards a build was asked for
    QList<std::pair<QUuid, BuildActionKind>> buildActions; // what build cards' controls asked for
    QStringList buildActionTexts; // and the text each one carried
    QList<QUuid> builtDoors;
    QList<QUuid> accepted; // the build cards the person accepted
    bool reduceMotionOn = false;
    std::shared_ptr<HeightMeasurer> measurer; // none: the stand-in
    std::shared_ptr<const AIProvider> provider
        = std::make_shared<MockProvider>(0, [](auto, auto&) { return true; });
    mutable OnDemandRunner runner;
    TaskRunner* pool = nullptr; // when set, model work runs on it instead
    mutable QList<bool> askedDeep;
    DealingSettings settings = [] {
        DealingSettings made;
        made.model = QStringLiteral("test/model");
        made.deepModel = QStringLiteral("test/deep");
        return made;
    }();
    QList<SettingsPage> openedSettings;
    int webTurnedOn = 0;
};

// Makes every write of the library at path fail, through a connection of its own.
inline void breakWritesOf(const QString& path)
{
    storetest::execOn(path,
        "CREATE TRIGGER no_project_insert BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END;"
        "CREATE TRIGGER no_project_update BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END;"
        "CREATE TRIGGER no_card_insert BEFORE INSERT ON cards BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END;"
        "CREATE TRIGGER no_card_update BEFORE UPDATE ON cards BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END;"
        "CREATE TRIGGER no_card_delete BEFORE DELETE ON cards BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END;");
}
inline void mendWritesOf(const QString& path)
{
    storetest::execOn(path,
        "DROP TRIGGER no_project_insert; DROP TRIGGER no_project_update; DROP TRIGGER no_card_insert;"
        "DROP TRIGGER no_card_update; DROP TRIGGER no_card_delete;");
}

// A session over a real library file in a temporary folder, on a clock moved by hand.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        reopenLibrary();
    }

    void reopenLibrary()
    {
        host.library = nullptr;
        store.reset();
        auto opened = offGuiThread([this] { return ProjectStore::open(libraryPath()); });
        ASSERT_TRUE(opened) << opened.error().description().toStdString();
        store = std::move(*opened);
        host.library = store.get();
    }

    ProjectSession& open(Project project)
    {
        session = std::make_unique<ProjectSession>(std::move(project), host, clock, &host);
        return *session;
    }

    // Lets every queued write finish and every completion it posted reach the session,
    // including the project list read that follows a save.
    void drain()
    {
        for (int round = 0; round < 4; ++round) {
            if (store) // waits behind everything queued before it
                offGuiThread([this] { store->summaries(); });
            QCoreApplication::processEvents();
        }
    }

    // Past the save debounce, with everything it started finished.
    void settle()
    {
        clock.advance(ProjectSession::saveDelay);
        drain();
    }

    // The synchronous save, which the program makes on the GUI thread only as it ends.
    bool flushNow()
    {
        const ThreadGuard::Allowed atQuit(ThreadGuard::Waiver::SaveAtQuit);
        return session->flushSaveNow();
    }

    std::optional<Project> stored(const QUuid& id)
    {
        return offGuiThread([&] { return store->load(id); });
    }

    // Makes every write of the library fail, through a connection of its own.
    void breakWrites() const { breakWritesOf(libraryPath()); }
    void mendWrites() const { mendWritesOf(libraryPath()); }

    QString libraryPath() const { return folder.filePath("Library.sqlite"); }

    QTemporaryDir folder;
    std::unique_ptr<ProjectStore> store;
    FakeHost host;
    ManualClock clock;
    std::unique_ptr<ProjectSession> session;
};

} // namespace qh::sessiontest

#include "Session/ProjectSession.h"

#include "app/App/AppTestSupport.h"
#include "app/App/TestFiles.h"

#include "Store/Exchange.h"

#include <QThread>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// The library's work runs off the GUI thread (the armed guard would stop the test
// otherwise); what it finds is applied on the GUI thread, and only once it has come back.
TEST_F(AppTest, LibraryWorkComesBackToTheGuiThread)
{
    const Project trip = settledDeck("Trip");
    const Project other = settledDeck("Other");
    seed({ trip, other });
    AppModel& model = start(false, false);
    EXPECT_EQ(model.store(), nullptr) << "the library opens on a worker";
    EXPECT_FALSE(model.storeError());
    EXPECT_EQ(model.session(), nullptr) << "the deck arrives when loaded";
    EXPECT_TRUE(model.isWorking());

    QList<QThread*> deliveredOn;
    const auto record = [&] { deliveredOn.append(QThread::currentThread()); };
    QObject::connect(&model, &AppModel::summariesChanged, record);
    QObject::connect(&model, &AppModel::sessionChanged, record);
    settle();
    ASSERT_NE(model.session(), nullptr);
    EXPECT_EQ(model.summaries().size(), 2);

    const QString shared = folder.filePath("Shared.quillhaven");
    plantFile(shared, *Exchange::encode(settledDeck("Shared")));
    model.importDeck(shared);
    model.remove(other.id);
    model.duplicate(trip.id);
    EXPECT_EQ(model.summaries().size(), 2) << "nothing is applied before it comes back";
    settle();
    EXPECT_EQ(model.session()->project().name, "Trip copy");
    EXPECT_EQ(model.summaries().size(), 3);
    ASSERT_FALSE(deliveredOn.isEmpty());
    for (QThread* thread : std::as_const(deliveredOn))
        EXPECT_EQ(thread, QThread::currentThread());
}

// Work still on its way when the model goes is dropped: it never reaches the gone model,
// and a job already running ends whole.
TEST_F(AppTest, WorkStillOnItsWayWhenTheModelGoesIsDropped)
{
    const Project trip = settledDeck("Trip");
    const Project other = settledDeck("Other");
    seed({ trip, other });
    const QString shared = folder.filePath("Shared.quillhaven");
    plantFile(shared, *Exchange::encode(settledDeck("Shared")));

    const std::vector<std::pair<const char*, std::function<void(AppModel&)>>> operations = {
        { "opening", [](AppModel&) {} },
        { "import", [&](AppModel& model) { model.importDeck(shared); } },
        { "remove", [&](AppModel& model) { model.remove(other.id); } },
        { "open by id", [&](AppModel& model) { model.open(other.id); } },
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        AppModel& model = start(false, false);
        int arrivals = 0;
        QObject::connect(&model, &AppModel::sessionChanged, [&] { ++arrivals; });
        QObject::connect(&model, &AppModel::summariesChanged, [&] { ++arrivals; });
        operation(model);
        app.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(arrivals, 0);
    }
    // The library is whole afterwards.
    AppModel& model = start();
    EXPECT_FALSE(model.storeError());
    EXPECT_NE(model.session(), nullptr);
}

} // namespace
} // namespace qh::apptest

#pragma once

#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "app/Session/QuietBuilds.h"
#include "support/ManualClock.h"

#include "FakeMeasurer.h"
#include "SessionTestDeck.h"

#include "Session/PreparedDeck.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace qh::session_test {

// An application without a library (nothing is written) that measures with a fake.
class MeasuringHost final : public SessionHost, public QuietBuilds {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    QList<RunningBuild> runningBuilds() const override { return {}; }
    void stopBuild(const QUuid&) override { }
    QPointer<BuildRequestJob> buildThis(ProjectSession&, const QUuid& cardID) override
    {
        built.append(cardID);
        return {};
    }
    bool reduceMotion() const override { return reduceMotionOn; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
    std::shared_ptr<HeightMeasurer> heightMeasurer() const override { return measurer; }

    bool reduceMotionOn = false;
    QList<QUuid> built; // the cards a build was asked for
    std::shared_ptr<FakeMeasurer> measurer = std::make_shared<FakeMeasurer>();
};

// Marks every card of the deck as measured under the current rules.
inline Project measured(Project project)
{
    for (const QUuid& id : project.cards.keys()) {
        project.cards.update(id, [](Card& card) {
            card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
            card.metrics = Card::currentMetrics;
        });
    }
    return project;
}

class LayoutSessionTest : public ::testing::Test {
protected:
    ProjectSession& open(Project project)
    {
        session = std::make_unique<ProjectSession>(std::move(project), host, clock, &host);
        return *session;
    }
    // One turn of the event loop: the calls queued before it run, not those they queue.
    static void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    static void turns(int count)
    {
        for (int i = 0; i < count; ++i)
            turn();
    }
    // Runs the event loop until the first measuring slice has run: it waits for the
    // queued calls, the new deck's frame after them and a moment of quiet. Stops there,
    // before the next slice.
    bool firstSlice()
    {
        QTimer wake; // so a wait for events ends even when nothing else is due
        wake.start(5);
        const QDeadlineTimer deadline(test::patient(5000));
        while (host.measurer->asked.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return !host.measurer->asked.isEmpty();
    }
    const Card& card(int n) const { return *session->project().cards.find(cardId(n)); }

    MeasuringHost host;
    ManualClock clock;
    std::unique_ptr<ProjectSession> session;
};

} // namespace qh::session_test

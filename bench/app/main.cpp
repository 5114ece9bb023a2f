#include "Pages/PageProfile.h"
#include "StallWatch.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// Tells the stall watch how long each event takes to deliver.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        qh::bench::StallWatch::eventStarted(receiver, event);
        const bool handled = QApplication::notify(receiver, event);
        qh::bench::StallWatch::eventEnded();
        return handled;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page benchmarks' views: the page scheme before the application object.
    qh::PageProfile::prepareProcess();
    TimedApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

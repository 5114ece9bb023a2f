/*
 * Decides whether the program may quit. request() looks at running builds first; if the person
 * agrees to stop them it replies Later and polls through the clock until they end or the time
 * limit passes, then saves and emits `decided`. With no builds it commits and saves at once,
 * asking only when that fails. m_state turns away requests that arrive while a question is open or
 * builds are stopping.
 */
#include "Shell/QuitFlow.h"

namespace qh {

namespace {

const QString savedAlertMessage = QStringLiteral("Your latest changes couldn't be saved");
const QString quitAnyway = QStringLiteral("Quit Anyway");

} // namespace

QuitFlow::QuitFlow(Seams seams, SessionClock& clock, QObject* parent)
    : QObject(parent)
    , m_seams(std::move(seams))
    , m_clock(clock)
{
}

QuitFlow::~QuitFlow() = default;

QuitAlert QuitFlow::buildsAlert(int live)
{
    // Singular wording only for exactly one; for 3 the message reads "3 builds are still running".
    const bool one = live == 1;
    return QuitAlert {
        one ? QStringLiteral("A build is still running")
            : QString::number(live) + QStringLiteral(" builds are still running"),
        QStringLiteral("Quitting stops ") + (one ? QStringLiteral("it") : QStringLiteral("them"))
            + QStringLiteral(" where ") + (one ? QStringLiteral("it is") : QStringLiteral("they are"))
            + QStringLiteral(". Whatever was already changed in the folder stays, and you can carry on "
                             "later from the card."),
        { QStringLiteral("Stop and Quit"), QStringLiteral("Keep Building") },
    };
}

QuitAlert QuitFlow::firstSaveAlert(const std::optional<QString>& saveError)
{
    return QuitAlert {
        savedAlertMessage,
        saveError.value_or(QString())
            + QStringLiteral("\n\nIf you quit now, changes since the last save are lost."),
        { QStringLiteral("Keep Quillhaven Open"), quitAnyway },
    };
}

QuitAlert QuitFlow::secondSaveAlert(const std::optional<QString>& saveError)
{
    return QuitAlert {
        savedAlertMessage,
        saveError.value_or(QString()) + QStringLiteral("\n\nKeep the app open to retry or export your work."),
        { QStringLiteral("Keep Open"), quitAnyway },
    };
}

QuitFlow::Reply QuitFlow::request()
{
    // A request during a question or while builds stop is Ignored, not queued.
    if (m_state != State::Running)
        return Reply::Ignored;
    const qsizetype live = m_seams.liveBuilds().size();
    if (live > 0) {
        m_state = State::Asking;
        const int answer = m_seams.ask(buildsAlert(int(live)));
        // Button 0 is "Stop and Quit"; any other answer keeps the builds going and the flow back
        // to Running.
        if (answer != 0) {
            m_state = State::Running;
            return Reply::Cancel;
        }
        startStopping();
        return Reply::Later;
    }
    // No open deck, or a successful save, quits with no question.
    if (!m_seams.hasDeck() || m_seams.commitAndSave())
        return Reply::Now;
    m_state = State::Asking;
    const int answer = m_seams.ask(firstSaveAlert(m_seams.saveError()));
    m_state = State::Running;
    // Button 0, "Keep Quillhaven Open", cancels; any other answer quits despite the failed save.
    return answer == 0 ? Reply::Cancel : Reply::Now;
}

bool QuitFlow::saveQuietly()
{
    // The same check as request() but never asks or stops builds, for signal and logout endings.
    return !m_seams.hasDeck() || m_seams.commitAndSave();
}

void QuitFlow::startStopping()
{
    m_state = State::StoppingBuilds;
    // Shutting down is switched on before the stops are sent.
    m_seams.setShuttingDown(true);
    for (const QUuid& id : m_seams.liveBuilds())
        m_seams.stopBuild(id);
    m_stopStarted = m_clock.now();
    // The first look comes after request() has replied, so `decided` always follows it.
    m_wait = m_clock.after(std::chrono::milliseconds(0), [this] { poll(); });
}

void QuitFlow::poll()
{
    const auto waited = std::chrono::milliseconds(m_stopStarted.msecsTo(m_clock.now()));
    // Stops as soon as no build is live or stopLimit has passed, whichever comes first.
    if (m_seams.liveBuilds().isEmpty() || waited >= stopLimit) {
        // The pending wait is dropped before finishing so no further poll fires.
        m_wait.reset();
        finishStopping();
        return;
    }
    m_wait = m_clock.after(pollInterval, [this] { poll(); });
}

void QuitFlow::finishStopping()
{
    m_seams.setShuttingDown(false);
    m_state = State::FinalSave;
    bool quit = true;
    if (m_seams.hasDeck() && !m_seams.commitAndSave())
        quit = m_seams.ask(secondSaveAlert(m_seams.saveError())) == 1;
    // State returns to Running before the emit, so a request made from a `decided` handler is not
    // Ignored.
    m_state = State::Running;
    Q_EMIT decided(quit);
}

} // namespace qh

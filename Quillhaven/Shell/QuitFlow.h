#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Support/SessionClock.h"

namespace qh {

// A question put to the person while quitting: a modal alert with its buttons in order,
// the first being the default.
struct QuitAlert {
    QString message;
    QString detail;
    QStringList buttons;

    bool operator==(const QuitAlert&) const = default;
};

// Decides whether and when the program may end. Builds still queued or running are not
// cut off without asking, and stopping them waits until they have ended (at most
// `stopLimit`); the open deck is committed and saved, and a failed save asks whether to
// stay. Whatever asks to quit (the Quit command, closing the main window, logging out)
// comes through request(); a request while one is being answered is ignored.
//
// Everything the flow touches comes in as seams, so a table of cases can drive it
// without a deck, a build or a dialog. GUI thread only.
class QuitFlow final : public QObject {
    Q_OBJECT

public:
    enum class State {
        Running,
        Asking,
        StoppingBuilds,
        FinalSave,
    };
    // Now: end the program; Cancel: stay; Later: `decided` follows; Ignored: a request
    // was already being answered.
    enum class Reply {
        Now,
        Cancel,
        Later,
        Ignored,
    };

    struct Seams {
        // The card ids of the builds that are queued or running.
        std::function<QList<QUuid>()> liveBuilds;
        std::function<void(const QUuid&)> stopBuild;
        // While set, no build is enqueued or started.
        std::function<void(bool)> setShuttingDown;
        // Whether a deck is open.
        std::function<bool()> hasDeck;
        // Commits the card being written and saves the deck now; true when it is safe.
        std::function<bool()> commitAndSave;
        // The text of the deck's last save failure.
        std::function<std::optional<QString>()> saveError;
        // Shows the alert modally and gives the index of the chosen button.
        std::function<int(const QuitAlert&)> ask;
    };

    static constexpr std::chrono::milliseconds pollInterval { 50 };
    // Builds are killed 4 s after a stop at the latest; this covers one that never ends.
    static constexpr std::chrono::milliseconds stopLimit { 10'000 };

    QuitFlow(Seams seams, SessionClock& clock, QObject* parent = nullptr);
    ~QuitFlow() override;

    State state() const { return m_state; }

    // A request to quit.
    Reply request();

    // For a termination that allows no questions (a signal): commits and saves the deck;
    // false when the save failed.
    bool saveQuietly();

    static QuitAlert buildsAlert(int live);
    static QuitAlert firstSaveAlert(const std::optional<QString>& saveError);
    static QuitAlert secondSaveAlert(const std::optional<QString>& saveError);

Q_SIGNALS:
    // The answer to a request that replied Later: true to end the program.
    void decided(bool quit);

private:
    void startStopping();
    void poll();
    void finishStopping();

    Seams m_seams;
    SessionClock& m_clock;
    State m_state = State::Running;
    QDateTime m_stopStarted;
    std::unique_ptr<SessionClock::Wait> m_wait;
};

} // namespace qh

#pragma once

#include "BuildMode/FolderCopy.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace qh {

class ProjectSession;
class SessionClock;

// What the person sees of a folder copy on its way: the notice that it began, and, once
// it has taken a while, how many files are copied so far with a Stop that ends it. Made
// and finished on the GUI thread; its report is called on the copying thread, which only
// leaves the latest count and wakes the GUI thread: the session's clock is read there, as
// a test's clock is safe on that thread alone.
class CopyNotice final {
public:
    // A copy that ends within this shows no progress.
    static constexpr qint64 quietMs = 1000;
    static constexpr qint64 everyMs = 500;
    // Long enough to outlast a slow file; the copy's end takes it away.
    static constexpr double progressSeconds = 30;

    // Shows `text` on the session at once.
    CopyNotice(ProjectSession& session, QString text);

    // Set by the notice's Stop.
    const CancellationToken& stop() const { return m_state->stop; }
    // Tells the session of the copy's progress, now and then.
    FolderCopy::Report report() const;
    // Takes the progress notice away, unless another notice replaced it. GUI thread.
    void finish() const;

    // "Copying “site”… 1,234 files so far"
    static QString progressText(const QString& text, qint64 files);
    static QString stoppedText();

private:
    struct State;
    // On the GUI thread: the count reported last, shown when the time has come.
    static void tell(const std::shared_ptr<State>& state);

    struct State {
        QPointer<ProjectSession> session;
        QString text;
        CancellationToken stop;
        SessionClock* clock = nullptr; // outlives the copies, like the session's owner; GUI thread only
        QDateTime began;
        std::atomic<qint64> files { 0 }; // the latest count reported
        std::atomic<bool> waking { false }; // a wake of the GUI thread is on its way
        qint64 toldAt = 0; // GUI thread only
        bool finished = false; // GUI thread only
        std::optional<QUuid> shown; // the progress notice, GUI thread only
    };
    std::shared_ptr<State> m_state;
};

} // namespace qh

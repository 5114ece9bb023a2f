/*
 * Shows a folder copy's progress as session notices. Both threads share one State block: the
 * copying thread's report stores the latest count and posts at most one queued wake. On the GUI
 * thread, tell shows a progress notice with a Stop once the copy has run quietMs, then at most
 * every everyMs. finish removes that notice if it is still the one shown.
 */
#include "BuildSide/CopyNotice.h"

#include "Session/ProjectSession.h"
#include "Support/SessionClock.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qh {

CopyNotice::CopyNotice(ProjectSession& session, QString text)
    : m_state(std::make_shared<State>())
{
    m_state->session = &session;
    m_state->text = std::move(text);
    m_state->clock = &session.clock();
    m_state->began = m_state->clock->now();
    session.notify(m_state->text);
}

QString CopyNotice::progressText(const QString& text, qint64 files)
{
    return text + QStringLiteral(" %L1 files so far").arg(files);
}

QString CopyNotice::stoppedText()
{
    return QStringLiteral("Copying stopped. Nothing was started.");
}

FolderCopy::Report CopyNotice::report() const
{
    // The lambda holds the state block by shared pointer, so a late report still finds it after
    // the notice object is gone.
    return [state = m_state](const FolderCopy::Progress& progress) {
        state->files = progress.files;
        // One wake at a time: the counts that come meanwhile only replace the one it shows.
        if (state->waking.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [state] { tell(state); }, Qt::QueuedConnection);
    };
}

void CopyNotice::tell(const std::shared_ptr<State>& state)
{
    // Cleared first, so a count reported from here on posts a fresh wake.
    state->waking = false;
    ProjectSession* session = state->session.data();
    if (!session || session->isDiscarded() || state->finished || state->stop.isCancelled())
        return;
    const qint64 now = state->began.msecsTo(state->clock->now());
    // E.g. 1200 ms in, last told at 1000: 200 is under everyMs, so this wake shows nothing.
    if (now < quietMs || now - state->toldAt < everyMs)
        return;
    state->toldAt = now;
    // The Stop holds the state weakly, so a notice outliving the copy keeps nothing alive.
    const std::weak_ptr<State> held = state;
    session->notify(
        progressText(state->text, state->files.load()), QStringLiteral("Stop"), progressSeconds, [held] {
            if (const auto alive = held.lock())
                alive->stop.cancel();
        });
    if (session->notice())
        state->shown = session->notice()->id;
}

void CopyNotice::finish() const
{
    m_state->finished = true;
    ProjectSession* session = m_state->session.data();
    if (session && m_state->shown && session->notice() && session->notice()->id == *m_state->shown)
        session->setNotice(std::nullopt);
    m_state->shown.reset();
}

} // namespace qh

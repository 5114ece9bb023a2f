#include "Support/TaskMailbox.h"

#include <QMutexLocker>

namespace qh {

TaskMailbox::TaskMailbox(QObject* context, CancellationToken token)
    : m_state(std::make_shared<State>())
{
    m_state->context = context;
    if (!context)
        return;
    // Runs on the context's own thread as it ends, before its posted events are dropped.
    m_ended = QObject::connect(context, &QObject::destroyed, [state = m_state, token] {
        {
            QMutexLocker lock(&state->mutex);
            state->context = nullptr;
        }
        token.cancel();
    });
}

TaskMailbox::~TaskMailbox()
{
    QObject::disconnect(m_ended);
}

void TaskMailbox::post(std::function<void()> deliver) const
{
    QMutexLocker lock(&m_state->mutex);
    if (m_state->context)
        QMetaObject::invokeMethod(m_state->context, std::move(deliver), Qt::QueuedConnection);
}

} // namespace qh

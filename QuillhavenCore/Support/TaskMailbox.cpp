#include "Support/TaskMailbox.h"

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

} // namespace qh

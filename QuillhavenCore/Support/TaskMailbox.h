#pragma once

#include "Support/CancellationToken.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <memory>
#include <utility>

namespace qh {

// Where a worker's answer goes: the thread of a context object, while that object lives.
// The context's end clears the box under the lock a worker posts under, so nothing is
// ever posted to an object that is gone, and what was posted before its end is dropped
// with it. The context's end also cancels the token given, if any. Any thread.
class TaskMailbox final {
public:
    explicit TaskMailbox(QObject* context, CancellationToken token = CancellationToken());
    ~TaskMailbox();
    TaskMailbox(const TaskMailbox&) = delete;
    TaskMailbox& operator=(const TaskMailbox&) = delete;

    // Runs `deliver` on the context's thread, later, if the context still lives then.
    // `deliver` may be move-only; it is destroyed unrun when the context is gone.
    template<typename Deliver>
    void post(Deliver deliver) const
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->context)
            QMetaObject::invokeMethod(m_state->context, std::move(deliver), Qt::QueuedConnection);
    }

private:
    struct State {
        QMutex mutex;
        QObject* context = nullptr;
    };
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_ended;
};

} // namespace qh

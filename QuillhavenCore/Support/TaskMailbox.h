#pragma once

#include "Support/CancellationToken.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

namespace qh {

// Where a worker's answer goes: the thread of a context object, while that object lives.
// The context's end clears the box under the lock a worker posts under, so nothing is
// ever posted to an object that is gone, and what was posted before its end is dropped
// with it. The context's end also cancels the task's token. Any thread.
class TaskMailbox final {
public:
    TaskMailbox(QObject* context, CancellationToken token);
    ~TaskMailbox();
    TaskMailbox(const TaskMailbox&) = delete;
    TaskMailbox& operator=(const TaskMailbox&) = delete;

    // Runs `deliver` on the context's thread, later, if the context still lives then.
    void post(std::function<void()> deliver) const;

private:
    struct State {
        QMutex mutex;
        QObject* context = nullptr;
    };
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_ended;
};

} // namespace qh

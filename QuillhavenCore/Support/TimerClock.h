#pragma once

#include "Support/SessionClock.h"

namespace qh {

// The program's clock: the system time and one single-shot QTimer per wait.
class TimerClock final : public SessionClock {
public:
    QDateTime now() const override;
    std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> action) override;
};

} // namespace qh

#include "Session/SessionHost.h"

#include "Session/ThreadPoolRunner.h"

namespace qh {

TaskRunner& SessionHost::taskRunner() const
{
    static ThreadPoolRunner shared;
    return shared;
}

DealerProfile SessionHost::dealerProfile(const QString&) const
{
    return DealerProfile::quill();
}

} // namespace qh

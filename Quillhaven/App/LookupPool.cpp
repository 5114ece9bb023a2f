#include "App/LookupPool.h"

#include "Support/TaskRunner.h"

#include <QThreadPool>

namespace qh::LookupPool {

QThreadPool* instance()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        // Lookups mostly wait rather than compute, so more of them may wait at once than
        // there are cores; a queue behind a few slow ones would only delay the quick ones.
        made->setMaxThreadCount(32);
        return made;
    }();
    return pool;
}

namespace {

class LookupRunner final : public TaskRunner {
public:
    void run(std::function<void()> job) override { instance()->start(std::move(job)); }
};

} // namespace

TaskRunner& runner()
{
    static LookupRunner lookups;
    return lookups;
}

} // namespace qh::LookupPool

#include "App/LookupPool.h"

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

} // namespace qh::LookupPool

/*
 * Derives the pencil seed, 0 to 9972, from an id's hash.
 */
#include "Canvas/EdgeData.h"

#include <QHash>

namespace qh {

int EdgeData::seedOf(const QUuid& id)
{
    return int(qHash(id) % 9973u);
}

} // namespace qh

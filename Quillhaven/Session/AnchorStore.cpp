#include "Session/AnchorStore.h"

#include <cmath>

namespace qh {

void AnchorStore::set(Key, const QUuid& doorID, double height)
{
    const double rounded = std::round(height * 2) / 2;
    const auto found = m_doors.constFind(doorID);
    if (found != m_doors.constEnd() && *found == rounded)
        return;
    m_doors.insert(doorID, rounded);
    Q_EMIT doorsChanged();
}

} // namespace qh

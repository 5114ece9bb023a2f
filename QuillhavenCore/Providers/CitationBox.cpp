/*
 * Collects web citations under a mutex so that reading threads and the waiting caller can share
 * one box; add first scans the list for an equal URL.
 */
#include "Providers/CitationBox.h"

#include <QMutexLocker>

#include <algorithm>

namespace qh {

void CitationBox::add(const WebCitation& citation)
{
    QMutexLocker lock(&m_lock);
    const bool known = std::any_of(
        m_items.cbegin(), m_items.cend(), [&](const WebCitation& item) { return item.url == citation.url; });
    if (!known)
        m_items.append(citation);
}

QList<WebCitation> CitationBox::all() const
{
    QMutexLocker lock(&m_lock);
    return m_items;
}

} // namespace qh

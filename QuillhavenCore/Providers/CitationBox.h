#pragma once

#include "Providers/WebCitation.h"

#include <QList>
#include <QMutex>

namespace qh {

// The web pages gathered while one model step runs. Every copy of a request shares one
// box, so a provider can record pages from its reading thread while the caller waits.
class CitationBox {
public:
    // Appends the citation unless one with the same address (compared exactly) is
    // already present: the first citation of an address wins.
    void add(const WebCitation& citation);

    // The citations in the order they were first added.
    QList<WebCitation> all() const;

private:
    mutable QMutex m_lock;
    QList<WebCitation> m_items;
};

} // namespace qh

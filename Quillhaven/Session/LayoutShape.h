#pragma once

#include <QList>
#include <QtGlobal>

namespace qh {

struct Project;
struct PendingSlot;

// A summary of everything the tidy layout looks at: the cards with their tree, sizes,
// folds and hand placement, the places of the root card and of cards without a parent,
// and the pending slots with their heights. Moving a card that hangs in the tree keeps
// the shape, so the tidy after such a change can stop at once. A well-mixed hash, good
// only for comparing shapes within one run.
class LayoutShape {
public:
    static LayoutShape of(const Project& project, const QList<PendingSlot>& pending);

    bool operator==(const LayoutShape&) const = default;

private:
    quint64 m_hash = 0;
};

} // namespace qh

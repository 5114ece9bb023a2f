#include "Session/LayoutShape.h"

#include "Model/Project.h"
#include "Session/PendingSlot.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qh {

namespace {

// Feeds 64-bit words through the splitmix64 finaliser, so each word changes every bit
// of the result and the order of the words counts.
class Feed {
public:
    void add(quint64 word)
    {
        quint64 z = m_state ^ (word + 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        m_state = z ^ (z >> 31);
    }
    // Read from the fields, without making the 16 bytes of a QByteArray per identity.
    void add(const QUuid& id)
    {
        quint64 low = 0;
        for (int i = 0; i < 8; ++i)
            low = (low << 8) | id.data4[i];
        add((quint64(id.data1) << 32) | (quint64(id.data2) << 16) | id.data3);
        add(low);
    }
    void add(const std::optional<QUuid>& id)
    {
        add(quint64(id.has_value()));
        if (id)
            add(*id);
    }
    // Truncated toward zero to a whole number; a value too large (or not a number)
    // for that still counts as a value of its own.
    void addWhole(double value)
    {
        if (std::isnan(value))
            return add(0x7ff8000000000000ULL);
        constexpr double limit = 9.0e18;
        const double whole = std::trunc(std::clamp(value, -limit, limit));
        add(quint64(qint64(whole)));
    }
    quint64 result() const { return m_state; }

private:
    quint64 m_state = 0;
};

} // namespace

LayoutShape LayoutShape::of(const Project& project, const QList<PendingSlot>& pending)
{
    // Each card is hashed on its own, its identity first, and the cards' hashes summed:
    // the sum doesn't depend on the order the deck's map holds them in, so the cards need
    // no sorting, which on a large deck cost more than the rest of the tidy's check.
    quint64 cards = 0;
    for (const Card& card : project.cards) {
        Feed one;
        one.add(card.id);
        one.add(quint64(card.serial));
        one.add(card.parentID);
        one.add(card.viaDoorID);
        one.add(quint64(card.branch));
        one.addWhole(card.width);
        one.addWhole(card.height);
        one.add(quint64(card.collapsed ? (*card.collapsed ? 2 : 1) : 0));
        one.add(quint64(card.userPositioned));
        if (card.origin == CardOrigin::Root || !card.parentID) {
            one.addWhole(card.x);
            one.addWhole(card.y);
        }
        cards += one.result();
    }

    Feed feed;
    feed.add(quint64(project.cards.size()));
    feed.add(cards);
    feed.add(quint64(pending.size()));
    for (const PendingSlot& slot : pending) {
        feed.add(slot.id);
        feed.add(slot.parentID);
        feed.addWhole(slot.rect.height());
    }
    LayoutShape shape;
    shape.m_hash = feed.result();
    return shape;
}

} // namespace qh

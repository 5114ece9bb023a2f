#include "Session/LayoutShape.h"

#include "Model/CardTree.h"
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
    void add(const QUuid& id)
    {
        const QByteArray bytes = id.toRfc4122();
        quint64 high = 0;
        quint64 low = 0;
        for (int i = 0; i < 8; ++i) {
            high = (high << 8) | quint8(bytes[i]);
            low = (low << 8) | quint8(bytes[i + 8]);
        }
        add(high);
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
    QList<const Card*> cards;
    cards.reserve(project.cards.size());
    for (const Card& card : project.cards)
        cards.append(&card);
    std::sort(cards.begin(), cards.end(), CardTree::serialOrder);

    Feed feed;
    feed.add(quint64(cards.size()));
    for (const Card* card : cards) {
        feed.add(card->id);
        feed.add(card->parentID);
        feed.add(card->viaDoorID);
        feed.add(quint64(card->branch));
        feed.addWhole(card->width);
        feed.addWhole(card->height);
        feed.add(quint64(card->collapsed ? (*card->collapsed ? 2 : 1) : 0));
        feed.add(quint64(card->userPositioned));
        if (card->origin == CardOrigin::Root || !card->parentID) {
            feed.addWhole(card->x);
            feed.addWhole(card->y);
        }
    }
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

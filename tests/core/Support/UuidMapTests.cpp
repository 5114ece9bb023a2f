#include "Support/UuidMap.h"

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

using Map = UuidMap<QString>;

QUuid key(int n)
{
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

Map numbered(int count)
{
    Map map;
    for (int n = 0; n < count; ++n)
        map.insert(key(n), QString::number(n));
    return map;
}

// Entry by entry, without the shortcuts operator== takes.
bool sameEntries(const Map& a, const Map& b)
{
    if (a.size() != b.size())
        return false;
    for (const QUuid& id : a.keys()) {
        if (!b.contains(id) || *a.find(id) != *b.find(id))
            return false;
    }
    return true;
}

// The shortcuts follow the keys a copy changed; every kind of change must still give the
// answer of comparing every entry, and the keys reported must cover every difference.
TEST(UuidMap, ComparingACopyFollowsWhatChanged)
{
    struct Case {
        const char* name;
        std::function<void(Map&)> edit;
    };
    const QList<Case> cases = {
        { "nothing", [](Map&) {} },
        { "same value again", [](Map& m) { m.update(key(3), [](QString& v) { v = QStringLiteral("3"); }); } },
        { "one value changed", [](Map& m) { m.update(key(3), [](QString& v) { v += u'!'; }); } },
        { "an entry added", [](Map& m) { m.insert(key(99), QStringLiteral("new")); } },
        { "an entry removed", [](Map& m) { m.remove(key(5)); } },
        { "an absent key removed", [](Map& m) { m.remove(key(77)); } },
        { "added, then removed",
            [](Map& m) { m.insert(key(99), QStringLiteral("new")), m.remove(key(99)); } },
        { "removed, then put back",
            [](Map& m) {
                m.remove(key(4));
                m.insert(key(4), QStringLiteral("4"));
            } },
        { "cleared", [](Map& m) { m.clear(); } },
        { "cleared and refilled", [](Map& m) { m = numbered(20); } },
        { "most values changed",
            [](Map& m) {
                for (int n = 0; n < 18; ++n)
                    m.update(key(n), [](QString& v) { v += u'*'; });
            } },
        { "changed, then copied again",
            [](Map& m) {
                m.update(key(1), [](QString& v) { v += u'!'; });
                const Map copy = m;
                m = copy;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Map before = numbered(20);
        Map after = before;
        c.edit(after);
        EXPECT_EQ(after == before, sameEntries(after, before));
        EXPECT_EQ(before == after, sameEntries(after, before));
        if (const std::optional<QSet<QUuid>> changed = after.keysChangedFrom(before)) {
            for (int n = 0; n < 100; ++n) {
                const QString* now = after.find(key(n));
                const QString* was = before.find(key(n));
                if ((now == nullptr) != (was == nullptr) || (now && *now != *was)) {
                    EXPECT_TRUE(changed->contains(key(n))) << n;
                }
            }
        }
    }
}

TEST(UuidMap, HistoryIsKnownOnlyBetweenACopyAndItsSource)
{
    const Map grandparent = numbered(10);
    Map parent = grandparent;
    parent.update(key(1), [](QString& v) { v += u'!'; });
    Map child = parent;
    child.update(key(2), [](QString& v) { v += u'!'; });

    EXPECT_EQ(child.keysChangedFrom(parent), QSet<QUuid> { key(2) });
    EXPECT_EQ(parent.keysChangedFrom(child), QSet<QUuid> { key(2) }) << "either side may ask";
    EXPECT_FALSE(child.keysChangedFrom(grandparent)) << "two steps apart: only a full walk can tell";
    EXPECT_FALSE(child == grandparent);

    Map moved = std::move(child);
    EXPECT_EQ(moved.keysChangedFrom(parent), QSet<QUuid> { key(2) }) << "a move keeps the history";
    EXPECT_FALSE(child.keysChangedFrom(parent)) << "the moved-from map holds nothing of it";
    EXPECT_TRUE(child.isEmpty());
}

} // namespace
} // namespace qh

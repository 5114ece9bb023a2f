/*
 * Checks UuidMap, a map keyed by QUuid whose copies can report which keys changed since they
 * parted, against a plain entry-by-entry comparison. The helpers build numbered maps with
 * predictable keys. Each test copies a map, edits one or both sides, and checks two things: that
 * operator== agrees with sameEntries, and that keysChangedFrom, keysChangedSince and trails name
 * every differing key, or give nothing when no shared history links the maps. It also checks that
 * copies never see each other's edits and that iteration, keys() and sortedKeys() visit each entry
 * once.
 */
#include "Support/UuidMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qh {
namespace {

using Map = UuidMap<QString>;

// Key n carries n in its first field and zeros elsewhere, so numbered keys differ only there; a
// negative n wraps through uint, which makes key(-1) a key no numbered map of these sizes holds.
QUuid key(int n)
{
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Keys 0 to count-1, each mapped to its number as text (numbered(20) maps key(7) to "7"); two
// calls give equal maps that share no history.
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
    // Equal sizes plus every key of a found in b with an equal value is enough for equality, since
    // b then has no room for an extra key.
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
    // "same value again" writes "3" over the "3" already at key 3, and "cleared and refilled"
    // assigns a freshly built equal map; both must still compare equal even though the map was
    // edited.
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
        // Built anew for each case so one case's edits cannot leak into the next; after starts as
        // its copy, which gives the two a shared history.
        const Map before = numbered(20);
        Map after = before;
        c.edit(after);
        EXPECT_EQ(after == before, sameEntries(after, before));
        // Both orders are asked, since either side of a copy may be the one answering.
        EXPECT_EQ(before == after, sameEntries(after, before));
        // With no answer (nullopt) only the equality checks apply; with one, every key 0 to 99
        // whose presence or value differs must be in the set, which may hold more keys than differ
        // but never fewer, and key 99 covers the added entry.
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

    // Key 1 changed before child was copied from parent, so only child's own edit of key 2
    // separates the two.
    EXPECT_EQ(child.keysChangedFrom(parent), QSet<QUuid> { key(2) });
    EXPECT_EQ(parent.keysChangedFrom(child), QSet<QUuid> { key(2) }) << "either side may ask";
    // Grandparent and child share no direct copy step, so there is no set; operator== must then
    // walk the entries and finds keys 1 and 2 differ.
    EXPECT_FALSE(child.keysChangedFrom(grandparent)) << "two steps apart: only a full walk can tell";
    EXPECT_FALSE(child == grandparent);

    Map moved = std::move(child);
    EXPECT_EQ(moved.keysChangedFrom(parent), QSet<QUuid> { key(2) }) << "a move keeps the history";
    EXPECT_FALSE(child.keysChangedFrom(parent)) << "the moved-from map holds nothing of it";
    EXPECT_TRUE(child.isEmpty());
}

// Two copies of one map, each changed since, differ at most where either changed; a
// cache that keeps a copy of one keeps its trail, since the copy starts a history of its
// own.
TEST(UuidMap, SiblingsDifferWhereEitherChanged)
{
    const Map source = numbered(50);
    Map first = source;
    first.update(key(3), [](QString& v) { v += u'!'; });
    Map second = source;
    second.remove(key(4));
    second.update(key(3), [](QString& v) { v += u'!'; });

    // Key 3 ends equal on both sides yet is reported, because both changed it; the set covers what
    // changed, not only what now differs.
    EXPECT_EQ(second.keysChangedFrom(first), (QSet<QUuid> { key(3), key(4) }));
    EXPECT_FALSE(second == first);
    // Restores key 4 with first's value, so the entries match although both sides were edited.
    second.insert(key(4), first.value(key(4)));
    EXPECT_TRUE(second == first) << "changed on both sides back to the same entries";

    const Map kept = first; // a copy: its history starts here
    // The expected sets below show a trail answering for first, for its sibling second and for
    // kept, a copy made at the same moment, but not for a map built apart.
    const Map::Trail trail = first.trail();
    first.update(key(9), [](QString& v) { v += u'?'; });
    EXPECT_EQ(first.keysChangedFrom(trail), (QSet<QUuid> { key(3), key(9) }));
    EXPECT_EQ(second.keysChangedFrom(trail), (QSet<QUuid> { key(3), key(4) }));
    EXPECT_EQ(kept.keysChangedFrom(trail), QSet<QUuid> {});
    EXPECT_FALSE(numbered(50).keysChangedFrom(trail)) << "built apart: nothing is known";
}

// Random ids, as cards have, fill every bucket; numbered ones share all but their first field.
TEST(UuidMap, CopiesStayApartWhicheverSideChanges)
{
    // Numbered ids vary only in their first field, random ones everywhere, so both spreads of keys
    // are tried.
    for (const bool randomIds : { false, true }) {
        SCOPED_TRACE(randomIds ? "random ids" : "numbered ids");
        QList<QUuid> ids;
        for (int n = 0; n < 2000; ++n)
            ids.append(randomIds ? QUuid::createUuid() : key(n));
        Map original;
        for (int n = 0; n < ids.size(); ++n)
            original.insert(ids[n], QString::number(n));
        Map copy = original;
        const Map untouched = original;

        original.update(ids[0], [](QString& v) { v = QStringLiteral("original"); });
        original.remove(ids[1]);
        copy.update(ids[2], [](QString& v) { v = QStringLiteral("copy"); });
        // Added only to copy, so original must not gain it and the two sizes move apart by two.
        copy.insert(key(-1), QStringLiteral("added"));

        EXPECT_EQ(original.value(ids[0]), QStringLiteral("original"));
        EXPECT_FALSE(original.contains(ids[1]));
        EXPECT_EQ(original.value(ids[2]), QStringLiteral("2"));
        EXPECT_FALSE(original.contains(key(-1)));
        EXPECT_EQ(original.size(), ids.size() - 1);

        EXPECT_EQ(copy.value(ids[0]), QStringLiteral("0"));
        EXPECT_EQ(copy.value(ids[1]), QStringLiteral("1"));
        EXPECT_EQ(copy.value(ids[2]), QStringLiteral("copy"));
        EXPECT_EQ(copy.value(key(-1)), QStringLiteral("added"));
        EXPECT_EQ(copy.size(), ids.size() + 1);

        EXPECT_EQ(untouched.size(), ids.size());
        for (int n = 0; n < ids.size(); ++n)
            ASSERT_EQ(untouched.value(ids[n]), QString::number(n)) << n;

        // Each entry once, whatever the spread over buckets.
        QSet<QUuid> seen;
        qsizetype visits = 0;
        // The walk is counted and checked against find, so an entry seen twice or an entry missing
        // would change visits or seen.
        for (auto it = copy.begin(); it != copy.end(); ++it) {
            seen.insert(it.key());
            EXPECT_EQ(*copy.find(it.key()), it.value());
            ++visits;
        }
        EXPECT_EQ(visits, copy.size());
        EXPECT_EQ(seen.size(), copy.size());
        const QList<QUuid> keys = copy.keys();
        EXPECT_EQ(QSet<QUuid>(keys.cbegin(), keys.cend()), seen);
        const QList<QUuid> sorted = copy.sortedKeys();
        EXPECT_TRUE(std::is_sorted(sorted.cbegin(), sorted.cend()));
        EXPECT_EQ(sorted.size(), copy.size());
    }
}

TEST(UuidMap, HistoryFollowsSeveralChanges)
{
    const Map before = numbered(200);
    Map after = before;
    after.update(key(1), [](QString& v) { v += u'!'; });
    after.remove(key(2));
    after.insert(key(500), QStringLiteral("new"));
    after.update(key(1), [](QString& v) { v += u'?'; });
    // Two updates of key 1 still count as one changed key; removing a key that is absent leaves
    // contents() as it was.
    const quint64 contents = after.contents();
    after.remove(key(999)); // not there: no change

    EXPECT_EQ(after.contents(), contents);
    const QSet<QUuid> changed { key(1), key(2), key(500) };
    EXPECT_EQ(after.keysChangedFrom(before), changed);
    // A contents value taken from before answers like before itself, and after's own contents
    // value reports no change.
    EXPECT_EQ(after.keysChangedSince(before.contents()), changed);
    EXPECT_EQ(after.keysChangedSince(contents), QSet<QUuid> {});
    EXPECT_FALSE(after == before);
}

// Equal maps built in a different order, or apart from each other, compare equal entry by
// entry; one value apart they do not, in whichever bucket it lies.
TEST(UuidMap, EqualityAcrossMapsBuiltApart)
{
    const Map forward = numbered(300);
    Map backward;
    // The same entries inserted in reverse order must still compare equal.
    for (int n = 299; n >= 0; --n)
        backward.insert(key(n), QString::number(n));
    EXPECT_TRUE(forward == backward);
    EXPECT_TRUE(backward == forward);

    Map emptied = numbered(3);
    for (int n = 0; n < 3; ++n)
        emptied.remove(key(n));
    // Removing every entry leaves a map equal to a new empty one, and its iteration yields
    // nothing.
    EXPECT_TRUE(emptied == Map());
    EXPECT_TRUE(Map() == emptied);
    EXPECT_TRUE(emptied.begin() == emptied.end());

    // Two steps apart, changed and changed back: no history reaches, the walk must tell.
    Map parent = forward;
    parent.update(key(7), [](QString& v) { v += u'!'; });
    Map child = parent;
    // Chopping the '!' puts key 7 back as it was in forward, two copy steps away, so only the
    // entry walk can find child equal.
    child.update(key(7), [](QString& v) { v.chop(1); });
    EXPECT_FALSE(child.keysChangedFrom(forward));
    EXPECT_TRUE(child == forward);
    EXPECT_FALSE(parent == forward);

    // Steps of 37 try keys 0, 37, up to 296, spread across the map.
    for (int n = 0; n < 300; n += 37) {
        Map other = backward;
        other.update(key(n), [](QString& v) { v += u'!'; });
        const Map rebuilt = other; // a fresh copy's history does not reach `forward`
        EXPECT_FALSE(rebuilt == forward) << n;
        Map shifted = numbered(300);
        shifted.remove(key(n));
        // Same size and same set of values, one key moved, so any check that looks only at size or
        // values cannot tell shifted from forward.
        shifted.insert(key(1000 + n), QString::number(n));
        EXPECT_FALSE(shifted == forward) << n;
    }
}

} // namespace
} // namespace qh

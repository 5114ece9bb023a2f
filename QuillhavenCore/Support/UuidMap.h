#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedData>
#include <QUuid>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

namespace qh {

// A map from UUID to a value that is cheap to copy and cheap to change: copying the map
// shares everything, and changing one entry copies a small table of pointers and the one
// bucket the entry falls in, but none of the values. A deck of 10,000 cards is copied on
// every edit and kept 60 times by undo, so neither may deep-copy the cards, and an edit to
// a shared deck may not copy its whole table either. Iteration order is unspecified but
// kept by a change for every entry outside the changed one's bucket; sortedKeys() is
// stable.
//
// A copy remembers the map it was copied from and the keys it changed since, so the
// work done after an edit (comparing the decks before and after, finding what changed)
// follows the few entries that changed instead of walking all of them.
template<class T>
class UuidMap {
    using Table = QHash<QUuid, std::shared_ptr<const T>>;

    // Entries spread over a fixed number of buckets, each its own shared table: a change
    // copies the top array (a pointer per bucket) and one bucket, about 2√n pointers for
    // n entries in the sizes decks have, instead of all n.
    static constexpr qsizetype BucketCount = 64;
    struct Buckets : QSharedData {
        std::array<Table, BucketCount> tables;
        qsizetype size = 0;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const QUuid& key() const { return m_it.key(); }
        const T& value() const { return *m_it.value(); }
        const T& operator*() const { return *m_it.value(); }
        const T* operator->() const { return m_it.value().get(); }
        const_iterator& operator++()
        {
            if (++m_it == m_buckets->tables[m_bucket].constEnd()) {
                ++m_bucket;
                settle();
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            auto copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const const_iterator& other) const
        {
            return m_bucket == other.m_bucket && m_it == other.m_it;
        }

    private:
        friend class UuidMap;
        const_iterator(const Buckets* buckets, qsizetype bucket)
            : m_buckets(buckets)
            , m_bucket(bucket)
        {
            settle();
        }
        // Moves to the first entry of the first bucket from m_bucket on that has one.
        void settle()
        {
            for (; m_buckets && m_bucket < BucketCount; ++m_bucket) {
                const Table& table = m_buckets->tables[m_bucket];
                if (!table.isEmpty()) {
                    m_it = table.constBegin();
                    return;
                }
            }
            m_bucket = BucketCount;
            m_it = {};
        }

        const Buckets* m_buckets = nullptr;
        qsizetype m_bucket = BucketCount;
        typename Table::const_iterator m_it;
    };

    UuidMap() = default;
    UuidMap(const UuidMap& other)
        : m_buckets(other.m_buckets)
        , m_contents(other.m_contents)
        , m_origin(other.m_contents)
    {
    }
    UuidMap& operator=(const UuidMap& other)
    {
        m_buckets = other.m_buckets;
        m_contents = other.m_contents;
        m_origin = other.m_contents;
        m_changed.clear();
        return *this;
    }
    UuidMap(UuidMap&& other) noexcept
        : m_buckets(std::move(other.m_buckets))
        , m_contents(other.m_contents)
        , m_origin(other.m_origin)
        , m_changed(std::move(other.m_changed))
    {
        other.m_contents = newContents();
        other.forgetHistory();
    }
    UuidMap& operator=(UuidMap&& other) noexcept
    {
        m_buckets = std::move(other.m_buckets);
        other.m_buckets.reset();
        m_contents = other.m_contents;
        m_origin = other.m_origin;
        m_changed = std::move(other.m_changed);
        other.m_contents = newContents();
        other.forgetHistory();
        return *this;
    }

    // Names what the map holds: copies share the name until one of them changes, and a
    // map that changes (or is moved from) gets a name no map has had before. Maps with
    // the same name hold the very same values, so work done for one serves the others.
    quint64 contents() const { return m_contents; }

    // What a map knows of how it came to be: its name, the name of the map it was copied
    // from and the keys it changed since. A copy starts its history afresh, so a cache
    // that keeps a copy of a map keeps the map's trail beside it.
    struct Trail {
        quint64 contents = 0;
        quint64 origin = 0;
        QSet<QUuid> changed;
    };
    Trail trail() const { return Trail { m_contents, m_origin, m_changed }; }

    // The keys whose entries may differ between this map and `other` (added, removed or
    // changed), when one of the two was copied from the other's contents and changed
    // since, or both were copied from the same contents; nothing when only comparing
    // every entry can tell.
    std::optional<QSet<QUuid>> keysChangedFrom(const UuidMap& other) const
    {
        return keysChangedFrom(other.trail());
    }
    // The same against the map `known` describes.
    std::optional<QSet<QUuid>> keysChangedFrom(const Trail& known) const
    {
        if (m_contents == known.contents)
            return QSet<QUuid> {};
        if (m_origin == known.contents)
            return m_changed;
        if (known.origin == m_contents)
            return known.changed;
        if (m_origin != 0 && m_origin == known.origin)
            return m_changed | known.changed;
        return std::nullopt;
    }

    // The keys changed since this map held the contents named `contents` (see
    // keysChangedFrom), when it was copied from them and changed since or holds them still.
    std::optional<QSet<QUuid>> keysChangedSince(quint64 contents) const
    {
        if (m_contents == contents)
            return QSet<QUuid> {};
        if (m_origin != 0 && m_origin == contents)
            return m_changed;
        return std::nullopt;
    }

    qsizetype size() const { return m_buckets ? m_buckets->size : 0; }
    bool isEmpty() const { return size() == 0; }
    bool contains(const QUuid& id) const { return table(bucketOf(id)).contains(id); }

    // The value under id, or nullptr. The pointer stays valid until the map changes.
    const T* find(const QUuid& id) const
    {
        const Table& in = table(bucketOf(id));
        const auto it = in.constFind(id);
        return it == in.constEnd() ? nullptr : it.value().get();
    }

    // A copy of the value under id, or a default value when there is none.
    T value(const QUuid& id) const
    {
        const T* found = find(id);
        return found ? *found : T {};
    }

    void insert(const QUuid& id, T value)
    {
        Buckets& buckets = writable();
        Table& in = buckets.tables[bucketOf(id)];
        const qsizetype before = in.size();
        in.insert(id, std::make_shared<const T>(std::move(value)));
        buckets.size += in.size() - before;
        changed(id);
    }
    // Removing a key that is not there changes nothing, the map's name included.
    bool remove(const QUuid& id)
    {
        const qsizetype bucket = bucketOf(id);
        if (!table(bucket).contains(id))
            return false;
        Buckets& buckets = writable();
        buckets.tables[bucket].remove(id);
        --buckets.size;
        changed(id);
        return true;
    }
    void clear()
    {
        m_buckets.reset();
        m_contents = newContents();
        forgetHistory();
    }
    // Room for `size` entries; a hint that only a map filled from empty needs.
    void reserve(qsizetype size)
    {
        if (size < BucketCount * 8)
            return;
        // Buckets fill unevenly; a quarter more than the mean leaves few to grow.
        const qsizetype each = size / BucketCount + size / (BucketCount * 4);
        for (Table& in : writable().tables)
            in.reserve(each);
    }

    // Applies change to a copy of the value under id and stores the result. Returns
    // false, changing nothing, when there is no such entry.
    template<class F>
    bool update(const QUuid& id, F&& change)
    {
        const qsizetype bucket = bucketOf(id);
        const T* found = [&]() -> const T* {
            const Table& in = table(bucket);
            const auto it = in.constFind(id);
            return it == in.constEnd() ? nullptr : it.value().get();
        }();
        if (!found)
            return false;
        T copy = *found;
        change(copy);
        writable().tables[bucket].insert(id, std::make_shared<const T>(std::move(copy)));
        changed(id);
        return true;
    }

    QList<QUuid> keys() const
    {
        QList<QUuid> keys;
        keys.reserve(size());
        if (m_buckets) {
            for (const Table& in : m_buckets->tables) {
                for (auto it = in.keyBegin(); it != in.keyEnd(); ++it)
                    keys.append(*it);
            }
        }
        return keys;
    }

    QList<QUuid> sortedKeys() const
    {
        QList<QUuid> keys = this->keys();
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    const_iterator begin() const { return const_iterator(m_buckets.constData(), 0); }
    const_iterator end() const { return const_iterator(m_buckets.constData(), BucketCount); }

    bool operator==(const UuidMap& other) const
    {
        if (m_buckets == other.m_buckets)
            return true;
        if (size() != other.size())
            return false;
        if (const std::optional<QSet<QUuid>> keys = keysChangedFrom(other)) {
            for (const QUuid& key : *keys) {
                const T* mine = find(key);
                const T* theirs = other.find(key);
                if (mine != theirs && (!mine || !theirs || !(*mine == *theirs)))
                    return false;
            }
            return true;
        }
        // A key falls in the same bucket in every map, so buckets compare one by one, and
        // a bucket both maps still share is equal without a look inside.
        for (qsizetype bucket = 0; bucket < BucketCount; ++bucket) {
            const Table& mine = table(bucket);
            const Table& theirs = other.table(bucket);
            if (mine.isSharedWith(theirs))
                continue;
            if (mine.size() != theirs.size())
                return false;
            for (auto it = mine.constBegin(); it != mine.constEnd(); ++it) {
                const auto found = theirs.constFind(it.key());
                if (found == theirs.constEnd())
                    return false;
                if (found.value() != it.value() && !(*found.value() == *it.value()))
                    return false;
            }
        }
        return true;
    }

private:
    static quint64 newContents()
    {
        static std::atomic<quint64> last { 0 };
        return ++last;
    }

    // Every bit of the id counts, so ids that share a prefix (or a time stamp) still spread.
    static qsizetype bucketOf(const QUuid& id)
    {
        quint32 tail[2];
        std::memcpy(tail, id.data4, sizeof tail);
        const quint32 folded = id.data1 ^ (quint32(id.data2) << 16 | id.data3) ^ tail[0] ^ tail[1];
        return qsizetype((folded * 0x9E3779B9u) >> 26);
    }
    static_assert(BucketCount == 64, "bucketOf takes the top six bits");

    const Table& table(qsizetype bucket) const
    {
        static const Table none;
        return m_buckets ? m_buckets->tables[bucket] : none;
    }

    // The buckets, made this map's own: copied (a pointer per bucket) when shared.
    Buckets& writable()
    {
        if (!m_buckets)
            m_buckets = new Buckets;
        else
            m_buckets.detach();
        return *m_buckets;
    }

    void changed(const QUuid& id)
    {
        m_contents = newContents();
        if (m_origin == 0)
            return;
        // Past half the map, following the changed keys costs more than walking it.
        if (m_changed.size() * 2 > size() + 16) {
            forgetHistory();
            return;
        }
        m_changed.insert(id);
    }

    void forgetHistory()
    {
        m_origin = 0;
        m_changed.clear();
    }

    QExplicitlySharedDataPointer<Buckets> m_buckets;
    quint64 m_contents = newContents();
    // This map is the one named m_origin with the entries under m_changed changed; 0 (no
    // map is named so) when that is not known.
    quint64 m_origin = 0;
    QSet<QUuid> m_changed;
};

} // namespace qh

#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

namespace qh {

// A map from UUID to a value that is cheap to copy: copying the map shares everything,
// and changing one entry copies the table of pointers but none of the other values.
// A deck of 10,000 cards is copied on every edit and kept 60 times by undo, so neither
// may deep-copy the cards. Iteration order is unspecified; sortedKeys() is stable.
//
// A copy remembers the map it was copied from and the keys it changed since, so the
// work done after an edit (comparing the decks before and after, finding what changed)
// follows the few entries that changed instead of walking all of them.
template<class T>
class UuidMap {
    using Table = QHash<QUuid, std::shared_ptr<const T>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename Table::const_iterator it)
            : m_it(it)
        {
        }
        const QUuid& key() const { return m_it.key(); }
        const T& value() const { return *m_it.value(); }
        const T& operator*() const { return *m_it.value(); }
        const T* operator->() const { return m_it.value().get(); }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto copy = *this;
            ++m_it;
            return copy;
        }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }

    private:
        typename Table::const_iterator m_it;
    };

    UuidMap() = default;
    UuidMap(const UuidMap& other)
        : m_table(other.m_table)
        , m_contents(other.m_contents)
        , m_origin(other.m_contents)
    {
    }
    UuidMap& operator=(const UuidMap& other)
    {
        m_table = other.m_table;
        m_contents = other.m_contents;
        m_origin = other.m_contents;
        m_changed.clear();
        return *this;
    }
    UuidMap(UuidMap&& other) noexcept
        : m_table(std::move(other.m_table))
        , m_contents(other.m_contents)
        , m_origin(other.m_origin)
        , m_changed(std::move(other.m_changed))
    {
        other.m_contents = newContents();
        other.forgetHistory();
    }
    UuidMap& operator=(UuidMap&& other) noexcept
    {
        m_table = std::move(other.m_table);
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

    // The keys whose entries may differ between this map and `other` (added, removed or
    // changed), when one of the two was copied from the other's contents and changed
    // since; nothing when only comparing every entry can tell.
    std::optional<QSet<QUuid>> keysChangedFrom(const UuidMap& other) const
    {
        if (m_contents == other.m_contents)
            return QSet<QUuid> {};
        if (m_origin == other.m_contents)
            return m_changed;
        if (other.m_origin == m_contents)
            return other.m_changed;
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

    qsizetype size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.isEmpty(); }
    bool contains(const QUuid& id) const { return m_table.contains(id); }

    // The value under id, or nullptr. The pointer stays valid until the map changes.
    const T* find(const QUuid& id) const
    {
        const auto it = m_table.constFind(id);
        return it == m_table.constEnd() ? nullptr : it.value().get();
    }

    // A copy of the value under id, or a default value when there is none.
    T value(const QUuid& id) const
    {
        const T* found = find(id);
        return found ? *found : T {};
    }

    void insert(const QUuid& id, T value)
    {
        m_table.insert(id, std::make_shared<const T>(std::move(value)));
        changed(id);
    }
    bool remove(const QUuid& id)
    {
        changed(id);
        return m_table.remove(id);
    }
    void clear()
    {
        m_table.clear();
        m_contents = newContents();
        forgetHistory();
    }
    void reserve(qsizetype size) { m_table.reserve(size); }

    // Applies change to a copy of the value under id and stores the result. Returns
    // false, changing nothing, when there is no such entry.
    template<class F>
    bool update(const QUuid& id, F&& change)
    {
        const auto it = m_table.constFind(id);
        if (it == m_table.constEnd())
            return false;
        T copy = *it.value();
        change(copy);
        m_table.insert(id, std::make_shared<const T>(std::move(copy)));
        changed(id);
        return true;
    }

    QList<QUuid> keys() const { return m_table.keys(); }

    QList<QUuid> sortedKeys() const
    {
        QList<QUuid> keys = m_table.keys();
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    const_iterator begin() const { return const_iterator(m_table.constBegin()); }
    const_iterator end() const { return const_iterator(m_table.constEnd()); }

    bool operator==(const UuidMap& other) const
    {
        if (m_table.isSharedWith(other.m_table))
            return true;
        if (m_table.size() != other.m_table.size())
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
        for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it) {
            const auto found = other.m_table.constFind(it.key());
            if (found == other.m_table.constEnd())
                return false;
            if (found.value() != it.value() && !(*found.value() == *it.value()))
                return false;
        }
        return true;
    }

private:
    static quint64 newContents()
    {
        static std::atomic<quint64> last { 0 };
        return ++last;
    }

    void changed(const QUuid& id)
    {
        m_contents = newContents();
        if (m_origin == 0)
            return;
        // Past half the map, following the changed keys costs more than walking it.
        if (m_changed.size() * 2 > m_table.size() + 16) {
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

    Table m_table;
    quint64 m_contents = newContents();
    // This map is the one named m_origin with the entries under m_changed changed; 0 (no
    // map is named so) when that is not known.
    quint64 m_origin = 0;
    QSet<QUuid> m_changed;
};

} // namespace qh

#pragma once

#include <QHash>
#include <QList>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <memory>

namespace qh {

// A map from UUID to a value that is cheap to copy: copying the map shares everything,
// and changing one entry copies the table of pointers but none of the other values.
// A deck of 10,000 cards is copied on every edit and kept 60 times by undo, so neither
// may deep-copy the cards. Iteration order is unspecified; sortedKeys() is stable.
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
    UuidMap(const UuidMap&) = default;
    UuidMap& operator=(const UuidMap&) = default;
    UuidMap(UuidMap&& other) noexcept
        : m_table(std::move(other.m_table))
        , m_contents(other.m_contents)
    {
        other.m_contents = newContents();
    }
    UuidMap& operator=(UuidMap&& other) noexcept
    {
        m_table = std::move(other.m_table);
        m_contents = other.m_contents;
        other.m_contents = newContents();
        return *this;
    }

    // Names what the map holds: copies share the name until one of them changes, and a
    // map that changes (or is moved from) gets a name no map has had before. Maps with
    // the same name hold the very same values, so work done for one serves the others.
    quint64 contents() const { return m_contents; }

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
        m_contents = newContents();
    }
    bool remove(const QUuid& id)
    {
        m_contents = newContents();
        return m_table.remove(id);
    }
    void clear()
    {
        m_table.clear();
        m_contents = newContents();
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
        m_contents = newContents();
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

    Table m_table;
    quint64 m_contents = newContents();
};

} // namespace qh

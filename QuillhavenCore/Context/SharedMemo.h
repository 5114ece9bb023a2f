#pragma once

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace qh {

// A process-wide memo of work that may be done again at any time: results stored by
// key, safe from any thread, emptied whole when it holds `limit` keys and a new one
// comes. The lock is held only while the table is read or written, never while a value
// is worked out.
template<class Key, class Value>
class SharedMemo {
public:
    explicit SharedMemo(qsizetype limit)
        : m_limit(limit)
    {
    }

    std::optional<Value> find(const Key& key) const
    {
        QMutexLocker locker(&m_lock);
        const auto found = m_values.constFind(key);
        if (found == m_values.constEnd())
            return std::nullopt;
        return found.value();
    }

    void store(const Key& key, Value value)
    {
        QMutexLocker locker(&m_lock);
        if (m_values.size() >= m_limit && !m_values.contains(key))
            m_values.clear();
        m_values.insert(key, std::move(value));
    }

    qsizetype size() const
    {
        QMutexLocker locker(&m_lock);
        return m_values.size();
    }

private:
    qsizetype m_limit;
    mutable QMutex m_lock;
    QHash<Key, Value> m_values;
};

} // namespace qh

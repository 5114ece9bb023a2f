/*
 * Keeps keychain items in a map by account, behind one mutex that every member takes, and lets a
 * test switch on a failure status that the three overridden store operations return before
 * touching the map.
 */
#include "support/KeychainInMemory.h"

namespace qh {

void KeychainInMemory::failWith(std::optional<ItemStatus> status)
{
    QMutexLocker lock(&m_mutex);
    m_failure = status;
}

// Ignores the failure switch, as item and count do, so a test can plant and inspect items while
// the store is failing; an existing account is overwritten.
void KeychainInMemory::putRaw(const QString& account, const QByteArray& data, const QString& label)
{
    QMutexLocker lock(&m_mutex);
    m_items.insert(account, { data, label });
}

std::optional<KeychainInMemory::Item> KeychainInMemory::item(const QString& account) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

qsizetype KeychainInMemory::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_items.size();
}

Keychain::ItemRead KeychainInMemory::readItem(const QString& account)
{
    QMutexLocker lock(&m_mutex);
    if (m_failure)
        return { *m_failure, {} };
    auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return { ItemStatus::NotFound, {} };
    return { ItemStatus::Ok, it->data };
}

Keychain::ItemStatus KeychainInMemory::writeItem(
    const QString& account, const QByteArray& data, const QString& label)
{
    QMutexLocker lock(&m_mutex);
    if (m_failure)
        return *m_failure;
    m_items.insert(account, { data, label });
    return ItemStatus::Ok;
}

Keychain::ItemStatus KeychainInMemory::deleteItem(const QString& account)
{
    QMutexLocker lock(&m_mutex);
    if (m_failure)
        return *m_failure;
    // Deleting an account that isn't there answers NotFound, not Ok.
    return m_items.remove(account) > 0 ? ItemStatus::Ok : ItemStatus::NotFound;
}

} // namespace qh

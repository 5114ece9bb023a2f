#pragma once

#include "Store/Keychain.h"

#include <QMap>
#include <QMutex>

namespace qh {

// A key store that lives only in memory, for tests and for callers that must not touch
// the desktop's secret store. It can be told to fail the way a real store fails.
class KeychainInMemory final : public Keychain {
public:
    struct Item {
        QByteArray data;
        QString label;
        bool operator==(const Item&) const = default;
    };

    // From now on every operation answers with this status; nullopt restores normal work.
    void failWith(std::optional<ItemStatus> status);

    // Plants bytes as they are, also bytes that are not text.
    void putRaw(const QString& account, const QByteArray& data, const QString& label = {});
    std::optional<Item> item(const QString& account) const;
    qsizetype count() const;

protected:
    ItemRead readItem(const QString& account) override;
    ItemStatus writeItem(const QString& account, const QByteArray& data, const QString& label) override;
    ItemStatus deleteItem(const QString& account) override;

private:
    mutable QMutex m_mutex;
    QMap<QString, Item> m_items;
    std::optional<ItemStatus> m_failure;
};

} // namespace qh

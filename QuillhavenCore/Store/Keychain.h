#pragma once

#include "Store/AppDataScope.h"
#include "Store/KeychainError.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qh {

// The person's API keys, one item per account name in a secret store of this program's
// own service. Reading never fails loudly: a missing key, a locked store and an item
// that is not text all read as no key. Storing reports its failure, so a key that did
// not save never looks saved.
class Keychain {
public:
    virtual ~Keychain() = default;

    std::optional<QString> get(const QString& account);

    // Stores the value unchanged, or deletes the item when the value is absent or empty;
    // deleting an item that does not exist succeeds.
    Expected<void, KeychainError> set(
        const std::optional<QString>& value, const QString& account, const QString& label);

    // The service name of the running program: local builds keep keys apart from
    // regular ones.
    static QString service();
    static QString serviceFor(AppDataScope scope);

    // What one operation on a stored item came to.
    enum class ItemStatus {
        Ok,
        NotFound,
        Unavailable,
        Refused,
        Failed,
    };
    struct ItemRead {
        ItemStatus status = ItemStatus::Failed;
        QByteArray data;
    };

protected:
    virtual ItemRead readItem(const QString& account) = 0;
    // Creates the item or replaces the data and label of the existing one.
    virtual ItemStatus writeItem(const QString& account, const QByteArray& data, const QString& label) = 0;
    virtual ItemStatus deleteItem(const QString& account) = 0;
};

} // namespace qh

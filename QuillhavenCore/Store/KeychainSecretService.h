#pragma once

#include "Store/Keychain.h"

#include <chrono>

namespace qh {

// The key store of the desktop session: the Secret Service (GNOME Keyring, KWallet)
// through QtKeychain. There is no plain-text fallback: without a secret store, reading
// gives no key and storing fails with its sentence.
//
// QtKeychain works asynchronously; every job runs on one private thread with its own
// event loop while the caller waits, so the caller's thread never spins a nested loop.
class KeychainSecretService final : public Keychain {
public:
    explicit KeychainSecretService(
        QString service = Keychain::service(), std::chrono::milliseconds timeout = std::chrono::minutes(2));

    const QString& serviceName() const { return m_service; }

protected:
    ItemRead readItem(const QString& account) override;
    ItemStatus writeItem(const QString& account, const QByteArray& data, const QString& label) override;
    ItemStatus deleteItem(const QString& account) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace qh

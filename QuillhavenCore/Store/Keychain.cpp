/*
 * Turns the three item operations a subclass supplies into the key reads and writes the program
 * uses. get maps any status but Ok to no key. set maps an absent or empty value to a deletion, and
 * maps every failing status to a KeychainError. Both first call ThreadGuard::offGuiThread.
 */
#include "Store/Keychain.h"

#include "Support/Text.h"
#include "Support/ThreadGuard.h"

namespace qh {

namespace {

// Only called with failing statuses; a NotFound from a write falls to Failed with the rest.
KeychainError errorFor(Keychain::ItemStatus status)
{
    switch (status) {
    case Keychain::ItemStatus::Unavailable:
        return { KeychainError::Kind::Unavailable };
    case Keychain::ItemStatus::Refused:
        return { KeychainError::Kind::Refused };
    default:
        return { KeychainError::Kind::Failed };
    }
}

} // namespace

std::optional<QString> Keychain::get(const QString& account)
{
    ThreadGuard::offGuiThread("Keychain::get");
    const ItemRead read = readItem(account);
    if (read.status != ItemStatus::Ok)
        return std::nullopt;
    return Text::strictUtf8(read.data);
}

Expected<void, KeychainError> Keychain::set(
    const std::optional<QString>& value, const QString& account, const QString& label)
{
    ThreadGuard::offGuiThread("Keychain::set");
    if (!value || value->isEmpty()) {
        const ItemStatus status = deleteItem(account);
        // A key that was never stored is already in the state asked for, so NotFound counts as
        // success.
        if (status == ItemStatus::Ok || status == ItemStatus::NotFound)
            return {};
        return Unexpected(errorFor(status));
    }
    const ItemStatus status = writeItem(account, value->toUtf8(), label);
    if (status == ItemStatus::Ok)
        return {};
    return Unexpected(errorFor(status));
}

QString Keychain::serviceFor(AppDataScope scope)
{
    // Local builds get the suffixed name, so their keys never mix with the regular program's.
    return scope == AppDataScope::Local ? QStringLiteral("app.quillhaven.Quillhaven.local")
                                        : QStringLiteral("app.quillhaven.Quillhaven");
}

QString Keychain::service()
{
    return serviceFor(currentAppDataScope());
}

} // namespace qh

/*
 * Gives the sentence shown to the person for each kind of storage failure; Failed, and any value
 * outside the enum, leave the switch and share the last sentence.
 */
#include "Store/KeychainError.h"

namespace qh {

QString KeychainError::description() const
{
    switch (kind) {
    case Kind::Unavailable:
        return QStringLiteral("Keys can't be stored because no secret store (such as GNOME Keyring or "
                              "KWallet) is available. Quillhaven never writes keys to a file.");
    case Kind::Refused:
        return QStringLiteral("Keys can't be stored because the secret store is locked or refused "
                              "access. Unlock it and try again.");
    case Kind::Failed:
        break;
    }
    return QStringLiteral("Keys can't be stored because the secret store reported a failure. "
                          "Quillhaven never writes keys to a file.");
}

} // namespace qh

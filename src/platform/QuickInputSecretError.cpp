#include "platform/QuickInputSecretError.h"

namespace quorvel {

QString QuickInputSecretError::message() const
{
    if (const auto* keychain = as<Keychain>())
        return QStringLiteral("The keyring refused the request (status ") + QString::number(keychain->status)
            + QStringLiteral(").");
    return QStringLiteral("The saved secret is missing from the keyring.");
}

} // namespace quorvel

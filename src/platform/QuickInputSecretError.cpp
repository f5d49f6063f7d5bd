/*
 * Turns whichever error case is held into one sentence for the user.
 */
#include "platform/QuickInputSecretError.h"

namespace quorvel {

QString QuickInputSecretError::message() const
{
    if (const auto* keychain = as<Keychain>())
        return QStringLiteral("The keyring refused the request (status ") + QString::number(keychain->status)
            + QStringLiteral(").");
    if (is<ServiceUnavailable>())
        return QStringLiteral("No keyring (Secret Service) is running.");
    if (is<Locked>())
        return QStringLiteral("The keyring is locked.");
    // Only NotFound is left here; a case added to the variant without its own test above would
    // also get this text.
    return QStringLiteral("The saved secret is missing from the keyring.");
}

} // namespace quorvel

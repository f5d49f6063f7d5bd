#pragma once

#include "platform/QuickInputSecretError.h"

#include <QString>

#include <expected>

namespace quorvel {

// Where Quick Input keeps its secret values: one item per account. The operations block while the
// store answers, so callers run them off the main thread; implementations keep no state and may be
// called from any thread at once.
class QuickInputSecretStoring {
public:
    virtual ~QuickInputSecretStoring() = default;

    // Afterwards the account's item holds exactly this text.
    virtual std::expected<void, QuickInputSecretError> save(const QString& secret, const QString& account) const = 0;
    virtual std::expected<QString, QuickInputSecretError> secret(const QString& account) const = 0;
    // Afterwards no item exists for the account; removing a missing item succeeds.
    virtual std::expected<void, QuickInputSecretError> deleteSecret(const QString& account) const = 0;
};

} // namespace quorvel

#pragma once

#include "platform/QuickInputSecretStoring.h"

namespace quorvel::test {

// A secret store that keeps nothing: every read finds no secret.
class NoQuickInputSecrets final : public QuickInputSecretStoring {
public:
    std::expected<void, QuickInputSecretError> save(const QString&, const QString&) const override { return {}; }
    std::expected<QString, QuickInputSecretError> secret(const QString&) const override
    {
        return std::unexpected(QuickInputSecretError(QuickInputSecretError::NotFound{}));
    }
    std::expected<void, QuickInputSecretError> deleteSecret(const QString&) const override { return {}; }
};

} // namespace quorvel::test

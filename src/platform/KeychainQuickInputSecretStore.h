#pragma once

#include "platform/QuickInputSecretStoring.h"

#include <QString>

namespace quorvel {

// Quick Input's secrets in the desktop's Secret Service (libsecret), in the default collection:
// one item per account, found by the attributes "service" and "account" of this store's schema and
// labelled "Quorvel Quick Input". No Secret Service on the bus is `serviceUnavailable`, a locked
// keyring `locked`, any other refusal of the service `keychain` with its error code; there is no
// other place a secret could go.
class KeychainQuickInputSecretStore final : public QuickInputSecretStoring {
public:
    static inline const QString label = QStringLiteral("Quorvel Quick Input");

    explicit KeychainQuickInputSecretStore(QString service) : m_service(std::move(service)) { }

    const QString& service() const { return m_service; }

    std::expected<void, QuickInputSecretError> save(const QString& secret, const QString& account) const override;
    std::expected<QString, QuickInputSecretError> secret(const QString& account) const override;
    std::expected<void, QuickInputSecretError> deleteSecret(const QString& account) const override;

private:
    QString m_service;
};

} // namespace quorvel

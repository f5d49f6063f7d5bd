#pragma once

#include "platform/ApplicationBundle.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <variant>

namespace quorvel {

// The update feed and the key that signs updates, checked before any updater is made.
struct SoftwareUpdateConfiguration {
    QUrl feedURL;
    QString publicEDKey; // Base64 of 32 bytes, as written in the information file after trimming

    bool operator==(const SoftwareUpdateConfiguration&) const = default;

    enum class Problem { missingFeedURL, invalidFeedURL, missingPublicEDKey, invalidPublicEDKey };
    using Status = std::variant<SoftwareUpdateConfiguration, Problem>;

    static inline const QString feedURLKey = QStringLiteral("QuorvelUpdateFeedURL");
    static inline const QString publicKeyKey = QStringLiteral("QuorvelUpdatePublicKey");

    // The feed first, then the key; the first problem decides. The feed must be an https URL
    // with a host and no user or password (a query or fragment is fine); the key must be
    // standard Base64 of exactly 32 bytes.
    static Status status(const ApplicationBundle& bundle);

    // The 32 bytes of the key.
    QByteArray publicKeyBytes() const;
};

} // namespace quorvel

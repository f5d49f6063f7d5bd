#pragma once

#include "telemetry/ConsentSettingsStore.h"

#include <QString>

#include <optional>

namespace quorvel {

// The analytics consent and the random installation ID, in the user defaults.
class AnalyticsSettingsStore : public ConsentSettingsStore {
public:
    static inline const QString enabledKey = QStringLiteral("Quorvel.Analytics.enabled");
    static inline const QString installationIDKey = QStringLiteral("Quorvel.Analytics.installationID");

    explicit AnalyticsSettingsStore(UserDefaults& defaults) : ConsentSettingsStore(defaults, enabledKey) { }

    // Stores true; keeps a valid stored ID as it is written, else stores a new lower-case one.
    // Returns the ID.
    QString enable();
    // While enabled: a new lower-case ID replaces the stored one and is returned.
    std::optional<QString> resetInstallationID();
    // The stored ID, in lower case, while enabled and valid: the one events are sent with.
    std::optional<QString> installationIDForSending() const;
    // Stores false and removes the ID.
    void disable();
    // The ID goes; the consent stays.
    void removeInstallationID();

private:
    std::optional<QString> storedValidID() const;
};

} // namespace quorvel

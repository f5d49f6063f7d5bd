#pragma once

#include "telemetry/ConsentSettingsStore.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

// The crash-report consent and the time it was given, in the user defaults.
class CrashReportSettingsStore : public ConsentSettingsStore {
public:
    static inline const QString enabledKey = QStringLiteral("Quorvel.CrashReports.enabled");
    static inline const QString enabledAtKey = QStringLiteral("Quorvel.CrashReports.enabledAt");

    explicit CrashReportSettingsStore(UserDefaults& defaults) : ConsentSettingsStore(defaults, enabledKey) { }

    // Only while enabled and a number is stored.
    std::optional<QDateTime> enabledAt() const;
    // Stores true and the time of consent, in seconds since 1970.
    void enable(const QDateTime& now) const;
    // Stores false and forgets the time of consent.
    void disable() const;
    void removeEnabledAt() const;
};

} // namespace quorvel

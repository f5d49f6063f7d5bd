#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

class UserDefaults;

// The crash-report consent and the time it was given, in the user defaults.
class CrashReportSettingsStore {
public:
    static inline const QString enabledKey = QStringLiteral("Quorvel.CrashReports.enabled");
    static inline const QString enabledAtKey = QStringLiteral("Quorvel.CrashReports.enabledAt");

    explicit CrashReportSettingsStore(UserDefaults& defaults) : m_defaults(&defaults) { }

    UserDefaults& defaults() const { return *m_defaults; }

    bool isEnabled() const;
    bool hasStoredChoice() const;
    // Only while enabled and a number is stored.
    std::optional<QDateTime> enabledAt() const;
    // Stores true and the time of consent, in seconds since 1970.
    void enable(const QDateTime& now) const;
    // Stores false and forgets the time of consent.
    void disable() const;
    void removeEnabledAt() const;

private:
    UserDefaults* m_defaults;
};

} // namespace quorvel

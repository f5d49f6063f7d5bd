#include "telemetry/CrashReportSettingsStore.h"

#include "platform/JSONFile.h"
#include "platform/UserDefaults.h"
#include "telemetry/TelemetryLog.h"

#include <cmath>

namespace quorvel {
namespace {

void logFailure(const UserDefaults::Written& written)
{
    if (!written)
        qCWarning(telemetryLog).noquote() << written.error().message();
}

} // namespace

bool CrashReportSettingsStore::isEnabled() const
{
    const auto stored = m_defaults->boolean(enabledKey);
    return stored && *stored && **stored;
}

bool CrashReportSettingsStore::hasStoredChoice() const
{
    const auto stored = m_defaults->boolean(enabledKey);
    return stored && stored->has_value();
}

std::optional<QDateTime> CrashReportSettingsStore::enabledAt() const
{
    if (!isEnabled())
        return std::nullopt;
    const auto stored = m_defaults->real(enabledAtKey);
    if (!stored || !*stored || !std::isfinite(**stored) || std::fabs(**stored) > 1.0e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(**stored * 1000.0)), Qt::UTC);
}

void CrashReportSettingsStore::enable(const QDateTime& now) const
{
    logFailure(m_defaults->setBoolean(enabledKey, true));
    logFailure(m_defaults->setReal(enabledAtKey, jsonSecondsSince1970(now)));
}

void CrashReportSettingsStore::disable() const
{
    logFailure(m_defaults->setBoolean(enabledKey, false));
    removeEnabledAt();
}

void CrashReportSettingsStore::removeEnabledAt() const
{
    logFailure(m_defaults->remove(enabledAtKey));
}

} // namespace quorvel

/*
 * Keeps the time of consent beside the on/off choice: enable() stores both, disable() drops the
 * time, and enabledAt() answers only while the choice is on.
 */
#include "telemetry/CrashReportSettingsStore.h"

#include "platform/JSONFile.h"

#include <cmath>

namespace quorvel {

std::optional<QDateTime> CrashReportSettingsStore::enabledAt() const
{
    if (!isEnabled())
        return std::nullopt;
    const std::optional<double> stored = storedReal(enabledAtKey);
    // At the bound, 1.0e13 seconds give 1.0e16 milliseconds, which still fit qint64.
    if (!stored || !std::isfinite(*stored) || std::fabs(*stored) > 1.0e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(*stored * 1000.0)), Qt::UTC);
}

void CrashReportSettingsStore::enable(const QDateTime& now) const
{
    storeChoice(true);
    storeReal(enabledAtKey, jsonSecondsSince1970(now));
}

void CrashReportSettingsStore::disable() const
{
    storeChoice(false);
    removeEnabledAt();
}

void CrashReportSettingsStore::removeEnabledAt() const
{
    remove(enabledAtKey);
}

} // namespace quorvel

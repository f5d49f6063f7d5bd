#include "telemetry/AnalyticsSettingsStore.h"

#include "platform/UUIDText.h"
#include "platform/UserDefaults.h"
#include "telemetry/TelemetryLog.h"

#include <QUuid>

namespace quorvel {
namespace {

void logFailure(const UserDefaults::Written& written)
{
    if (!written)
        qCWarning(telemetryLog).noquote() << written.error().message();
}

} // namespace

bool AnalyticsSettingsStore::isEnabled() const
{
    const auto stored = m_defaults->boolean(enabledKey);
    return stored && *stored && **stored;
}

bool AnalyticsSettingsStore::hasStoredChoice() const
{
    const auto stored = m_defaults->boolean(enabledKey);
    return stored && stored->has_value();
}

std::optional<QString> AnalyticsSettingsStore::storedValidID() const
{
    const auto stored = m_defaults->string(installationIDKey);
    if (!stored || !*stored || !isUUIDText(**stored))
        return std::nullopt;
    return **stored;
}

void AnalyticsSettingsStore::store(const QString& id)
{
    logFailure(m_defaults->setString(installationIDKey, id));
}

QString AnalyticsSettingsStore::enable()
{
    logFailure(m_defaults->setBoolean(enabledKey, true));
    if (isEnabled()) {
        if (const std::optional<QString> existing = storedValidID())
            return *existing;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    store(id);
    return id;
}

std::optional<QString> AnalyticsSettingsStore::resetInstallationID()
{
    if (!isEnabled())
        return std::nullopt;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    store(id);
    return id;
}

std::optional<QString> AnalyticsSettingsStore::installationIDForSending() const
{
    if (!isEnabled())
        return std::nullopt;
    const std::optional<QString> id = storedValidID();
    return id ? std::optional<QString>(id->toLower()) : std::nullopt;
}

void AnalyticsSettingsStore::disable()
{
    logFailure(m_defaults->setBoolean(enabledKey, false));
    removeInstallationID();
}

void AnalyticsSettingsStore::removeInstallationID()
{
    logFailure(m_defaults->remove(installationIDKey));
}

} // namespace quorvel

/*
 * Keeps the installation ID in step with the consent: enabling makes sure there is one, disabling
 * removes it, and it is given out for sending only while the consent is on.
 */
#include "telemetry/AnalyticsSettingsStore.h"

#include "platform/UUIDText.h"

#include <QUuid>

namespace quorvel {

std::optional<QString> AnalyticsSettingsStore::storedValidID() const
{
    const std::optional<QString> stored = storedString(installationIDKey);
    // Text that is not a UUID counts as absent, so enable() replaces it.
    if (!stored || !isUUIDText(*stored))
        return std::nullopt;
    return stored;
}

QString AnalyticsSettingsStore::enable()
{
    storeChoice(true);
    // Reads the consent back, as storeChoice() only logs a failed write. If it does not read as
    // true, a stored ID is not reused and a new one is made.
    if (isEnabled()) {
        if (const std::optional<QString> existing = storedValidID())
            return *existing;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    storeString(installationIDKey, id);
    return id;
}

std::optional<QString> AnalyticsSettingsStore::resetInstallationID()
{
    if (!isEnabled())
        return std::nullopt;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    storeString(installationIDKey, id);
    return id;
}

std::optional<QString> AnalyticsSettingsStore::installationIDForSending() const
{
    if (!isEnabled())
        return std::nullopt;
    const std::optional<QString> id = storedValidID();
    // enable() may keep an ID in upper case as it stands; it is lowered here, on the way out.
    return id ? std::optional<QString>(id->toLower()) : std::nullopt;
}

void AnalyticsSettingsStore::disable()
{
    storeChoice(false);
    removeInstallationID();
}

void AnalyticsSettingsStore::removeInstallationID()
{
    remove(installationIDKey);
}

} // namespace quorvel

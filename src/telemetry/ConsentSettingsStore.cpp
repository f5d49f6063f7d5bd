/*
 * Reads and writes a consent and its companion values in the user defaults. Reads come back in two
 * layers, a result that may be an error and inside it an optional that may be empty; the readers
 * here fold both into one plain answer. Writes go through logFailure(), so callers never learn
 * that one failed.
 */
#include "telemetry/ConsentSettingsStore.h"

#include "platform/UserDefaults.h"
#include "telemetry/TelemetryLog.h"

namespace quorvel {
namespace {

void logFailure(const UserDefaults::Written& written)
{
    if (!written)
        qCWarning(telemetryLog).noquote() << written.error().message();
}

} // namespace

bool ConsentSettingsStore::isEnabled() const
{
    const auto stored = m_defaults->boolean(m_enabledKey);
    // Three checks in order: the read worked, a value is there, the value is true. Anything less
    // counts as no consent.
    return stored && *stored && **stored;
}

bool ConsentSettingsStore::hasStoredChoice() const
{
    const auto stored = m_defaults->boolean(m_enabledKey);
    // A failed read looks the same as a question never answered.
    return stored && stored->has_value();
}

void ConsentSettingsStore::storeChoice(bool enabled) const
{
    // The method is const because it changes the defaults behind the pointer, not this object.
    logFailure(m_defaults->setBoolean(m_enabledKey, enabled));
}

std::optional<QString> ConsentSettingsStore::storedString(const QString& key) const
{
    const auto stored = m_defaults->string(key);
    if (!stored || !*stored)
        return std::nullopt;
    return **stored;
}

std::optional<double> ConsentSettingsStore::storedReal(const QString& key) const
{
    const auto stored = m_defaults->real(key);
    if (!stored || !*stored)
        return std::nullopt;
    return **stored;
}

void ConsentSettingsStore::storeString(const QString& key, const QString& value) const
{
    logFailure(m_defaults->setString(key, value));
}

void ConsentSettingsStore::storeReal(const QString& key, double value) const
{
    logFailure(m_defaults->setReal(key, value));
}

void ConsentSettingsStore::remove(const QString& key) const
{
    logFailure(m_defaults->remove(key));
}

} // namespace quorvel

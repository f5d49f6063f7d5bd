#include "simulator/SimulatorSelectionStore.h"

#include "platform/UserDefaults.h"

namespace quorvel {

namespace {

// A value of another type reads as no choice.
std::optional<QString> readString(const UserDefaults& defaults, const QString& key)
{
    const auto value = defaults.string(key);
    return value ? *value : std::nullopt;
}

// A failed save keeps the value in memory and is retried by the next write; the choice itself
// is not worth an error to the person making it.
void writeString(UserDefaults& defaults, const QString& key, const std::optional<QString>& value)
{
    if (value)
        (void)defaults.setString(key, *value);
    else
        (void)defaults.remove(key);
}

} // namespace

QString SimulatorSelectionStore::simulatorKey()
{
    return QStringLiteral("Quorvel.FileBridge.selectedSimulatorUDID");
}

QString SimulatorSelectionStore::appKey(const QString& simulatorUDID)
{
    return QStringLiteral("Quorvel.FileBridge.selectedApp.") + simulatorUDID;
}

std::optional<QString> SimulatorSelectionStore::storedSimulatorUDID() const
{
    return readString(*defaults, simulatorKey());
}

void SimulatorSelectionStore::storeSimulatorUDID(const std::optional<QString>& udid) const
{
    writeString(*defaults, simulatorKey(), udid);
}

std::optional<QString> SimulatorSelectionStore::storedBundleIdentifier(const QString& simulatorUDID) const
{
    return readString(*defaults, appKey(simulatorUDID));
}

void SimulatorSelectionStore::storeBundleIdentifier(const std::optional<QString>& bundleIdentifier,
                                                    const QString& simulatorUDID) const
{
    writeString(*defaults, appKey(simulatorUDID), bundleIdentifier);
}

} // namespace quorvel

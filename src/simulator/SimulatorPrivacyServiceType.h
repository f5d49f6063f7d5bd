#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The privacy services whose permission `simctl privacy` changes for one app. The raw value is the
// service argument simctl takes; `all` stands for every service at once and may only be reset.
enum class SimulatorPrivacyServiceType {
    location,
    locationAlways,
    photos,
    photosAdd,
    contacts,
    contactsLimited,
    calendar,
    reminders,
    mediaLibrary,
    microphone,
    motion,
    siri,
    all,
};

inline constexpr std::array<SimulatorPrivacyServiceType, 13> allSimulatorPrivacyServiceTypes{
    SimulatorPrivacyServiceType::location,     SimulatorPrivacyServiceType::locationAlways,
    SimulatorPrivacyServiceType::photos,       SimulatorPrivacyServiceType::photosAdd,
    SimulatorPrivacyServiceType::contacts,     SimulatorPrivacyServiceType::contactsLimited,
    SimulatorPrivacyServiceType::calendar,     SimulatorPrivacyServiceType::reminders,
    SimulatorPrivacyServiceType::mediaLibrary, SimulatorPrivacyServiceType::microphone,
    SimulatorPrivacyServiceType::motion,       SimulatorPrivacyServiceType::siri,
    SimulatorPrivacyServiceType::all,
};

QString rawValue(SimulatorPrivacyServiceType service);
// The same text as the raw value: the argument `simctl privacy` takes.
inline QString simctlName(SimulatorPrivacyServiceType service)
{
    return rawValue(service);
}
// Exactly one of the thirteen raw values, lower case and hyphenated.
std::optional<SimulatorPrivacyServiceType> simulatorPrivacyServiceTypeFromRawValue(const QString& text);
QString title(SimulatorPrivacyServiceType service);
QString explanation(SimulatorPrivacyServiceType service);
// Every service but `all`, in declaration order: location first, siri last.
const QList<SimulatorPrivacyServiceType>& individualPrivacyServices();

} // namespace quorvel

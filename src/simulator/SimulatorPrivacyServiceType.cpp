/*
 * Keeps the wording of each privacy service in one table: simctl's argument, the title and a short
 * explanation. The public functions each pick one column, and the reverse lookup searches the
 * first. The list of individual services is derived from the header's array, so it follows that
 * order.
 */
#include "simulator/SimulatorPrivacyServiceType.h"

namespace quorvel {

namespace {

// The pointers refer to string literals, which last for the whole program, so a Texts can be
// returned and copied freely.
struct Texts {
    const char* rawValue;
    const char* title;
    const char* explanation;
};

// The first column is passed to simctl and also parsed back, so it must match simctl's spelling
// and stay unique; the other two are display text.
Texts texts(SimulatorPrivacyServiceType service)
{
    using S = SimulatorPrivacyServiceType;
    switch (service) {
    case S::location:
        return {"location", "Location", "When the app is in use"};
    case S::locationAlways:
        return {"location-always", "Location (Always)", "At all times"};
    case S::photos:
        return {"photos", "Photos", "Full library access"};
    case S::photosAdd:
        return {"photos-add", "Photos (Add Only)", "Adding photos only"};
    case S::contacts:
        return {"contacts", "Contacts", "Full contact details"};
    case S::contactsLimited:
        return {"contacts-limited", "Contacts (Basic Info)", "Basic contact info"};
    case S::calendar:
        return {"calendar", "Calendar", "Calendar access"};
    case S::reminders:
        return {"reminders", "Reminders", "Reminders access"};
    case S::mediaLibrary:
        return {"media-library", "Media Library", "Media library access"};
    case S::microphone:
        return {"microphone", "Microphone", "Audio input"};
    case S::motion:
        return {"motion", "Motion & Fitness", "Motion and fitness data"};
    case S::siri:
        return {"siri", "Siri", "Use of the app with Siri"};
    case S::all:
        return {"all", "All Permissions", "Every service, for this app"};
    }
    // Reached only by a value outside the enumerators. The pointers are still valid strings, so
    // callers need no null check.
    return {"", "", ""};
}

} // namespace

QString rawValue(SimulatorPrivacyServiceType service)
{
    return QString::fromUtf8(texts(service).rawValue);
}

// Compares whole strings, so "photos-add" passes over photos and matches photosAdd. A service left
// out of the array could not be found here, even with its texts in place.
std::optional<SimulatorPrivacyServiceType> simulatorPrivacyServiceTypeFromRawValue(const QString& text)
{
    for (SimulatorPrivacyServiceType service : allSimulatorPrivacyServiceTypes)
        if (rawValue(service) == text)
            return service;
    return std::nullopt;
}

QString title(SimulatorPrivacyServiceType service)
{
    return QString::fromUtf8(texts(service).title);
}

QString explanation(SimulatorPrivacyServiceType service)
{
    return QString::fromUtf8(texts(service).explanation);
}

// Returns a reference to one shared list that stays valid after the call.
const QList<SimulatorPrivacyServiceType>& individualPrivacyServices()
{
    // Built on the first call and kept; C++ runs this initialisation once even if threads race. Of
    // the 13 services, 12 remain.
    static const QList<SimulatorPrivacyServiceType> services = [] {
        QList<SimulatorPrivacyServiceType> list;
        for (SimulatorPrivacyServiceType service : allSimulatorPrivacyServiceTypes)
            if (service != SimulatorPrivacyServiceType::all)
                list << service;
        return list;
    }();
    return services;
}

} // namespace quorvel

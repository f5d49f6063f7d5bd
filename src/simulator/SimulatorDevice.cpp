/*
 * Converts simulator states and runtime identifiers to and from readable text, and builds device
 * names that can be told apart. Both naming methods ask hasTwinAmong whether a name is ambiguous
 * and add the end of the UDID only then; the shown form also passes each part through shownName.
 */
#include "simulator/SimulatorDevice.h"

#include "platform/ShownName.h"

#include <QStringList>

namespace quorvel {

QString rawValue(SimulatorState state)
{
    switch (state) {
    case SimulatorState::booted:
        return QStringLiteral("Booted");
    case SimulatorState::shutdown:
        return QStringLiteral("Shutdown");
    case SimulatorState::shuttingDown:
        return QStringLiteral("Shutting Down");
    case SimulatorState::booting:
        return QStringLiteral("Booting");
    case SimulatorState::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

SimulatorState simulatorStateFromRawValue(const QString& text)
{
    // Compares with rawValue, so the texts stand in one place. A new state must be added to this
    // list as well, or its text reads as unknown.
    for (SimulatorState s :
         {SimulatorState::booted, SimulatorState::shutdown, SimulatorState::shuttingDown, SimulatorState::booting})
        if (text == rawValue(s))
            return s;
    return SimulatorState::unknown;
}

QString runtimeDisplayName(const QString& runtimeIdentifier)
{
    static const QString prefix = QStringLiteral("com.apple.CoreSimulator.SimRuntime.");
    if (!runtimeIdentifier.startsWith(prefix))
        return runtimeIdentifier;
    const QString rest = runtimeIdentifier.mid(prefix.size());
    // "iOS-17-5" splits into iOS, 17 and 5 and gives "iOS 17.5"; "iOS" alone stays "iOS".
    QStringList pieces = rest.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return rest;
    const QString platform = pieces.takeFirst();
    const QString version = pieces.join(QLatin1Char('.'));
    return version.isEmpty() ? platform : platform + QLatin1Char(' ') + version;
}

namespace {
const QString tailSeparator = QStringLiteral(" \u00B7 \u2026");
} // namespace

bool SimulatorDevice::hasTwinAmong(const QList<SimulatorDevice>& among) const
{
    for (const SimulatorDevice& other : among) {
        // The UDID test keeps a device from being its own twin when the list contains it.
        if (other.name == name && other.runtimeDisplayName == runtimeDisplayName && other.udid != udid)
            return true;
    }
    return false;
}

QString SimulatorDevice::disambiguatedName(const QList<SimulatorDevice>& among) const
{
    // A UDID ending in 1A2B gives the name, the separator and "1A2B".
    return hasTwinAmong(among) ? name + tailSeparator + udid.right(4) : name;
}

QString SimulatorDevice::shownDisambiguatedName(const QList<SimulatorDevice>& among) const
{
    return shownLabel(hasTwinAmong(among));
}

QString SimulatorDevice::shownLabel(bool toldApart) const
{
    // Name and tail each isolated: a right-to-left name cannot carry the tail to its other side.
    if (!toldApart)
        return quorvel::shownName(name);
    return quorvel::shownName(name) + tailSeparator + quorvel::shownName(udid.right(4));
}

} // namespace quorvel

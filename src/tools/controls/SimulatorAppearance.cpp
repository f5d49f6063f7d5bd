/*
 * Converts an appearance to and from its texts; the parser compares against the writer's own
 * output, so the two cannot drift apart.
 */
#include "tools/controls/SimulatorAppearance.h"

namespace quorvel {

QString rawValue(SimulatorAppearance appearance)
{
    return appearance == SimulatorAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

std::optional<SimulatorAppearance> simulatorAppearanceFromRawValue(const QString& text)
{
    for (const SimulatorAppearance appearance : allSimulatorAppearances)
        if (text == rawValue(appearance))
            return appearance;
    return std::nullopt;
}

QString title(SimulatorAppearance appearance)
{
    return appearance == SimulatorAppearance::dark ? QStringLiteral("Dark") : QStringLiteral("Light");
}

// Only surrounding whitespace is forgiven: "dark\n" gives dark, "Dark" gives nothing.
std::optional<SimulatorAppearance> simulatorAppearanceFromSimctlOutput(const QString& output)
{
    return simulatorAppearanceFromRawValue(output.trimmed());
}

} // namespace quorvel

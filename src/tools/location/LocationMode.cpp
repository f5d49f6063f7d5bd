/*
 * Converts modes to their texts and back, with rawValue() as the one table for both directions.
 */
#include "tools/location/LocationMode.h"

namespace quorvel {

QString rawValue(LocationMode mode)
{
    switch (mode) {
    case LocationMode::point:
        return QStringLiteral("Point");
    case LocationMode::route:
        return QStringLiteral("Route");
    case LocationMode::scenarios:
        return QStringLiteral("Scenarios");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<LocationMode> locationModeFromRawValue(const QString& text)
{
    // A mode missing from allLocationModes() would never be parsed back.
    for (const LocationMode mode : allLocationModes())
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

QList<LocationMode> allLocationModes()
{
    return {LocationMode::point, LocationMode::route, LocationMode::scenarios};
}

} // namespace quorvel

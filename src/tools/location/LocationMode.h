#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// The Location tool's modes; the raw value is also the segment's title.
enum class LocationMode { point, route, scenarios };

QString rawValue(LocationMode mode);
// Exactly "Point", "Route" or "Scenarios".
std::optional<LocationMode> locationModeFromRawValue(const QString& text);
QList<LocationMode> allLocationModes();

} // namespace quorvel

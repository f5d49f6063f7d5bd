#pragma once

#include "tools/location/LocationSimulationError.h"

#include "platform/UUIDText.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <optional>

namespace quorvel {

// A coordinate the simulator can take: finite, latitude within ±90, longitude within ±180, never
// negative zero. Every value comes from make(), decoding included.
class SimulatedLocation {
public:
    // Checks in this order: finite latitude, finite longitude, latitude range, longitude range.
    static std::expected<SimulatedLocation, LocationSimulationError> make(double latitude, double longitude);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    bool operator==(const SimulatedLocation&) const = default;

    // {"latitude": …, "longitude": …}
    nlohmann::json toJSON() const;
    // Both keys required and numbers; then make(). A value of the wrong shape fails without a
    // location error, an out-of-range one with make()'s.
    static std::expected<SimulatedLocation, std::optional<LocationSimulationError>>
    fromJSON(const nlohmann::json& object);

private:
    SimulatedLocation(double latitude, double longitude) : m_latitude(latitude), m_longitude(longitude) { }

    double m_latitude;
    double m_longitude;
};

enum class CoordinateAxis { latitude, longitude };

// Typed text of one coordinate field: trimmed, then an optional sign, ASCII digits and an optional
// fraction, nothing else; the nearest double. The range is make()'s business.
std::expected<double, LocationSimulationError> parseCoordinateText(const QString& text, CoordinateAxis axis);

// Plain decimal text without exponent from the shortest digits that read back as the same
// value: 100 for 100.0, 0.0000001 for 1e-7, 0 for either zero.
QString plainDecimalString(double value);

} // namespace quorvel

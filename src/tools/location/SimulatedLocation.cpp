/*
 * Turns numbers, JSON and typed text into checked coordinates, and doubles back into plain decimal
 * text. make() is the gate that fromJSON() ends in, while parseCoordinateText() reads a single
 * number without knowing its limits. The text "91" therefore parses as a latitude and is refused
 * only when make() sees it.
 */
#include "tools/location/SimulatedLocation.h"

#include "tools/location/DecimalText.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <nlohmann/json.hpp>

namespace quorvel {

std::expected<SimulatedLocation, LocationSimulationError> SimulatedLocation::make(double latitude, double longitude)
{
    using enum LocationSimulationError::Code;
    // Has to come before the range checks: a comparison with NaN is false, so NaN > 90 would let
    // it through.
    if (!std::isfinite(latitude))
        return std::unexpected(invalidLatitude);
    if (!std::isfinite(longitude))
        return std::unexpected(invalidLongitude);
    // The limits themselves are allowed: 90 and -90 pass, 90.5 does not.
    if (std::abs(latitude) > 90)
        return std::unexpected(latitudeOutOfRange);
    if (std::abs(longitude) > 180)
        return std::unexpected(longitudeOutOfRange);
    // Adding +0.0 turns -0.0 into 0.0 and changes nothing else.
    return SimulatedLocation(latitude + 0.0, longitude + 0.0);
}

nlohmann::json SimulatedLocation::toJSON() const
{
    return nlohmann::json{{"latitude", m_latitude}, {"longitude", m_longitude}};
}

std::expected<SimulatedLocation, std::optional<LocationSimulationError>>
SimulatedLocation::fromJSON(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::unexpected(std::nullopt);
    const auto latitude = object.find("latitude");
    if (latitude == object.end() || !latitude->is_number())
        return std::unexpected(std::nullopt);
    const auto longitude = object.find("longitude");
    if (longitude == object.end() || !longitude->is_number())
        return std::unexpected(std::nullopt);
    // is_number() accepts integers as well, so a stored 48 is read as 48.0.
    auto made = make(latitude->get<double>(), longitude->get<double>());
    if (!made)
        return std::unexpected(made.error());
    return *made;
}

std::expected<double, LocationSimulationError> parseCoordinateText(const QString& text, CoordinateAxis axis)
{
    using enum LocationSimulationError::Code;
    const bool isLatitude = axis == CoordinateAxis::latitude;
    // QString::trimmed removes exactly the whitespace-and-newline set.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(isLatitude ? emptyLatitude : emptyLongitude);
    // Anchored at both ends, so the whole text must match: "+48.10" passes, while "48.", ".5",
    // "1e3" and "48,1" are invalid.
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+(?:\\.[0-9]+)?\\z"));
    if (!pattern.match(trimmed).hasMatch())
        return std::unexpected(isLatitude ? invalidLatitude : invalidLongitude);
    // Only ASCII characters can have matched, so the conversion loses nothing.
    const QByteArray ascii = trimmed.toLatin1();
    const std::optional<double> value = nearestDouble(std::string_view(ascii.constData(), std::size_t(ascii.size())));
    if (!value)
        return std::unexpected(isLatitude ? invalidLatitude : invalidLongitude);
    return *value;
}

QString plainDecimalString(double value)
{
    // Catches -0.0 too, which compares equal to 0 and would otherwise be written as "-0".
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    // The shortest digits that read back as the value, in plain notation: the largest double has
    // 309 digits before the point, the smallest 324 after it.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    // Sign, leading zero and point add at most three characters to those 324 digits, so 327 fit
    // the buffer of 400. A failed conversion would give an empty string.
    if (error != std::errc())
        return {};
    return QString::fromLatin1(buffer.data(), qsizetype(end - buffer.data()));
}

} // namespace quorvel

#include "tools/location/SimulatedLocation.h"

#include "tools/location/DecimalText.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace quorvel {

std::expected<SimulatedLocation, LocationSimulationError> SimulatedLocation::make(double latitude, double longitude)
{
    using enum LocationSimulationError::Code;
    if (!std::isfinite(latitude))
        return std::unexpected(invalidLatitude);
    if (!std::isfinite(longitude))
        return std::unexpected(invalidLongitude);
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
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+(?:\\.[0-9]+)?\\z"));
    if (!pattern.match(trimmed).hasMatch())
        return std::unexpected(isLatitude ? invalidLatitude : invalidLongitude);
    const QByteArray ascii = trimmed.toLatin1();
    const std::optional<double> value = nearestDouble(std::string_view(ascii.constData(), std::size_t(ascii.size())));
    if (!value)
        return std::unexpected(isLatitude ? invalidLatitude : invalidLongitude);
    return *value;
}

QString plainDecimalString(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    // The shortest round-trip digits in exponent form: "d[.ddd]e±X".
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value),
                                            std::chars_format::scientific);
    if (error != std::errc())
        return {};
    const std::string_view written(buffer.data(), std::size_t(end - buffer.data()));
    const std::size_t e = written.find('e');
    const std::string_view mantissa = written.substr(0, e);
    const int exponent = std::atoi(std::string(written.substr(e + 1)).c_str());
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits.push_back(c);
    // One digit stands before the point in scientific form.
    const long long point = 1 + static_cast<long long>(exponent);
    const long long count = static_cast<long long>(digits.size());
    std::string text = value < 0 ? "-" : "";
    if (point <= 0)
        text += "0." + std::string(std::size_t(-point), '0') + digits;
    else if (point < count)
        text += digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
    else
        text += digits + std::string(std::size_t(point - count), '0');
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool isUUIDText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace quorvel

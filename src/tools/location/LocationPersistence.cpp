#include "tools/location/LocationPersistence.h"

#include "tools/location/LocationLog.h"
#include "tools/location/SimulatedLocation.h"

#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <string_view>

namespace quorvel {

SettingsJSONSlot::Log LocationPersistence::logCategory()
{
    return &locationLog;
}

std::expected<void, LocationSimulationError> LocationPersistence::stored(const UserDefaults::Written& written,
                                                                         const QByteArray& bytes) const
{
    if (written)
        return {};
    // The settings keep a value they could not write to disk and write it with the next change
    // (that failure is logged where it happens); only a value they refused is lost.
    const auto held = m_defaults->data(m_key);
    if (held && *held && **held == bytes)
        return {};
    qCWarning(locationLog) << "The settings refused the value of" << m_key;
    return std::unexpected(LocationSimulationError::Code::persistenceFailed);
}

namespace LocationJSON {

const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<QString> string(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return std::nullopt;
        return value->get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<QUuid> uuid(const nlohmann::json& object, const char* key)
{
    const std::optional<QString> text = string(object, key);
    if (!text)
        return std::nullopt;
    return parseUUIDText(*text);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::optional<QDateTime> dateFromUnixSeconds(double seconds)
{
    // About ±300,000 years: well inside what the milliseconds of a QDateTime hold.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

} // namespace LocationJSON

} // namespace quorvel

#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quorvel::ControlsJson {

// Thrown by the readers below when a value is there but not what it should be; the caller turns
// it into "unreadable".
struct Unreadable { };

inline nlohmann::json text(const QString& value)
{
    return value.toStdString();
}

// An absent or null key is nothing; a value of another type is Unreadable.
std::optional<QString> optionalText(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const char* key);
std::optional<bool> optionalBoolean(const nlohmann::json& object, const char* key);

// A text that must name a case; any other text is Unreadable.
template <typename Enum>
std::optional<Enum> optionalEnum(const nlohmann::json& object, const char* key,
                                 std::optional<Enum> (*fromRawValue)(const QString&))
{
    const std::optional<QString> raw = optionalText(object, key);
    if (!raw)
        return std::nullopt;
    const std::optional<Enum> value = fromRawValue(*raw);
    if (!value)
        throw Unreadable{};
    return value;
}

// Absent, null or of another type: Unreadable.
QString requiredText(const nlohmann::json& object, const char* key);
std::int64_t requiredInteger(const nlohmann::json& object, const char* key);

} // namespace quorvel::ControlsJson

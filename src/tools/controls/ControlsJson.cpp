/*
 * Reads typed values out of a JSON object. Each reader looks its key up first, then checks the
 * type strictly without converting. The optional and required readers share these checks and
 * differ only in how they treat an absent or null key.
 */
#include "tools/controls/ControlsJson.h"

#include <limits>

namespace quorvel::ControlsJson {
namespace {

// The result points into the object, so it is valid only while the object is unchanged. A value
// that is not an object has no keys and gives null.
const nlohmann::json* present(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::int64_t integerValue(const nlohmann::json& value)
{
    // Unsigned must be tested first, as is_number_integer is also true for unsigned numbers.
    // 9223372036854775807 passes; 9223372036854775808 would wrap to a negative number and is
    // Unreadable instead.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw Unreadable{};
        return std::int64_t(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Floating-point numbers end here too, even whole ones such as 3.0.
    throw Unreadable{};
}

QString textValue(const nlohmann::json& value)
{
    if (!value.is_string())
        throw Unreadable{};
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

std::optional<QString> optionalText(const nlohmann::json& object, const char* key)
{
    if (const nlohmann::json* value = present(object, key))
        return textValue(*value);
    return std::nullopt;
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const char* key)
{
    if (const nlohmann::json* value = present(object, key))
        return integerValue(*value);
    return std::nullopt;
}

std::optional<bool> optionalBoolean(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = present(object, key);
    if (!value)
        return std::nullopt;
    // No conversion: 0, 1 and "true" are Unreadable.
    if (!value->is_boolean())
        throw Unreadable{};
    return value->get<bool>();
}

QString requiredText(const nlohmann::json& object, const char* key)
{
    if (const nlohmann::json* value = present(object, key))
        return textValue(*value);
    throw Unreadable{};
}

std::int64_t requiredInteger(const nlohmann::json& object, const char* key)
{
    if (const nlohmann::json* value = present(object, key))
        return integerValue(*value);
    throw Unreadable{};
}

} // namespace quorvel::ControlsJson

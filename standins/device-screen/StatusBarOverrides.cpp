/*
 * Keeps flag and value pairs in a list, in the order they were added, and converts them from and
 * to a JSON object. Lookups are linear scans that take the first match.
 */
#include "StatusBarOverrides.h"

#include "JsonFile.h"

#include <algorithm>

namespace quorvel::standin {

std::optional<std::string> StatusBarOverrides::value(const std::string& flag) const
{
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& entry) { return entry.first == flag; });
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

void StatusBarOverrides::set(const std::string& flag, const std::string& value)
{
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& entry) { return entry.first == flag; });
    // A known flag is overwritten in place, so it keeps its position and set adds no second entry.
    if (found != values.end())
        found->second = value;
    else
        values.emplace_back(flag, value);
}

StatusBarOverrides StatusBarOverrides::read(const std::string& servicesFolder)
{
    StatusBarOverrides overrides;
    const auto json = readJsonFile(path(servicesFolder));
    if (!json || !json->is_object())
        return overrides;
    for (const auto& [flag, value] : json->items()) {
        // Entries that are not strings are left out.
        if (value.is_string())
            overrides.values.emplace_back(flag, value.get<std::string>());
    }
    return overrides;
}

nlohmann::ordered_json StatusBarOverrides::toJson() const
{
    // Starting from an object makes an empty list come out as {} rather than null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [flag, value] : values)
        json[flag] = value;
    return json;
}

} // namespace quorvel::standin

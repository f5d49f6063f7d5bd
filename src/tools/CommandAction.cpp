/*
 * Converts command ids and categories to and from JSON. One name table serves both directions, so
 * a category's written name reads back as the same category. Reading is strict: a missing key or a
 * wrong type makes nlohmann throw, and an unknown category name throws here.
 */
#include "tools/CommandAction.h"

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>
#include <utility>

namespace quorvel {
namespace {

// These names are also the JSON form, so renaming one makes earlier JSON unreadable. A category
// without an entry would be written as an empty string, which from_json rejects.
constexpr std::array categoryNames{
    std::pair{CommandCategory::navigation, "Navigation"},
    std::pair{CommandCategory::simulator, "Simulator"},
    std::pair{CommandCategory::app, "App"},
    std::pair{CommandCategory::files, "Files"},
    std::pair{CommandCategory::development, "Development"},
    std::pair{CommandCategory::testing, "Testing"},
};

} // namespace

void to_json(nlohmann::json& json, const CommandActionID& id)
{
    json = nlohmann::json{{"raw", id.raw.toStdString()}};
}

void from_json(const nlohmann::json& json, CommandActionID& id)
{
    id.raw = QString::fromStdString(json.at("raw").get<std::string>());
}

QString rawValue(CommandCategory category)
{
    for (const auto& [value, name] : categoryNames)
        if (value == category)
            return QString::fromLatin1(name);
    return {};
}

std::optional<CommandCategory> commandCategoryFromRawValue(const QString& raw)
{
    for (const auto& [value, name] : categoryNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

void to_json(nlohmann::json& json, CommandCategory category)
{
    json = rawValue(category).toStdString();
}

void from_json(const nlohmann::json& json, CommandCategory& category)
{
    const auto found = commandCategoryFromRawValue(QString::fromStdString(json.get<std::string>()));
    if (!found)
        throw std::invalid_argument("unknown command category");
    // Assigned only after the lookup succeeds, so a throw leaves the caller's category unchanged.
    category = *found;
}

} // namespace quorvel

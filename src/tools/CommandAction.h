#pragma once

#include "tools/CommandAvailability.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

// The stable id of a command: a dotted base ("app.launch"), with ":" and an entity's key for a
// command about one app, preset, favourite, scenario, workspace or push template. Recents and the
// pinned commands of workspaces name commands by it.
struct CommandActionID {
    QString raw;

    bool operator==(const CommandActionID&) const = default;
    const QString& description() const { return raw; }
};

inline size_t qHash(const CommandActionID& id, size_t seed = 0)
{
    return ::qHash(id.raw, seed);
}

// {"raw": "<id>"}; decoding anything else throws.
void to_json(nlohmann::json& json, const CommandActionID& id);
void from_json(const nlohmann::json& json, CommandActionID& id);

// The section of a command, in display order; the raw value is the row's category label.
enum class CommandCategory { navigation, simulator, app, files, development, testing };

QString rawValue(CommandCategory category);
// Exact raw values only.
std::optional<CommandCategory> commandCategoryFromRawValue(const QString& raw);
void to_json(nlohmann::json& json, CommandCategory category);
void from_json(const nlohmann::json& json, CommandCategory& category);

// What the palette shows and searches of one command.
struct CommandAction {
    CommandActionID id;
    QString title;
    std::optional<QString> subtitle;
    CommandCategory category = CommandCategory::navigation;
    QString symbolName;
    QStringList aliases;
    bool isDestructive = false;
    CommandAvailability availability;

    // The symbol, the aliases and the destructive mark take no part.
    bool operator==(const CommandAction& other) const
    {
        return id == other.id && title == other.title && subtitle == other.subtitle && category == other.category
            && availability == other.availability;
    }
};

} // namespace quorvel

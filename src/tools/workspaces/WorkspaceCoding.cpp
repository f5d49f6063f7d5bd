/*
 * Turns one workspace into JSON and back. encode writes the fields under fixed keys and leaves
 * absent optionals out; decode reads the same keys through small typed readers. Such a reader
 * throws Unreadable at the first value of the wrong kind, and decode turns that into an empty
 * result, so a half-read workspace never gets out. The keys are spelled out on both sides, so a
 * renamed key has to change in both.
 */
#include "tools/workspaces/WorkspaceCoding.h"

#include "platform/ReferenceDate.h"
#include "platform/UUIDText.h"

#include <QTimeZone>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace quorvel::WorkspaceCoding {

namespace {

using nlohmann::json;


// The first unreadable value ends the item.
struct Unreadable { };

// Gives null both for a missing key and for a JSON null, so callers treat the two alike. The
// pointer leads into `object` and holds only while that value lives unchanged.
const json* member(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// For members an item can't do without; a JSON null fails here too, because member() folds it into
// absence.
const json& required(const json& object, const char* key)
{
    const json* value = member(object, key);
    if (!value)
        throw Unreadable{};
    return *value;
}

QString string(const json& value)
{
    if (!value.is_string())
        throw Unreadable{};
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalString(const json& object, const char* key)
{
    // Only absence gives nothing. A value that is there but of the wrong kind still throws, so a
    // number under "notes" makes the whole item unreadable rather than dropping the notes.
    const json* value = member(object, key);
    return value ? std::optional(string(*value)) : std::nullopt;
}

QUuid uuid(const json& value)
{
    const auto id = parseUUIDText(string(value));
    if (!id)
        throw Unreadable{};
    return *id;
}

std::optional<QUuid> optionalUUID(const json& object, const char* key)
{
    const json* value = member(object, key);
    return value ? std::optional(uuid(*value)) : std::nullopt;
}

std::int64_t integer(const json& value)
{
    if (!value.is_number_integer())
        throw Unreadable{};
    // is_number_integer() is true for unsigned values too, and one above the signed maximum would
    // not survive the conversion below: 9223372036854775807 is read, 9223372036854775808 is
    // refused.
    if (value.is_number_unsigned()
        && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        throw Unreadable{};
    return value.get<std::int64_t>();
}

QDateTime date(const json& value)
{
    // Whole numbers pass as well as fractions: 86400 and 86400.0 both mean one day after the
    // reference date.
    if (!value.is_number())
        throw Unreadable{};
    const auto time = ReferenceDate::dateFromSeconds(value.get<double>());
    if (!time)
        throw Unreadable{};
    return *time;
}

QStringList strings(const json& value)
{
    if (!value.is_array())
        throw Unreadable{};
    QStringList result;
    // One element that is no string, a null included, refuses the whole list. Skipping it instead
    // would lose it at the next save.
    for (const json& element : value)
        result << string(element);
    return result;
}

// Hands the same value back after the check, so it can wrap another reader's result or stand alone
// as a statement.
const json& object(const json& value)
{
    if (!value.is_object())
        throw Unreadable{};
    return value;
}

void put(json& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object[key] = value->toStdString();
}

json stringArray(const QStringList& values)
{
    // Starts as an array so that an empty list is written as [] and not as null, which decode
    // would take for a missing quickActionRawValues.
    json array = json::array();
    for (const QString& value : values)
        array.push_back(value.toStdString());
    return array;
}

} // namespace

json encode(const Workspace& workspace)
{
    // Made an object up front: with no preference set it is written as {}, which decode accepts. A
    // default json value would be null and count as missing.
    json preference = json::object();
    put(preference, "exactUDID", workspace.simulatorPreference.exactUDID);
    put(preference, "deviceTypeIdentifier", workspace.simulatorPreference.deviceTypeIdentifier);
    put(preference, "runtimeIdentifier", workspace.simulatorPreference.runtimeIdentifier);
    put(preference, "deviceName", workspace.simulatorPreference.deviceName);

    json item = json::object();
    item["id"] = uuidText(workspace.id).toStdString();
    item["schemaVersion"] = workspace.schemaVersion;
    item["name"] = workspace.name.toStdString();
    item["createdAt"] = ReferenceDate::secondsSince(workspace.createdAt);
    item["updatedAt"] = ReferenceDate::secondsSince(workspace.updatedAt);
    if (workspace.lastOpenedAt)
        item["lastOpenedAt"] = ReferenceDate::secondsSince(*workspace.lastOpenedAt);
    item["simulatorPreference"] = std::move(preference);
    if (workspace.appReference) {
        json app = json::object();
        app["bundleIdentifier"] = workspace.appReference->bundleIdentifier.toStdString();
        put(app, "displayName", workspace.appReference->displayName);
        item["appReference"] = std::move(app);
    }
    put(item, "initialToolRawValue", workspace.initialToolRawValue);
    put(item, "appearancePreferenceRawValue", workspace.appearancePreferenceRawValue);
    if (workspace.locationPresetID)
        item["locationPresetID"] = uuidText(*workspace.locationPresetID).toStdString();
    if (workspace.scenarioID)
        item["scenarioID"] = uuidText(*workspace.scenarioID).toStdString();
    item["quickActionRawValues"] = stringArray(workspace.quickActionRawValues);
    put(item, "notes", workspace.notes);
    if (workspace.dashboardToolRawValues)
        item["dashboardToolRawValues"] = stringArray(*workspace.dashboardToolRawValues);
    return item;
}

std::optional<Workspace> decode(const json& item)
{
    try {
        object(item);
        Workspace workspace;
        workspace.id = uuid(required(item, "id"));
        workspace.schemaVersion = integer(required(item, "schemaVersion"));
        workspace.name = string(required(item, "name"));
        workspace.createdAt = date(required(item, "createdAt"));
        workspace.updatedAt = date(required(item, "updatedAt"));
        if (const json* opened = member(item, "lastOpenedAt"))
            workspace.lastOpenedAt = date(*opened);
        const json& preference = object(required(item, "simulatorPreference"));
        workspace.simulatorPreference = {
            .exactUDID = optionalString(preference, "exactUDID"),
            .deviceTypeIdentifier = optionalString(preference, "deviceTypeIdentifier"),
            .runtimeIdentifier = optionalString(preference, "runtimeIdentifier"),
            .deviceName = optionalString(preference, "deviceName"),
        };
        if (const json* app = member(item, "appReference")) {
            object(*app);
            workspace.appReference = WorkspaceAppReference{
                .bundleIdentifier = string(required(*app, "bundleIdentifier")),
                .displayName = optionalString(*app, "displayName"),
            };
        }
        workspace.initialToolRawValue = optionalString(item, "initialToolRawValue");
        workspace.appearancePreferenceRawValue = optionalString(item, "appearancePreferenceRawValue");
        workspace.locationPresetID = optionalUUID(item, "locationPresetID");
        workspace.scenarioID = optionalUUID(item, "scenarioID");
        workspace.quickActionRawValues = strings(required(item, "quickActionRawValues"));
        workspace.notes = optionalString(item, "notes");
        if (const json* dashboard = member(item, "dashboardToolRawValues"))
            workspace.dashboardToolRawValues = strings(*dashboard);
        return workspace;
    } catch (const Unreadable&) {
        return std::nullopt;
    } catch (const json::exception&) {
        // The readers check kinds before they convert; this covers what the JSON library may still
        // throw, so callers have just the empty result to handle.
        return std::nullopt;
    }
}

} // namespace quorvel::WorkspaceCoding

/*
 * Converts a device's app registry to and from the two JSON values it is stored as, one for
 * installed apps and one for running ones. Reading is lenient: a part with an unexpected type is
 * skipped and the rest is still used, so null input gives an empty registry. The two parts are
 * read separately and not checked against each other.
 */
#include "AppRegistry.h"

#include "JsonFile.h"

namespace quorvel::standin {

AppRegistry AppRegistry::fromJson(const nlohmann::ordered_json& apps, const nlohmann::ordered_json& running)
{
    AppRegistry registry;
    if (apps.is_object()) {
        for (const auto& [key, value] : apps.items()) {
            if (!value.is_object())
                continue;
            InstalledApp app;
            // The identifier is the key of the entry and isn't repeated inside it, which is why
            // appsJson doesn't write it as a field.
            app.bundleIdentifier = key;
            app.applicationType = jsonText(value, "ApplicationType");
            app.bundlePath = jsonText(value, "bundlePath");
            app.dataContainer = jsonText(value, "dataContainer");
            if (const auto groups = value.find("groupContainers"); groups != value.end() && groups->is_object()) {
                for (const auto& [group, path] : groups->items()) {
                    if (path.is_string())
                        app.groupContainers[group] = path.get<std::string>();
                }
            }
            registry.apps[app.bundleIdentifier] = app;
        }
    }
    if (running.is_object()) {
        for (const auto& [key, value] : running.items()) {
            // Accepts 12345 but drops 12345.0 and "12345", so such an app counts as not running.
            if (value.is_number_integer())
                registry.running[key] = value.get<std::int64_t>();
        }
    }
    return registry;
}

nlohmann::ordered_json AppRegistry::appsJson() const
{
    auto json = nlohmann::ordered_json::object();
    for (const auto& [identifier, app] : apps) {
        nlohmann::ordered_json entry;
        entry["ApplicationType"] = app.applicationType;
        entry["bundlePath"] = app.bundlePath;
        entry["dataContainer"] = app.dataContainer;
        auto groups = nlohmann::ordered_json::object();
        for (const auto& [group, path] : app.groupContainers)
            groups[group] = path;
        entry["groupContainers"] = groups;
        json[identifier] = entry;
    }
    return json;
}

nlohmann::ordered_json AppRegistry::runningJson() const
{
    // An explicit object, so that a device with nothing running is stored as {} and not as null.
    auto json = nlohmann::ordered_json::object();
    for (const auto& [identifier, pid] : running)
        json[identifier] = pid;
    return json;
}

} // namespace quorvel::standin

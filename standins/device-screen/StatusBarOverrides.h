#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::standin {

// The status-bar overrides that `simctl status_bar … override` set, in services/status_bar.json:
// the flag names without their "--" and the values, in the order the tool lists them.
struct StatusBarOverrides {
    std::vector<std::pair<std::string, std::string>> values;

    bool operator==(const StatusBarOverrides&) const = default;

    std::optional<std::string> value(const std::string& flag) const;
    void set(const std::string& flag, const std::string& value);

    static std::string path(const std::string& servicesFolder) { return servicesFolder + "/status_bar.json"; }
    // No overrides when there is no readable file.
    static StatusBarOverrides read(const std::string& servicesFolder);
    nlohmann::ordered_json toJson() const;
};

} // namespace quorvel::standin

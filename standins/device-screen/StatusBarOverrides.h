#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel::standin {

// The status-bar overrides that `simctl status_bar … override` set, in services/status_bar.json:
// the flag names without their "--" and the values, in the order the tool lists them.
struct StatusBarOverrides {
    std::vector<std::pair<QString, QString>> values;

    bool operator==(const StatusBarOverrides&) const = default;

    std::optional<QString> value(const QString& flag) const;
    void set(const QString& flag, const QString& value);

    static QString path(const QString& servicesFolder) { return servicesFolder + "/status_bar.json"; }
    // No overrides when there is no readable file.
    static StatusBarOverrides read(const QString& servicesFolder);
    nlohmann::ordered_json toJson() const;
};

} // namespace quorvel::standin

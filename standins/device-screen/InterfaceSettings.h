#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quorvel::standin {

// A device's interface settings as `simctl ui` keeps them, in services/interface.json.
struct InterfaceSettings {
    std::string appearance = "light";          // light | dark
    std::string increaseContrast = "disabled"; // enabled | disabled
    std::string contentSize = "large";         // a content-size name

    bool operator==(const InterfaceSettings&) const = default;

    bool isDark() const { return appearance == "dark"; }

    static std::string path(const std::string& servicesFolder) { return servicesFolder + "/interface.json"; }
    // The defaults for what the file does not hold (or when there is no readable file).
    static InterfaceSettings read(const std::string& servicesFolder);
    nlohmann::ordered_json toJson() const;
};

} // namespace quorvel::standin

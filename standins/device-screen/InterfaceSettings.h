#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace quorvel::standin {

// A device's interface settings as `simctl ui` keeps them, in services/interface.json.
struct InterfaceSettings {
    QString appearance = QStringLiteral("light");          // light | dark
    QString increaseContrast = QStringLiteral("disabled"); // enabled | disabled
    QString contentSize = QStringLiteral("large");         // a content-size name

    bool operator==(const InterfaceSettings&) const = default;

    bool isDark() const { return appearance == QLatin1String("dark"); }

    static QString path(const QString& servicesFolder) { return servicesFolder + "/interface.json"; }
    // The defaults for what the file does not hold (or when there is no readable file).
    static InterfaceSettings read(const QString& servicesFolder);
    nlohmann::ordered_json toJson() const;
};

} // namespace quorvel::standin

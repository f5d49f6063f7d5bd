#include "InterfaceSettings.h"

#include "JsonFile.h"

namespace quorvel::standin {

InterfaceSettings InterfaceSettings::read(const QString& servicesFolder)
{
    InterfaceSettings settings;
    const auto json = readJsonFile(path(servicesFolder));
    if (!json)
        return settings;
    for (auto [key, field] : {std::pair {"appearance", &settings.appearance},
                              std::pair {"increaseContrast", &settings.increaseContrast},
                              std::pair {"contentSize", &settings.contentSize}}) {
        if (const QString text = jsonText(*json, key); !text.isEmpty())
            *field = text;
    }
    return settings;
}

nlohmann::ordered_json InterfaceSettings::toJson() const
{
    return {{"appearance", appearance.toStdString()},
            {"increaseContrast", increaseContrast.toStdString()},
            {"contentSize", contentSize.toStdString()}};
}

} // namespace quorvel::standin

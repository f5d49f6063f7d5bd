/*
 * Loads a device's interface settings over the built-in defaults and turns them back into JSON
 * under the same three keys.
 */
#include "InterfaceSettings.h"

#include "JsonFile.h"

namespace quorvel::standin {

InterfaceSettings InterfaceSettings::read(const std::string& servicesFolder)
{
    InterfaceSettings settings;
    const auto json = readJsonFile(path(servicesFolder));
    if (!json)
        return settings;
    for (auto [key, field] : {std::pair {"appearance", &settings.appearance},
                              std::pair {"increaseContrast", &settings.increaseContrast},
                              std::pair {"contentSize", &settings.contentSize}}) {
        // A missing, empty or non-string entry leaves the default, and so does a document that is
        // not an object, for which jsonText returns an empty text.
        if (std::string text = jsonText(*json, key); !text.empty())
            *field = std::move(text);
    }
    return settings;
}

nlohmann::ordered_json InterfaceSettings::toJson() const
{
    return {{"appearance", appearance}, {"increaseContrast", increaseContrast}, {"contentSize", contentSize}};
}

} // namespace quorvel::standin

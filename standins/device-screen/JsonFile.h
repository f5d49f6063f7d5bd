#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quorvel::standin {

// A JSON document read whole from a file; nothing when it is missing or unreadable.
std::optional<nlohmann::ordered_json> readJsonFile(const QString& path);
// A string member, or an empty text when it is missing or not a string.
QString jsonText(const nlohmann::ordered_json& object, const char* key);

} // namespace quorvel::standin

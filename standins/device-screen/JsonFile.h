#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvel::standin {

// A file's bytes; nothing when it is missing, a folder or unreadable.
std::optional<std::string> readFile(const std::string& path);
// A JSON document read whole from a file; nothing when it is missing or unreadable.
std::optional<nlohmann::ordered_json> readJsonFile(const std::string& path);
// A string member, or an empty text when it is missing or not a string.
std::string jsonText(const nlohmann::ordered_json& object, const char* key);

} // namespace quorvel::standin

#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace quorvel::standin {

// The text at a key of a record read from the state folder; empty when absent or not a string.
inline QString jsonText(const nlohmann::ordered_json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace quorvel::standin

#pragma once

#include <nlohmann/json.hpp>

namespace quorvel::standin {

// Writes the old-style text property list the real tool prints for listapps and appinfo:
// dictionaries in braces with "key = value;", arrays in parentheses, strings quoted unless
// they are plain words. Non-string JSON scalars are written as their text.
class OldStylePlist {
public:
    static std::string write(const nlohmann::ordered_json& value);
};

} // namespace quorvel::standin

#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

namespace quorvel::test {

// Reads the old-style text property list that `simctl listapps` prints into JSON (strings,
// objects, arrays), so tests check the structure rather than substrings. Nothing on any
// syntax error, including trailing text.
std::optional<nlohmann::ordered_json> readOldStylePlist(const QByteArray& text);

} // namespace quorvel::test

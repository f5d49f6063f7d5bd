#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

class UserDefaults;

// What the two stores of URLs share: their JSON spellings of identifiers and dates, and how a list
// is read from and written to the user defaults.
namespace StoredURLList {

// Upper-case hexadecimal in five hyphen-separated groups.
QString uuidText(const QUuid& id);
// Exactly 36 characters in that form, either case; nothing otherwise.
std::optional<QUuid> parseUUID(const std::string& text);

// Seconds since 2001-01-01 00:00:00 UTC, with fraction.
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

// The JSON array stored as a data value under the key; nothing when the key is absent, holds no
// data value, or holds bytes that are not UTF-8 JSON.
std::optional<nlohmann::json> readArray(const UserDefaults& defaults, const QString& key);
// Compact, keys in the order given, never failing on text.
QByteArray encode(const nlohmann::ordered_json& list);
// Stores the bytes under the key; a failed save is logged.
void write(UserDefaults& defaults, const QString& key, const QByteArray& bytes);

// A string member, or nothing when it is missing or of another type.
std::optional<QString> stringMember(const nlohmann::json& object, const char* key);

} // namespace StoredURLList
} // namespace quorvel

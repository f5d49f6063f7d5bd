#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <string_view>

namespace quorvel {

// A UUID as stored documents, keyring accounts and settings write it: upper-case, hyphenated,
// no braces.
QString uuidText(const QUuid& id);
// Exactly 32 hexadecimal digits of either case in the groups 8-4-4-4-12 joined by hyphens; nothing
// else (no braces, no spaces, no missing hyphens, no line break after it).
bool isUUIDText(QStringView text);
std::optional<QUuid> parseUUIDText(QStringView text);
// The same for the UTF-8 text of a JSON string.
std::optional<QUuid> parseUUIDText(std::string_view utf8);

} // namespace quorvel

#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// A UUID as the stored documents and Keychain accounts write it: upper-case, hyphenated, no braces.
QString uuidText(const QUuid& id);
// Exactly 32 hexadecimal digits of either case in the groups 8-4-4-4-12 joined by hyphens; nothing
// else (no braces, no spaces, no missing hyphens).
std::optional<QUuid> parseUUIDText(const QString& text);

} // namespace quorvel

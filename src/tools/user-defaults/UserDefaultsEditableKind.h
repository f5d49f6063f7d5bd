#pragma once

#include "tools/user-defaults/UserDefaultsError.h"

#include "values/StructuredValue.h"

#include <QString>

#include <array>
#include <expected>
#include <optional>

namespace quorvel {

// The kinds a preference can be added or edited as; data, arrays, dictionaries and nulls are
// read-only in the editor.
enum class UserDefaultsEditableKind { string, boolean, integer, real, date };

// In the order the editor lists them.
inline constexpr std::array allUserDefaultsEditableKinds{
    UserDefaultsEditableKind::string, UserDefaultsEditableKind::boolean, UserDefaultsEditableKind::integer,
    UserDefaultsEditableKind::real, UserDefaultsEditableKind::date};

// "string", "bool", "int", "double", "date".
QString rawValue(UserDefaultsEditableKind kind);
std::optional<UserDefaultsEditableKind> userDefaultsEditableKindFromRawValue(const QString& raw);
// "String", "Bool", "Int", "Double", "Date".
QString title(UserDefaultsEditableKind kind);
// What a value field shows while empty; none for a Boolean, which has a switch.
std::optional<QString> placeholder(UserDefaultsEditableKind kind);

// The kind a value is edited as; none for a read-only value.
std::optional<UserDefaultsEditableKind> editableKind(const StructuredValue& value);

// A typed text as a value of the kind, or invalidValue with the message that says what to type.
// Everything but a string is read with its surrounding white space removed; a string is taken
// exactly as typed.
std::expected<StructuredValue, UserDefaultsError> parse(UserDefaultsEditableKind kind, const QString& text);

} // namespace quorvel

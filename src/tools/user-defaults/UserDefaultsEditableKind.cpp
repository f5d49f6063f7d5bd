/*
 * Connects the kinds the editor offers with their identifiers, their on-screen texts and the
 * values they stand for. A stored value is mapped to a kind for editing, and the text typed for
 * that kind is parsed back into a value or into an error that carries a hint. The functions are
 * free and share no state beyond the list of kinds in the header.
 */
#include "tools/user-defaults/UserDefaultsEditableKind.h"

#include "tools/user-defaults/ISO8601DateTime.h"

#include "values/NumberText.h"

#include <cmath>

namespace quorvel {

QString rawValue(UserDefaultsEditableKind kind)
{
    switch (kind) {
    case UserDefaultsEditableKind::string:
        return QStringLiteral("string");
    case UserDefaultsEditableKind::boolean:
        return QStringLiteral("bool");
    case UserDefaultsEditableKind::integer:
        return QStringLiteral("int");
    case UserDefaultsEditableKind::real:
        return QStringLiteral("double");
    case UserDefaultsEditableKind::date:
        return QStringLiteral("date");
    }
    // Reached only by a number cast to the enum that matches none of its enumerators.
    return {};
}

// Searches by way of rawValue, so the two directions cannot disagree. The match is exact: "bool"
// gives boolean, while "Bool", which is the title, gives nothing. A kind left out of
// allUserDefaultsEditableKinds would never be found here.
std::optional<UserDefaultsEditableKind> userDefaultsEditableKindFromRawValue(const QString& raw)
{
    for (UserDefaultsEditableKind kind : allUserDefaultsEditableKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString title(UserDefaultsEditableKind kind)
{
    switch (kind) {
    case UserDefaultsEditableKind::string:
        return QStringLiteral("String");
    case UserDefaultsEditableKind::boolean:
        return QStringLiteral("Bool");
    case UserDefaultsEditableKind::integer:
        return QStringLiteral("Int");
    case UserDefaultsEditableKind::real:
        return QStringLiteral("Double");
    case UserDefaultsEditableKind::date:
        return QStringLiteral("Date");
    }
    return {};
}

std::optional<QString> placeholder(UserDefaultsEditableKind kind)
{
    switch (kind) {
    case UserDefaultsEditableKind::string:
        return QStringLiteral("Text");
    case UserDefaultsEditableKind::boolean:
        return std::nullopt;
    case UserDefaultsEditableKind::integer:
        return QStringLiteral("Whole number");
    case UserDefaultsEditableKind::real:
        return QStringLiteral("Number");
    case UserDefaultsEditableKind::date:
        return QStringLiteral("2026-09-28T10:00:00Z");
    }
    return std::nullopt;
}

// Goes by the value's stored kind and not by its content, so a real of 1.0 is edited as a real and
// the string "1" as a string.
std::optional<UserDefaultsEditableKind> editableKind(const StructuredValue& value)
{
    switch (value.kind()) {
    case StructuredValue::Kind::string:
        return UserDefaultsEditableKind::string;
    case StructuredValue::Kind::integer:
        return UserDefaultsEditableKind::integer;
    case StructuredValue::Kind::real:
        return UserDefaultsEditableKind::real;
    case StructuredValue::Kind::boolean:
        return UserDefaultsEditableKind::boolean;
    case StructuredValue::Kind::date:
        return UserDefaultsEditableKind::date;
    case StructuredValue::Kind::data:
    case StructuredValue::Kind::array:
    case StructuredValue::Kind::dictionary:
    case StructuredValue::Kind::null:
        return std::nullopt;
    }
    return std::nullopt;
}

std::expected<StructuredValue, UserDefaultsError> parse(UserDefaultsEditableKind kind, const QString& text)
{
    using Invalid = UserDefaultsError::InvalidValue;
    // QString::trimmed takes the Unicode separators, tab to carriage return and U+0085.
    const QString trimmed = text.trimmed();
    switch (kind) {
    case UserDefaultsEditableKind::string:
        // The untrimmed text, so leading and trailing spaces are kept and an empty text is a valid
        // empty string.
        return StructuredValue::string(text);
    case UserDefaultsEditableKind::boolean: {
        // Lowered after trimming, so " YES " is read as true. An empty text matches neither list
        // and is refused.
        const QString lowered = trimmed.toLower();
        if (lowered == QLatin1String("true") || lowered == QLatin1String("yes") || lowered == QLatin1String("1"))
            return StructuredValue::boolean(true);
        if (lowered == QLatin1String("false") || lowered == QLatin1String("no") || lowered == QLatin1String("0"))
            return StructuredValue::boolean(false);
        return std::unexpected(Invalid{QStringLiteral("Enter true or false.")});
    }
    case UserDefaultsEditableKind::integer:
        if (const auto number = NumberText::parseInteger(trimmed))
            return StructuredValue::integer(*number);
        return std::unexpected(Invalid{QStringLiteral("Enter a whole number.")});
    case UserDefaultsEditableKind::real:
        // A parsed number alone is not enough: infinity and NaN are refused with the same message
        // as text that is no number. The test for a result comes first because the second one
        // dereferences it.
        if (const auto number = NumberText::parseDouble(trimmed); number && std::isfinite(*number))
            return StructuredValue::real(*number);
        return std::unexpected(Invalid{QStringLiteral("Enter a finite number.")});
    case UserDefaultsEditableKind::date:
        if (const auto date = ISO8601DateTime::parse(trimmed))
            return StructuredValue::date(*date);
        return std::unexpected(Invalid{QStringLiteral("Enter a date like 2026-09-28T10:00:00Z.")});
    }
    // Only for a kind outside the enumerators; the error then has no hint to show.
    return std::unexpected(Invalid{QString()});
}

} // namespace quorvel

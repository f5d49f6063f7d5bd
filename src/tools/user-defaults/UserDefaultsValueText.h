#pragma once

#include "tools/user-defaults/UserDefaultsError.h"

#include "values/StructuredValue.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quorvel {

// The texts the editor shows, edits and copies for a preference value. Pure functions.

// The text an edit starts from: the string itself, the number, "true"/"false", the date in UTC
// ("2026-09-28T10:00:00Z"); none for a read-only value. Parsing it with the value's own kind
// gives the value back, but for a date's fraction of a second.
std::optional<QString> editableText(const StructuredValue& value);

// The one-line preview: a string with its line feeds shown as "⏎", element and key counts, a
// data size with its first bytes, the edit text of the other scalars, nothing for a null.
QString displayText(const StructuredValue& value);

// The indented listing of a read-only value's contents, two blanks per level, at most `limit`
// lines followed by "…" when it was cut.
QStringList contentLines(const StructuredValue& value, int depth, int limit);

// What "Copy Value" puts on the clipboard: containers as XML property-list text (or their
// preview when that fails), data as lower-case hexadecimal, the edit text of the scalars.
QString copyText(const StructuredValue& value);

// The value alone as an XML property list, under the same rules and size limit as a write.
std::expected<QString, UserDefaultsError> propertyListText(const StructuredValue& value);

// "1 key" / "N keys", and the like for other nouns.
QString countText(qsizetype count, const QString& singular, const QString& plural);

} // namespace quorvel

/*
 * Turns one StructuredValue into the texts for editing, previewing, listing and copying.
 * editableText is the base: displayText and copyText deal with containers and data themselves and
 * hand the remaining kinds to it, so a null ends as an empty text in both. contentLines walks
 * nested containers through appendLines, which uses displayText for the leaves. propertyListText
 * returns a typed error instead of a text, and copyText then falls back to the preview.
 */
#include "tools/user-defaults/UserDefaultsValueText.h"

#include "tools/user-defaults/ISO8601DateTime.h"
#include "tools/user-defaults/SimulatorUserDefaultsService.h"

#include "values/NumberText.h"

#include "platform/PropertyList.h"

namespace quorvel {
namespace {

// The switch has no default label, so a compiler that checks enum switches can report a kind added
// later. The empty text at the end covers a value outside the listed kinds.
QString typeName(StructuredValue::Kind kind)
{
    switch (kind) {
    case StructuredValue::Kind::string:
        return QStringLiteral("String");
    case StructuredValue::Kind::integer:
        return QStringLiteral("Int");
    case StructuredValue::Kind::real:
        return QStringLiteral("Double");
    case StructuredValue::Kind::boolean:
        return QStringLiteral("Bool");
    case StructuredValue::Kind::date:
        return QStringLiteral("Date");
    case StructuredValue::Kind::data:
        return QStringLiteral("Data");
    case StructuredValue::Kind::array:
        return QStringLiteral("Array");
    case StructuredValue::Kind::dictionary:
        return QStringLiteral("Dictionary");
    case StructuredValue::Kind::null:
        return QStringLiteral("Null");
    }
    return {};
}

// Stops at once when the listing is full, so a huge value formats no more than `limit` lines.
void appendLines(QStringList& lines, const StructuredValue& value, const QString& label, int depth, int limit)
{
    if (lines.size() >= limit)
        return;
    // Two blanks per level, so depth 2 gives four; a negative depth counts as 0.
    const QString indent = QString(2 * qMax(depth, 0), QLatin1Char(' '));
    if (const StructuredValue::Dictionary* pairs = value.asDictionary()) {
        lines << indent + label + QStringLiteral("Dictionary (") + QString::number(pairs->size()) + u')';
        for (const StructuredValuePair& pair : *pairs)
            appendLines(lines, pair.value, pair.key + QStringLiteral(": "), depth + 1, limit);
        return;
    }
    if (const StructuredValue::Array* elements = value.asArray()) {
        lines << indent + label + QStringLiteral("Array (") + QString::number(elements->size()) + u')';
        for (std::size_t i = 0; i < elements->size(); ++i)
            appendLines(lines, (*elements)[i], u'[' + QString::number(i) + QStringLiteral("] "), depth + 1, limit);
        return;
    }
    // A leaf shows its type and preview: an array holding the integer 5 lists as "Array (1)" and
    // then "  [0] Int 5".
    lines << indent + label + typeName(value.kind()) + u' ' + displayText(value);
}

} // namespace

QString countText(qsizetype count, const QString& singular, const QString& plural)
{
    // Only a count of exactly 1 takes the singular, so zero gives "0 keys".
    return count == 1 ? QStringLiteral("1 ") + singular : QString::number(count) + u' ' + plural;
}

std::optional<QString> editableText(const StructuredValue& value)
{
    if (const QString* text = value.asString())
        return *text;
    if (const std::int64_t* number = value.asInteger())
        return QString::number(*number);
    if (const double* number = value.asReal())
        return NumberText::doubleText(*number);
    if (const bool* flag = value.asBoolean())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    if (const QDateTime* date = value.asDate())
        return ISO8601DateTime::text(*date);
    // Data, arrays, dictionaries and null end here.
    return std::nullopt;
}

QString displayText(const StructuredValue& value)
{
    if (const QString* text = value.asString()) {
        // Works on a copy, because replace changes the string in place.
        QString shown = *text;
        return shown.replace(u'\n', QStringLiteral("\u23CE"));
    }
    if (const StructuredValue::Array* elements = value.asArray())
        return countText(qsizetype(elements->size()), QStringLiteral("item"), QStringLiteral("items"));
    if (const StructuredValue::Dictionary* pairs = value.asDictionary())
        return countText(qsizetype(pairs->size()), QStringLiteral("key"), QStringLiteral("keys"));
    if (const QByteArray* bytes = value.asData()) {
        QString shown = countText(bytes->size(), QStringLiteral("byte"), QStringLiteral("bytes"));
        if (!bytes->isEmpty()) {
            // Ten bytes from 00 to 09 read "10 bytes · 00 01 02 03 04 05 06 07 …"; exactly eight
            // get no ellipsis, and empty data shows just "0 bytes".
            shown += QStringLiteral(" \u00B7 ") + QString::fromLatin1(bytes->left(8).toHex(' '));
            if (bytes->size() > 8)
                shown += QStringLiteral(" \u2026");
        }
        return shown;
    }
    return editableText(value).value_or(QString());
}

QStringList contentLines(const StructuredValue& value, int depth, int limit)
{
    QStringList lines;
    // The outermost value gets no label, so a container's own header line comes first and its
    // children sit one level deeper.
    appendLines(lines, value, QString(), depth, limit);
    if (lines.size() >= limit)
        lines << QStringLiteral("\u2026");
    return lines;
}

QString copyText(const StructuredValue& value)
{
    if (value.isContainer()) {
        const auto text = propertyListText(value);
        return text ? *text : displayText(value);
    }
    if (const QByteArray* bytes = value.asData())
        return QString::fromLatin1(bytes->toHex());
    return editableText(value).value_or(QString());
}

std::expected<QString, UserDefaultsError> propertyListText(const StructuredValue& value)
{
    // Validation runs first and its own error is passed on; a failure in either later conversion
    // step becomes UnsupportedValue.
    if (auto writable = SimulatorUserDefaultsService::validateWritable(value); !writable)
        return std::unexpected(writable.error());
    const auto object = value.propertyListObject();
    if (!object)
        return std::unexpected(UserDefaultsError::UnsupportedValue{});
    const auto bytes = writeXmlPropertyList(*object);
    if (!bytes)
        return std::unexpected(UserDefaultsError::UnsupportedValue{});
    // The limit applies to the encoded bytes, not to characters, and a list of exactly the maximum
    // size passes.
    if (bytes->size() > SimulatorUserDefaultsService::maximumPayloadSize)
        return std::unexpected(UserDefaultsError::ValueTooLarge{});
    return QString::fromUtf8(*bytes);
}

} // namespace quorvel

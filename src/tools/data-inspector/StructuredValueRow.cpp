/*
 * Turns one value into what its row shows: a type name, a one-line text, whether it passes the
 * search and whether it offers editing. No state is kept between calls. The search matches the
 * same text the row displays, so isVisible builds on valueText and turns to keyScan, which walks
 * down through the containers, only when the row itself does not match.
 */
#include "tools/data-inspector/StructuredValueRow.h"

#include "platform/Overloaded.h"

#include "values/NumberText.h"

#include <QLocale>

namespace quorvel {

QString StructuredValueRow::typeName(const StructuredValue& value)
{
    // Without a default case, a compiler that checks switches over enums can point out a kind that
    // has no name here.
    switch (value.kind()) {
    case StructuredValue::Kind::string:
        return QStringLiteral("String");
    case StructuredValue::Kind::integer:
    case StructuredValue::Kind::real:
        return QStringLiteral("Number");
    case StructuredValue::Kind::boolean:
        return QStringLiteral("Boolean");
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

QString StructuredValueRow::valueText(const StructuredValue& value)
{
    // Each lambda takes its alternative's exact type, so a bool picks its own overload and reads
    // "true" instead of being converted to the number 1.
    return std::visit(
        Overloaded{
            [](const QString& v) { return v; },
            [](std::int64_t v) { return QString::number(v); },
            [](double v) { return NumberText::doubleText(v); },
            [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); },
            [](const QDateTime& v) { return QLocale().toString(v.toLocalTime(), QLocale::ShortFormat); },
            [](const QByteArray& v) { return QString::number(v.size()) + QStringLiteral(" bytes"); },
            [](const StructuredValue::SharedArray& v) { return QString::number(v->size()) + QStringLiteral(" items"); },
            [](const StructuredValue::SharedDictionary& v) {
                return QString::number(v->size()) + QStringLiteral(" keys");
            },
            [](const StructuredValue::Null&) { return QStringLiteral("null"); },
        },
        value.storage());
}

bool StructuredValueRow::isVisible(const QString& key, const StructuredValue& value, const QString& searchText)
{
    if (searchText.isEmpty())
        return true;
    if (key.contains(searchText, Qt::CaseInsensitive))
        return true;
    // The counts are part of this text, so searching for "items" shows every array.
    if (valueText(value).contains(searchText, Qt::CaseInsensitive))
        return true;
    // Comes last because it may walk the whole subtree.
    return value.isContainer() && keyScan(value, searchText);
}

// Calls itself once per nesting level and looks at keys, not at value texts: in {"a": {"b":
// "cat"}} the search "B" is found but "cat" is not. The key of `value` itself is left to the
// caller.
bool StructuredValueRow::keyScan(const StructuredValue& value, const QString& searchText)
{
    if (const StructuredValue::Array* elements = value.asArray()) {
        for (const StructuredValue& element : *elements)
            if (keyScan(element, searchText))
                return true;
        return false;
    }
    if (const StructuredValue::Dictionary* pairs = value.asDictionary()) {
        for (const StructuredValuePair& pair : *pairs)
            if (pair.key.contains(searchText, Qt::CaseInsensitive) || keyScan(pair.value, searchText))
                return true;
    }
    return false;
}

bool StructuredValueRow::offersEdit(const StructuredValue& value, bool editable)
{
    using K = StructuredValue::Kind;
    return editable
        && (value.kind() == K::string || value.kind() == K::integer || value.kind() == K::real
            || value.kind() == K::boolean);
}

} // namespace quorvel

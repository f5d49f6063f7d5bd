/*
 * Carries property lists and JSON into one tree of values and back, and finds, replaces and
 * compares values in that tree. Both readers sort the pairs of a dictionary by key, and equality
 * relies on that order, as it compares containers position by position. A path is followed one
 * step at a time through positionOf() and childAt(), for looking up as well as for replacing.
 * Replacing leaves the tree as it is and answers a new one. Strings and keys are compared with
 * canonicallyEqual() throughout.
 */
#include "values/StructuredValue.h"

#include "platform/Overloaded.h"

#include "simulator/CodePointOrder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

// Gives dictionaries with the same pairs the same order, whatever order their source had, which
// the comparison by position needs. The sort is stable, so keys that compare as equal keep the
// order they came in.
void sortByKey(StructuredValue::Dictionary& pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const StructuredValuePair& a, const StructuredValuePair& b) {
        return lessByCodePoint(a.key, b.key);
    });
}

} // namespace

// Identical strings are settled by the first test; the comparison by code point runs only for the
// others.
bool canonicallyEqual(const QString& a, const QString& b)
{
    return a == b || compareByCodePoint(a, b) == 0;
}

// MARK: from parsed documents

StructuredValue StructuredValue::fromPropertyList(const PlistValue& value)
{
    // Each type a property list can hold has its own lambda, chosen by the type stored, so a true
    // stays a boolean and does not become the integer 1. Arrays and dictionaries convert their
    // elements by calling this function again, so the depth of the calls follows the depth of the
    // document.
    return std::visit(Overloaded{
                          [](const QString& v) { return string(v); },
                          [](std::int64_t v) { return integer(v); },
                          [](double v) { return real(v); },
                          [](bool v) { return boolean(v); },
                          [](const PlistDate& v) { return date(v.value); },
                          [](const QByteArray& v) { return data(v); },
                          [](const PlistArray& v) {
                              Array elements;
                              elements.reserve(v.size());
                              for (const PlistValue& element : v)
                                  elements.push_back(fromPropertyList(element));
                              return array(std::move(elements));
                          },
                          [](const PlistDictionary& v) {
                              Dictionary pairs;
                              pairs.reserve(v.size());
                              for (const auto& [key, element] : v.entries())
                                  pairs.push_back({key, fromPropertyList(element)});
                              sortByKey(pairs);
                              return dictionary(std::move(pairs));
                          },
                      },
                      value.storage());
}

// Answers nullopt only for a binary or discarded value, which has no counterpart in the tree.
// Inside a container such a value is left out and the rest is kept, so later elements move up: an
// array of 1, a binary value and 3 becomes 1 and 3, with 3 at index 1.
std::optional<StructuredValue> StructuredValue::fromJSON(const nlohmann::json& value)
{
    using T = nlohmann::json::value_t;
    switch (value.type()) {
    case T::null:
        return null();
    case T::boolean:
        return boolean(value.get<bool>());
    case T::number_integer:
        return integer(value.get<std::int64_t>());
    case T::number_unsigned: {
        // Above the signed range a number can only be kept approximately.
        const auto unsignedValue = value.get<std::uint64_t>();
        // 9223372036854775807 is still kept exactly as an integer. From 9223372036854775808 on the
        // value becomes a real, rounded to the nearest double: 18446744073709551615 turns into
        // 18446744073709551616.
        if (unsignedValue <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return integer(std::int64_t(unsignedValue));
        return real(double(unsignedValue));
    }
    case T::number_float:
        return real(value.get<double>());
    case T::string:
        return string(QString::fromStdString(value.get_ref<const std::string&>()));
    case T::array: {
        Array elements;
        elements.reserve(value.size());
        for (const nlohmann::json& element : value)
            if (auto converted = fromJSON(element))
                elements.push_back(std::move(*converted));
        return array(std::move(elements));
    }
    case T::object: {
        Dictionary pairs;
        pairs.reserve(value.size());
        for (const auto& [key, element] : value.items())
            if (auto converted = fromJSON(element))
                pairs.push_back({QString::fromStdString(key), std::move(*converted)});
        sortByKey(pairs);
        return dictionary(std::move(pairs));
    }
    case T::binary:
    case T::discarded:
        return std::nullopt;
    }
    return std::nullopt;
}

// MARK: to writable documents

std::expected<PlistValue, QString> StructuredValue::propertyListObject() const
{
    // A null anywhere in the tree fails the whole conversion: the containers above hand its error
    // up unchanged and drop what they had converted so far. A tree read from JSON can therefore
    // fail here, while one read from a property list holds no nulls.
    return std::visit(
        Overloaded{
            [](const QString& v) -> std::expected<PlistValue, QString> { return PlistValue(v); },
            [](std::int64_t v) -> std::expected<PlistValue, QString> { return PlistValue(v); },
            [](double v) -> std::expected<PlistValue, QString> { return PlistValue(v); },
            [](bool v) -> std::expected<PlistValue, QString> { return PlistValue(v); },
            [](const QDateTime& v) -> std::expected<PlistValue, QString> { return PlistValue(PlistDate{v}); },
            [](const QByteArray& v) -> std::expected<PlistValue, QString> { return PlistValue(v); },
            [](const SharedArray& v) -> std::expected<PlistValue, QString> {
                PlistArray elements;
                elements.reserve(v->size());
                for (const StructuredValue& element : *v) {
                    auto converted = element.propertyListObject();
                    if (!converted)
                        return std::unexpected(converted.error());
                    elements.push_back(std::move(*converted));
                }
                return PlistValue(std::move(elements));
            },
            [](const SharedDictionary& v) -> std::expected<PlistValue, QString> {
                PlistDictionary entries;
                for (const StructuredValuePair& pair : *v) {
                    auto converted = pair.value.propertyListObject();
                    if (!converted)
                        return std::unexpected(converted.error());
                    entries.insert(pair.key, std::move(*converted));
                }
                return PlistValue(std::move(entries));
            },
            [](const Null&) -> std::expected<PlistValue, QString> {
                return std::unexpected(QStringLiteral("Property lists can't contain null values."));
            },
        },
        m_storage);
}

// Always gives a document, but not one that reads back as the same tree: JSON has no dates or
// bytes, so both become strings. A date is written in UTC to the whole second, and the two bytes
// of "Hi" become "SGk=". Reading them again with fromJSON() gives strings.
nlohmann::json StructuredValue::jsonObject() const
{
    return std::visit(
        Overloaded{
            [](const QString& v) { return nlohmann::json(v.toStdString()); },
            [](std::int64_t v) { return nlohmann::json(v); },
            [](double v) { return nlohmann::json(v); },
            [](bool v) { return nlohmann::json(v); },
            [](const QDateTime& v) { return nlohmann::json(v.toUTC().toString(Qt::ISODate).toStdString()); },
            [](const QByteArray& v) { return nlohmann::json(v.toBase64().toStdString()); },
            [](const SharedArray& v) {
                // Made as an array from the start, since a default json value is null and an empty
                // array would be written as null.
                nlohmann::json elements = nlohmann::json::array();
                for (const StructuredValue& element : *v)
                    elements.push_back(element.jsonObject());
                return elements;
            },
            [](const SharedDictionary& v) {
                // An object from the start for the same reason, so that an empty dictionary is
                // written as {}.
                nlohmann::json entries = nlohmann::json::object();
                for (const StructuredValuePair& pair : *v)
                    entries[pair.key.toStdString()] = pair.value.jsonObject();
                return entries;
            },
            [](const Null&) { return nlohmann::json(nullptr); },
        },
        m_storage);
}

// MARK: paths

namespace {

// Where a step of a path leads from a value: the position among its elements or pairs.
std::optional<std::size_t> positionOf(const StructuredValue& value, const StructuredValuePathComponent& component)
{
    // An index leads only into an array and a key only into a dictionary; a leaf leads nowhere.
    // The sign is tested before the cast, which would turn -1 into a huge position.
    if (const std::int64_t* index = component.asIndex()) {
        const StructuredValue::Array* elements = value.asArray();
        if (!elements || *index < 0 || std::uint64_t(*index) >= elements->size())
            return std::nullopt;
        return std::size_t(*index);
    }
    const StructuredValue::Dictionary* pairs = value.asDictionary();
    if (!pairs)
        return std::nullopt;
    // A component that is not an index is a key, so asKey() is not null here.
    const QString& key = *component.asKey();
    // Looks through the pairs in order and takes the first whose key matches, so it does not
    // depend on the sorting.
    const auto found = std::find_if(pairs->begin(), pairs->end(),
                                    [&](const StructuredValuePair& pair) { return canonicallyEqual(pair.key, key); });
    if (found == pairs->end())
        return std::nullopt;
    return std::size_t(found - pairs->begin());
}

// The position must come from positionOf() for this same value: it is not checked again, and a
// value that is not an array is taken to be a dictionary.
const StructuredValue& childAt(const StructuredValue& value, std::size_t position)
{
    if (const StructuredValue::Array* elements = value.asArray())
        return (*elements)[position];
    return (*value.asDictionary())[position].value;
}

} // namespace

// An empty path answers this value itself, and a step that leads nowhere answers null. The pointer
// leads into this tree and is not a copy, so it must not be used after the tree is gone.
const StructuredValue* StructuredValue::valueAt(const Path& path) const
{
    const StructuredValue* current = this;
    for (const StructuredValuePathComponent& component : path) {
        const std::optional<std::size_t> position = positionOf(*current, component);
        if (!position)
            return nullptr;
        current = &childAt(*current, *position);
    }
    return current;
}

// Goes down the path first, noting each container and the position taken in it, and builds the new
// tree on the way back up. Nothing is built until the whole path and the kind of the new value
// have been accepted, and this tree is not changed in either case.
std::optional<StructuredValue> StructuredValue::replacing(const Path& path, const StructuredValue& newValue) const
{
    // The containers on the way down, and where the path leaves each.
    std::vector<std::pair<const StructuredValue*, std::size_t>> steps;
    steps.reserve(path.size());
    const StructuredValue* current = this;
    for (const StructuredValuePathComponent& component : path) {
        const std::optional<std::size_t> position = positionOf(*current, component);
        if (!position)
            return std::nullopt;
        steps.emplace_back(current, *position);
        current = &childAt(*current, *position);
    }
    // Only a leaf can be replaced, and only by a value of its own kind: an integer 5 can become 7
    // but not the string "7". With an empty path this tests the root itself.
    if (!current->isLeaf() || current->kind() != newValue.kind())
        return std::nullopt;
    // Back up the path, a new container for each container on it; the copies of the others are
    // shared.
    StructuredValue result = newValue;
    // Deepest container first, as each copy needs its finished child. To put 5 at ["a"][1] in
    // {"a": [1, 2]}, the steps are the dictionary at 0 and the array at 1; the array becomes [1,
    // 5], then the dictionary {"a": [1, 5]}. With no steps the new value is the whole result.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (const Array* elements = step->first->asArray()) {
            Array copy = *elements;
            copy[step->second] = std::move(result);
            result = array(std::move(copy));
        } else {
            Dictionary copy = *step->first->asDictionary();
            // The key stays as it was, so the pairs are still in order and need no new sort.
            copy[step->second].value = std::move(result);
            result = dictionary(std::move(copy));
        }
    }
    return result;
}

// MARK: equality

bool StructuredValue::operator==(const StructuredValue& other) const
{
    // Values of different kinds are never equal. Since the kinds agree from here on, the accessors
    // below give a pointer for the other value whenever they give one for this value, and it can
    // be followed without a test.
    if (kind() != other.kind())
        return false;
    if (const QString* text = asString())
        return canonicallyEqual(*text, *other.asString());
    // Containers by what they hold; a shared one is equal to itself.
    if (const Array* elements = asArray())
        return elements == other.asArray() || *elements == *other.asArray();
    if (const Dictionary* pairs = asDictionary())
        return pairs == other.asDictionary() || *pairs == *other.asDictionary();
    // What is left holds neither text nor elements and is compared as stored, so a real NaN is not
    // equal to another NaN.
    return m_storage == other.m_storage;
}

bool StructuredValuePair::operator==(const StructuredValuePair& other) const
{
    return canonicallyEqual(key, other.key) && value == other.value;
}

bool StructuredValuePathComponent::operator==(const StructuredValuePathComponent& other) const
{
    if (const QString* text = asKey()) {
        const QString* otherText = other.asKey();
        // An index has no key text, so the key "0" is not equal to the index 0.
        return otherText && canonicallyEqual(*text, *otherText);
    }
    return m_value == other.m_value;
}

// Writes an index bare and a key in quotes, so the two can be told apart: the key "a" and then the
// index 2 give ["a"][2]. An empty path gives an empty text.
QString pathText(const StructuredValue::Path& path)
{
    QString text;
    for (const StructuredValuePathComponent& component : path) {
        if (const std::int64_t* index = component.asIndex()) {
            text += u'[' + QString::number(*index) + u']';
            continue;
        }
        QString key = *component.asKey();
        // Backslashes are doubled before the quotes are escaped; the other way round, the
        // backslash put before a quote would be doubled as well. The key x"y becomes x\"y.
        key.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        text += QStringLiteral("[\"") + key + QStringLiteral("\"]");
    }
    return text;
}

} // namespace quorvel

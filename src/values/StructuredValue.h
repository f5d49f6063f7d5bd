#pragma once

#include "platform/PropertyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

struct StructuredValuePair;
class StructuredValuePathComponent;

// The tree of a property list or a JSON document: what the data inspector shows and edits, and
// what the UserDefaults editor compares. A dictionary keeps its pairs in a fixed order, which is
// part of the value. A value: a copy behaves as independent, an edit makes a new tree. Arrays and
// dictionaries never change once made, so copies share them: a copy costs the same whatever the
// tree's size, any thread may read one beside the others, and an edit copies only the containers
// on its path.
class StructuredValue {
public:
    using Pair = StructuredValuePair;
    using Array = std::vector<StructuredValue>;
    using Dictionary = std::vector<StructuredValuePair>;
    using Path = std::vector<StructuredValuePathComponent>;
    // Never null.
    using SharedArray = std::shared_ptr<const Array>;
    using SharedDictionary = std::shared_ptr<const Dictionary>;
    struct Null {
        bool operator==(const Null&) const = default;
    };
    // In the order of Storage's alternatives.
    enum class Kind { string, integer, real, boolean, date, data, array, dictionary, null };
    using Storage =
        std::variant<QString, std::int64_t, double, bool, QDateTime, QByteArray, SharedArray, SharedDictionary, Null>;

    StructuredValue();

    static StructuredValue string(QString value);
    static StructuredValue integer(std::int64_t value);
    static StructuredValue real(double value);
    static StructuredValue boolean(bool value);
    static StructuredValue date(QDateTime value);
    static StructuredValue data(QByteArray value);
    static StructuredValue array(Array value);
    static StructuredValue dictionary(Dictionary value);
    static StructuredValue null();

    Kind kind() const { return Kind(m_storage.index()); }
    const Storage& storage() const { return m_storage; }
    bool isContainer() const { return kind() == Kind::array || kind() == Kind::dictionary; }
    // A string, integer, real, boolean, date or data value.
    bool isLeaf() const { return !isContainer() && kind() != Kind::null; }

    // Typed access: null when the value holds another kind.
    const QString* asString() const { return std::get_if<QString>(&m_storage); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&m_storage); }
    const double* asReal() const { return std::get_if<double>(&m_storage); }
    const bool* asBoolean() const { return std::get_if<bool>(&m_storage); }
    const QDateTime* asDate() const { return std::get_if<QDateTime>(&m_storage); }
    const QByteArray* asData() const { return std::get_if<QByteArray>(&m_storage); }
    // Shared by every copy of this value.
    const Array* asArray() const
    {
        const SharedArray* elements = std::get_if<SharedArray>(&m_storage);
        return elements ? elements->get() : nullptr;
    }
    const Dictionary* asDictionary() const
    {
        const SharedDictionary* pairs = std::get_if<SharedDictionary>(&m_storage);
        return pairs ? pairs->get() : nullptr;
    }

    // From a parsed property list. Dictionaries come out sorted by key (code-point order of the
    // canonical forms), whatever order the file had.
    static StructuredValue fromPropertyList(const PlistValue& value);
    // From a parsed JSON value, sorted the same way; nothing for what has no tree form (a
    // discarded or binary value). Integers beyond the signed 64-bit range become reals.
    static std::optional<StructuredValue> fromJSON(const nlohmann::json& value);

    // What a property-list writer takes; a null anywhere has no such form, and the text says so.
    // Of two pairs with the same key the later one's value wins, at the first one's place.
    std::expected<PlistValue, QString> propertyListObject() const;
    // What the JSON writer takes: dates become ISO 8601 text in UTC without fractions
    // ("2026-09-28T10:00:00Z"), bytes become Base64 text. Keys come out sorted; of two pairs with
    // the same key the later one's value wins.
    nlohmann::json jsonObject() const;

    // The value at a path: indexes enter arrays, keys enter dictionaries (the first pair with an
    // equal key); null for any other step. The empty path is the value itself.
    const StructuredValue* valueAt(const Path& path) const;

    // The whole tree with the leaf at `path` exchanged for `newValue`, which must be of the same
    // kind; nothing for a path that leads nowhere, to a container or a null, or a change of kind.
    // Never adds, removes, renames or reorders anything. The new tree shares every array and
    // dictionary off the path with this one.
    std::optional<StructuredValue> replacing(const Path& path, const StructuredValue& newValue) const;

    // Same case, equal payloads: texts under canonical equivalence, reals numerically (NaN is not
    // equal to itself), dictionaries pair by pair in order.
    bool operator==(const StructuredValue& other) const;

private:
    explicit StructuredValue(Storage storage);

    Storage m_storage;
};

struct StructuredValuePair {
    QString key;
    StructuredValue value;

    bool operator==(const StructuredValuePair& other) const;
};

// Defined here, where the pair is complete.
inline StructuredValue::StructuredValue(Storage storage) : m_storage(std::move(storage))
{ }
inline StructuredValue::StructuredValue() : m_storage(Null{})
{ }
inline StructuredValue StructuredValue::string(QString value)
{
    return StructuredValue(Storage(std::move(value)));
}
inline StructuredValue StructuredValue::integer(std::int64_t value)
{
    return StructuredValue(Storage(value));
}
inline StructuredValue StructuredValue::real(double value)
{
    return StructuredValue(Storage(value));
}
inline StructuredValue StructuredValue::boolean(bool value)
{
    return StructuredValue(Storage(value));
}
inline StructuredValue StructuredValue::date(QDateTime value)
{
    return StructuredValue(Storage(std::move(value)));
}
inline StructuredValue StructuredValue::data(QByteArray value)
{
    return StructuredValue(Storage(std::move(value)));
}
inline StructuredValue StructuredValue::array(Array value)
{
    return StructuredValue(Storage(std::make_shared<const Array>(std::move(value))));
}
inline StructuredValue StructuredValue::dictionary(Dictionary value)
{
    return StructuredValue(Storage(std::make_shared<const Dictionary>(std::move(value))));
}
inline StructuredValue StructuredValue::null()
{
    return StructuredValue();
}

// One step of a path into a tree: a dictionary key or an array index (from 0).
class StructuredValuePathComponent {
public:
    static StructuredValuePathComponent key(QString key) { return StructuredValuePathComponent(std::move(key)); }
    static StructuredValuePathComponent index(std::int64_t index) { return StructuredValuePathComponent(index); }

    const QString* asKey() const { return std::get_if<QString>(&m_value); }
    const std::int64_t* asIndex() const { return std::get_if<std::int64_t>(&m_value); }

    bool operator==(const StructuredValuePathComponent& other) const;

private:
    explicit StructuredValuePathComponent(std::variant<QString, std::int64_t> value) : m_value(std::move(value)) { }

    std::variant<QString, std::int64_t> m_value;
};

// Texts equal under canonical equivalence (the same characters, however composed).
bool canonicallyEqual(const QString& a, const QString& b);

// A path as one line of text, for identifying it: keys quoted, indexes in brackets.
QString pathText(const StructuredValue::Path& path);

} // namespace quorvel

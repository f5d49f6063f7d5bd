#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <expected>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

class PlistValue;

using PlistArray = std::vector<PlistValue>;

// A dictionary that keeps its keys in the order they were read or inserted.
class PlistDictionary {
public:
    using Entry = std::pair<QString, PlistValue>;

    const PlistValue* find(const QString& key) const;
    PlistValue* find(const QString& key);
    bool contains(const QString& key) const { return find(key) != nullptr; }
    // Replaces the value of an existing key in place, or appends the key.
    void insert(const QString& key, PlistValue value);
    bool remove(const QString& key);

    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t size() const;
    bool empty() const;
    QStringList keys() const;

    // Equal when the same keys map to equal values in the same order.
    bool operator==(const PlistDictionary&) const;

private:
    // Small dictionaries, by far the most common, are searched in order: an index would cost more
    // memory than their entries.
    static constexpr std::size_t unindexedSize = 8;
    // The position of a key, or size() when it is absent.
    std::size_t positionOf(const QString& key) const;

    std::vector<Entry> m_entries;
    // Key -> position in m_entries, for every entry once there are more than unindexedSize, else
    // empty; keeps large reads linear.
    QHash<QString, std::size_t> m_index;
};

struct PlistDate {
    QDateTime value; // UTC
    bool operator==(const PlistDate&) const = default;
};

class PlistValue {
public:
    enum class Kind { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Storage =
        std::variant<QString, std::int64_t, double, bool, PlistDate, QByteArray, PlistArray, PlistDictionary>;

    PlistValue() : m_storage(QString()) { }
    PlistValue(QString v) : m_storage(std::move(v)) { }
    PlistValue(const char* v) : m_storage(QString::fromUtf8(v)) { }
    PlistValue(std::int64_t v) : m_storage(v) { }
    PlistValue(int v) : m_storage(std::int64_t(v)) { }
    // qint64 is long long, which is not std::int64_t (long) on Linux.
    template <std::same_as<long long> T>
    requires(!std::same_as<long long, std::int64_t>) PlistValue(T v) : m_storage(std::int64_t(v)) { }
    PlistValue(double v) : m_storage(v) { }
    PlistValue(bool v) : m_storage(v) { }
    PlistValue(PlistDate v) : m_storage(std::move(v)) { }
    PlistValue(QByteArray v) : m_storage(std::move(v)) { }
    PlistValue(PlistArray v) : m_storage(std::move(v)) { }
    PlistValue(PlistDictionary v) : m_storage(std::move(v)) { }

    Kind kind() const { return Kind(m_storage.index()); }
    const Storage& storage() const { return m_storage; }
    Storage& storage() { return m_storage; }

    // Typed access: null when the value holds another kind.
    const QString* string() const { return std::get_if<QString>(&m_storage); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&m_storage); }
    const double* real() const { return std::get_if<double>(&m_storage); }
    const bool* boolean() const { return std::get_if<bool>(&m_storage); }
    const PlistDate* date() const { return std::get_if<PlistDate>(&m_storage); }
    const QByteArray* data() const { return std::get_if<QByteArray>(&m_storage); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&m_storage); }
    const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&m_storage); }
    PlistArray* array() { return std::get_if<PlistArray>(&m_storage); }
    PlistDictionary* dictionary() { return std::get_if<PlistDictionary>(&m_storage); }

    bool operator==(const PlistValue&) const = default;

private:
    Storage m_storage;
};

// Defined here, where PlistValue is complete (clang needs it for the vector's size).
inline std::size_t PlistDictionary::size() const
{
    return m_entries.size();
}
inline bool PlistDictionary::empty() const
{
    return m_entries.empty();
}

struct PlistError {
    QString message;
    bool operator==(const PlistError&) const = default;
};

enum class PlistFormat { Xml, Binary, Text };

// Deeper input is refused by every reader, and deeper values by every writer.
inline constexpr int kMaxPlistDepth = 512;

// "string", "integer", "real", "boolean", "date", "data", "array", "dictionary".
QString plistKindName(PlistValue::Kind kind);

// Reads any of the three formats, chosen from the bytes themselves: "bplist" magic is binary,
// "<?xml", "<plist" or "<!DOCTYPE" after an optional UTF-8 BOM and white space is XML, anything
// else is the old-style text format.
std::expected<PlistValue, PlistError> parsePropertyList(const QByteArray& bytes, PlistFormat* detected = nullptr);
// Binary UIDs (keyed archives) read as a dictionary {"CF$UID" = integer}, as the Mac's XML form
// shows them. Integers above the int64 range, which PlistValue cannot hold, are an error.
std::expected<PlistValue, PlistError> parseXmlOrBinaryPropertyList(const QByteArray& bytes);
// The old-style text format (quoted and bare strings, <hex data>, ( arrays ), { dictionaries; }).
// It has no numbers, booleans or dates: those read as strings. A top level of bare "key = value;"
// pairs (a .strings file) reads as a dictionary. Errors name the line.
std::expected<PlistValue, PlistError> parseTextPropertyList(const QByteArray& bytes);

// Strings and keys holding U+0000 and dates outside libplist's range (1933-2069) cannot be written.
std::expected<QByteArray, PlistError> writeXmlPropertyList(const PlistValue& value);
std::expected<QByteArray, PlistError> writeBinaryPropertyList(const PlistValue& value);

} // namespace quorvel

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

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
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    QStringList keys() const;

    bool operator==(const PlistDictionary&) const;

private:
    std::vector<Entry> m_entries;
};

struct PlistDate {
    QDateTime value; // UTC
    bool operator==(const PlistDate&) const = default;
};

class PlistValue {
public:
    enum class Kind { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
    using Storage = std::variant<QString, std::int64_t, double, bool, PlistDate, QByteArray, PlistArray,
                                 PlistDictionary>;

    PlistValue() : m_storage(QString()) {}
    PlistValue(QString v) : m_storage(std::move(v)) {}
    PlistValue(const char* v) : m_storage(QString::fromUtf8(v)) {}
    PlistValue(std::int64_t v) : m_storage(v) {}
    PlistValue(int v) : m_storage(std::int64_t(v)) {}
    PlistValue(double v) : m_storage(v) {}
    PlistValue(bool v) : m_storage(v) {}
    PlistValue(PlistDate v) : m_storage(std::move(v)) {}
    PlistValue(QByteArray v) : m_storage(std::move(v)) {}
    PlistValue(PlistArray v) : m_storage(std::move(v)) {}
    PlistValue(PlistDictionary v) : m_storage(std::move(v)) {}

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

struct PlistError {
    QString message;
    bool operator==(const PlistError&) const = default;
};

enum class PlistFormat { Xml, Binary, Text };

// Reads any of the three formats, chosen from the bytes themselves.
std::expected<PlistValue, PlistError> parsePropertyList(const QByteArray& bytes, PlistFormat* detected = nullptr);
std::expected<PlistValue, PlistError> parseXmlOrBinaryPropertyList(const QByteArray& bytes);
// The old-style text format (quoted and bare strings, <hex data>, ( arrays ), { dictionaries; }).
std::expected<PlistValue, PlistError> parseTextPropertyList(const QByteArray& bytes);

std::expected<QByteArray, PlistError> writeXmlPropertyList(const PlistValue& value);
std::expected<QByteArray, PlistError> writeBinaryPropertyList(const PlistValue& value);

} // namespace quorvel

#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvel {

// What happens to a stored value that cannot be read back. It always reads as nothing.
enum class UnreadableSetting {
    // Left as it is; the next write replaces it.
    replacedByNextWrite,
    // Copied once, unchanged, to "<key>.unreadable" before a write or a removal replaces it.
    keptBeforeWrite,
    // Copied there as soon as a read finds it.
    keptWhenRead,
};

// The part of a settings list that needs no knowledge of its records.
class SettingsJSONSlot {
public:
    using Log = const QLoggingCategory& (*)();

    SettingsJSONSlot(UserDefaults* defaults, QString key, UnreadableSetting rule, Log log)
        : m_defaults(defaults), m_key(std::move(key)), m_rule(rule), m_log(log)
    { }

    UserDefaults* defaults() const { return m_defaults; }
    const QString& key() const { return m_key; }
    QString unreadableKey() const { return m_key + QStringLiteral(".unreadable"); }
    UnreadableSetting rule() const { return m_rule; }

    // Anything is stored under the key, readable or not.
    bool hasStoredValue() const;
    // The stored value as JSON: nothing when it is absent, not data, not UTF-8 or not JSON (as the
    // JSON file store reads it, depth limit included).
    std::optional<nlohmann::json> storedDocument() const;
    // The stored data value as it is; nothing when absent or of another kind.
    std::optional<QByteArray> storedData() const;
    static std::optional<nlohmann::json> parse(const QByteArray& bytes);

    // Compact, keys as the document has them (sorted for nlohmann::json, in insertion order for
    // ordered_json).
    template <typename Json>
    static QByteArray encode(const Json& document)
    {
        return QByteArray::fromStdString(document.dump(-1, ' ', false, Json::error_handler_t::replace));
    }

protected:
    // Copies the stored value under the unreadable key unless something is there already.
    void keepUnreadableValue() const;
    // A failed write is logged and answered.
    UserDefaults::Written writeBytes(const QByteArray& bytes) const;
    void removeValue() const;

private:
    UserDefaults* m_defaults;
    QString m_key;
    UnreadableSetting m_rule;
    Log m_log;
};

// One JSON value (mostly a list of records) kept as the bytes of its text under one user-defaults
// key, read and written whole on every use; nothing is kept in memory. The decoder answers the
// value, or nothing when the document is unreadable.
template <typename Value>
class SettingsListStore : public SettingsJSONSlot {
public:
    using Decode = std::function<std::optional<Value>(const nlohmann::json&)>;

    SettingsListStore(UserDefaults* defaults, QString key, Decode decode, UnreadableSetting rule, Log log)
        : SettingsJSONSlot(defaults, std::move(key), rule, log), m_decode(std::move(decode))
    { }

    // Nothing when nothing, or nothing readable, is stored.
    std::optional<Value> load() const
    {
        std::optional<Value> value = decodeStored();
        if (!value && rule() == UnreadableSetting::keptWhenRead && hasStoredValue())
            keepUnreadableValue();
        return value;
    }

    std::optional<Value> decode(const QByteArray& bytes) const
    {
        const std::optional<nlohmann::json> document = parse(bytes);
        return document ? m_decode(*document) : std::nullopt;
    }

    template <typename Json>
    UserDefaults::Written save(const Json& document) const
    {
        return saveBytes(encode(document));
    }

    UserDefaults::Written saveBytes(const QByteArray& bytes) const
    {
        keepBeforeReplacing();
        return writeBytes(bytes);
    }

    // Forgets the stored value.
    void remove() const
    {
        keepBeforeReplacing();
        removeValue();
    }

private:
    std::optional<Value> decodeStored() const
    {
        const std::optional<nlohmann::json> document = storedDocument();
        return document ? m_decode(*document) : std::nullopt;
    }

    void keepBeforeReplacing() const
    {
        if (rule() == UnreadableSetting::keptBeforeWrite && hasStoredValue() && !decodeStored())
            keepUnreadableValue();
    }

    Decode m_decode;
};

// A JSON array whose every element decodes, or nothing: one bad record spoils the list.
template <typename Record, typename DecodeRecord>
std::optional<QList<Record>> decodeJSONArray(const nlohmann::json& document, DecodeRecord decodeRecord)
{
    if (!document.is_array())
        return std::nullopt;
    QList<Record> records;
    records.reserve(qsizetype(document.size()));
    for (const nlohmann::json& element : document) {
        std::optional<Record> record = decodeRecord(element);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

namespace JSONMember {

// A member of an object of the given kind, or nothing (also when `object` is no object).
const nlohmann::json* member(const nlohmann::json& object, const char* key);
std::optional<QString> string(const nlohmann::json& object, const char* key);
std::optional<double> number(const nlohmann::json& object, const char* key);
// A whole number (a number with a fraction is not one).
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);
// A UUID text of exactly 8-4-4-4-12 hexadecimal digits.
std::optional<QUuid> uuid(const nlohmann::json& object, const char* key);

} // namespace JSONMember

} // namespace quorvel

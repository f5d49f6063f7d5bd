#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// What happens to a stored value that cannot be read back. It always reads as nothing.
enum class UnreadableSetting {
    // Left as it is; the next write replaces it.
    replacedByNextWrite,
    // Set aside (see SetAsideValues) before a write or a removal replaces it.
    keptBeforeWrite,
    // Set aside as soon as a read finds it.
    keptWhenRead,
};

// Where the values and entries that a setting could not read are kept. The first goes, unchanged,
// under "<key>.unreadable". Nothing set aside is ever lost: entries found later are added to the
// first copy that is a readable JSON list, unless a copy holds them already; what cannot be added
// to one (a value unreadable as a whole, or no copy that is a list) goes beside the others,
// unchanged, as "<key>.unreadable-2", "-3", … A copy that cannot be read itself stays as it is.
class SetAsideValues {
public:
    using Log = const QLoggingCategory& (*)();

    SetAsideValues(UserDefaults* defaults, QString key, Log log)
        : m_defaults(defaults), m_key(std::move(key)), m_log(log)
    { }

    // "<key>.unreadable", then "<key>.unreadable-2", …
    static QString copyKey(const QString& key, int number);
    // The keys that hold copies now, in order.
    QStringList copyKeys() const;

    // What a set-aside did: how many entries it set aside now (1 for a whole value, 0 when a copy
    // held them all already), and the key of the copy it wrote them to.
    struct Kept {
        qsizetype entries = 0;
        QString key;
    };
    // Sets aside the stored value, unreadable as a whole, unless a copy holds it already.
    Kept keepWhole(const PlistValue& stored) const;
    // Sets aside the entries of the stored value (a JSON list) that could not be read: the whole
    // value when nothing is set aside yet, else each entry no copy holds yet.
    Kept keepEntries(const PlistValue& stored, const std::vector<nlohmann::json>& entries) const;

private:
    bool write(const QString& key, const PlistValue& value) const;
    // The stored value as it is, under the next free copy's key.
    Kept keepNew(const PlistValue& stored, qsizetype entries) const;

    UserDefaults* m_defaults;
    QString m_key;
    Log m_log;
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
    // Sets aside the stored value, unreadable as a whole, or the entries of it named (SetAsideValues).
    SetAsideValues::Kept keepUnreadable(const std::vector<nlohmann::json>* entries = nullptr) const;
    // Names the copy the entries went to.
    void logSetAside(const SetAsideValues::Kept& kept) const;
    // A failed write is logged and answered.
    UserDefaults::Written writeBytes(const QByteArray& bytes) const;
    void removeValue() const;

private:
    UserDefaults* m_defaults;
    QString m_key;
    UnreadableSetting m_rule;
    Log m_log;
};

// What a decoder makes of a stored document: its value, and the entries it left out because they
// could not be read or were not valid.
template <typename Value>
struct DecodedSetting {
    Value value;
    qsizetype unreadableEntries = 0;
    std::vector<nlohmann::json> leftOut;

    void leaveOut(const nlohmann::json& entry)
    {
        ++unreadableEntries;
        leftOut.push_back(entry);
    }
};

// One JSON value (mostly a list of records) kept as the bytes of its text under one user-defaults
// key, read and written whole on every use; nothing is kept in memory. The decoder answers the
// value, or nothing when the document is unreadable as a whole; a list keeps every entry it can
// read.
//
// Entries left out are never lost: by any rule but replacedByNextWrite they are set aside
// (SetAsideValues) before a write replaces them, or by the read that tells of them (`read`), which
// the panel showing the list makes so that it can say so once.
template <typename Value>
class SettingsListStore : public SettingsJSONSlot {
public:
    using Decode = std::function<std::optional<DecodedSetting<Value>>(const nlohmann::json&)>;

    struct Read {
        // Nothing when nothing, or nothing readable, is stored.
        std::optional<Value> value;
        // Nothing is stored, or all of it was read.
        bool whole = true;
        // Entries left out of the value and set aside by this read; 0 when they were set aside
        // before (or cannot be).
        qsizetype setAside = 0;
    };

    SettingsListStore(UserDefaults* defaults, QString key, Decode decode, UnreadableSetting rule, Log log)
        : SettingsJSONSlot(defaults, std::move(key), rule, log), m_decode(std::move(decode))
    { }

    // Changes nothing.
    Read peek() const
    {
        std::optional<DecodedSetting<Value>> decoded = decodeStored();
        if (!decoded)
            return Read{std::nullopt, !hasStoredValue()};
        return Read{std::move(decoded->value), decoded->unreadableEntries == 0};
    }

    // What `peek` answers, with a value unreadable as a whole set aside under keptWhenRead.
    std::optional<Value> load() const
    {
        Read found = peek();
        if (!found.value && !found.whole && rule() == UnreadableSetting::keptWhenRead)
            keepUnreadable();
        return std::move(found.value);
    }

    // What `load` answers, with entries left out set aside now and counted, unless the rule is
    // replacedByNextWrite.
    Read read() const
    {
        std::optional<DecodedSetting<Value>> decoded = decodeStored();
        if (!decoded) {
            if (rule() == UnreadableSetting::keptWhenRead && hasStoredValue())
                keepUnreadable();
            return Read{std::nullopt, !hasStoredValue()};
        }
        Read result{std::move(decoded->value), decoded->unreadableEntries == 0};
        if (decoded->unreadableEntries > 0 && rule() != UnreadableSetting::replacedByNextWrite) {
            const SetAsideValues::Kept kept = keepUnreadable(&decoded->leftOut);
            result.setAside = kept.entries;
            if (kept.entries > 0)
                logSetAside(kept);
        }
        return result;
    }

    std::optional<Value> decode(const QByteArray& bytes) const
    {
        const std::optional<nlohmann::json> document = parse(bytes);
        if (!document)
            return std::nullopt;
        std::optional<DecodedSetting<Value>> decoded = m_decode(*document);
        if (!decoded)
            return std::nullopt;
        return std::move(decoded->value);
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
    std::optional<DecodedSetting<Value>> decodeStored() const
    {
        const std::optional<nlohmann::json> document = storedDocument();
        return document ? m_decode(*document) : std::nullopt;
    }

    void keepBeforeReplacing() const
    {
        if (rule() == UnreadableSetting::replacedByNextWrite || !hasStoredValue())
            return;
        const std::optional<DecodedSetting<Value>> decoded = decodeStored();
        if (!decoded)
            keepUnreadable();
        else if (decoded->unreadableEntries > 0)
            keepUnreadable(&decoded->leftOut);
    }

    Decode m_decode;
};

// The elements of a JSON array that decode, in order, and the number of those that do not: one
// bad record costs only itself. Nothing when the document is no array.
template <typename Record, typename DecodeRecord>
std::optional<DecodedSetting<QList<Record>>> decodeJSONArray(const nlohmann::json& document,
                                                             DecodeRecord decodeRecord)
{
    if (!document.is_array())
        return std::nullopt;
    DecodedSetting<QList<Record>> decoded;
    decoded.value.reserve(qsizetype(document.size()));
    for (const nlohmann::json& element : document) {
        if (std::optional<Record> record = decodeRecord(element))
            decoded.value.append(std::move(*record));
        else
            decoded.leaveOut(element);
    }
    return decoded;
}

// "1 saved preset could not be read and was set aside." and its plural, for `count` entries of a
// stored list, named by `one` and `many` ("saved preset", "saved presets"); empty for none.
QString setAsideEntriesText(qsizetype count, const QString& one, const QString& many);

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

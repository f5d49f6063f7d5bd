#pragma once

#include "tools/location/LocationSimulationError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace quorvel {

class UserDefaults;

// One JSON list stored as a data value under one user-defaults key. A record type provides
// `nlohmann::json toJSON() const` and `static std::optional<Record> fromJSON(const nlohmann::json&)`.
//
// An absent value, a value that is not data, or data that does not decode as the list (one bad
// record spoils it all) reads as the empty list. Such an unreadable value is copied once, as it
// is, to "<key>.unreadable" before a save replaces it; an existing copy is never overwritten.
class LocationPersistence {
public:
    LocationPersistence(UserDefaults* defaults, QString key) : m_defaults(defaults), m_key(std::move(key)) { }

    UserDefaults* defaults() const { return m_defaults; }
    const QString& key() const { return m_key; }
    QString unreadableKey() const { return m_key + QStringLiteral(".unreadable"); }

    template <typename Record>
    QList<Record> loadList() const
    {
        return decodeList<Record>(storedData()).value_or(QList<Record>());
    }

    // Fails with persistenceFailed when the list cannot be encoded or stored.
    template <typename Record>
    std::expected<void, LocationSimulationError> saveList(const QList<Record>& records) const
    {
        if (hasStoredValue() && !decodeList<Record>(storedData()))
            keepUnreadableValue();
        nlohmann::json array = nlohmann::json::array();
        for (const Record& record : records)
            array.push_back(record.toJSON());
        return store(array);
    }

    // Forgets the stored list; an unreadable value is set aside first, as by a save.
    template <typename Record>
    void removeList() const
    {
        if (hasStoredValue() && !decodeList<Record>(storedData()))
            keepUnreadableValue();
        remove();
    }

    // The stored data value; nothing when absent or of another type.
    std::optional<QByteArray> storedData() const;

    template <typename Record>
    static std::optional<QList<Record>> decodeList(const std::optional<QByteArray>& data)
    {
        if (!data)
            return std::nullopt;
        const std::optional<nlohmann::json> document = parse(*data);
        if (!document || !document->is_array())
            return std::nullopt;
        QList<Record> records;
        records.reserve(qsizetype(document->size()));
        for (const nlohmann::json& element : *document) {
            std::optional<Record> record = Record::fromJSON(element);
            if (!record)
                return std::nullopt;
            records.append(std::move(*record));
        }
        return records;
    }

private:
    static std::optional<nlohmann::json> parse(const QByteArray& data);
    bool hasStoredValue() const;
    void remove() const;
    void keepUnreadableValue() const;
    std::expected<void, LocationSimulationError> store(const nlohmann::json& document) const;

    UserDefaults* m_defaults;
    QString m_key;
};

namespace LocationJSON {

// Helpers of the record decoders: a required member of a given kind, or nothing.
const nlohmann::json* member(const nlohmann::json& object, const char* key);
std::optional<QString> string(const nlohmann::json& object, const char* key);
std::optional<double> number(const nlohmann::json& object, const char* key);
// A whole number (a number with a fraction is not one).
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);
// A UUID text of exactly 8-4-4-4-12 hexadecimal digits.
std::optional<QUuid> uuid(const nlohmann::json& object, const char* key);
// The 36-character upper-case text the stores write.
std::string uuidText(const QUuid& id);
std::string utf8(const QString& text);

// Dates in the lists are seconds since 2001-01-01T00:00:00Z, with their fraction.
double secondsSinceReferenceDate(const QDateTime& date);
// Nothing for a number that is no date (not finite, or beyond the years a date can hold).
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);
// The same for seconds since 1970.
std::optional<QDateTime> dateFromUnixSeconds(double seconds);

} // namespace LocationJSON

} // namespace quorvel

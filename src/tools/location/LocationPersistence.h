#pragma once

#include "tools/location/LocationSimulationError.h"

#include "platform/SettingsListStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace quorvel {

// One JSON list stored as a data value under one user-defaults key, kept by the platform's
// settings list store. A record type provides `nlohmann::json toJSON() const` and
// `static std::optional<Record> fromJSON(const nlohmann::json&)`.
//
// An absent value, a value that is not data, or data that is no JSON array reads as the empty
// list, and a record that does not decode is left out alone. What cannot be read is set aside
// (SetAsideValues: "<key>.unreadable" and beside it) before a save replaces it, or by the read that
// counts it (`setAsideUnreadableRecords`); nothing set aside is ever overwritten or lost.
class LocationPersistence {
public:
    LocationPersistence(UserDefaults* defaults, QString key) : m_defaults(defaults), m_key(std::move(key)) { }

    UserDefaults* defaults() const { return m_defaults; }
    const QString& key() const { return m_key; }
    QString unreadableKey() const { return m_key + QStringLiteral(".unreadable"); }

    template <typename Record>
    QList<Record> loadList() const
    {
        return list<Record>().load().value_or(QList<Record>());
    }

    // Reads the list, setting aside what it cannot read; the number of records set aside now.
    template <typename Record>
    qsizetype setAsideUnreadableRecords() const
    {
        return list<Record>().read().setAside;
    }

    // The records that can be read, changing nothing; `whole` when nothing is stored or all of
    // it was read.
    template <typename Record>
    struct Peeked {
        QList<Record> records;
        bool whole = true;
    };
    template <typename Record>
    Peeked<Record> peekList() const
    {
        auto found = list<Record>().peek();
        return {found.value.value_or(QList<Record>()), found.whole};
    }

    // Fails with persistenceFailed when the list cannot be stored.
    template <typename Record>
    std::expected<void, LocationSimulationError> saveList(const QList<Record>& records) const
    {
        nlohmann::json array = nlohmann::json::array();
        for (const Record& record : records)
            array.push_back(record.toJSON());
        const QByteArray bytes = SettingsJSONSlot::encode(array);
        return stored(list<Record>().saveBytes(bytes), bytes);
    }

    // Forgets the stored list; an unreadable value is set aside first, as by a save.
    template <typename Record>
    void removeList() const
    {
        list<Record>().remove();
    }

private:
    template <typename Record>
    SettingsListStore<QList<Record>> list() const
    {
        return {m_defaults, m_key,
                [](const nlohmann::json& document) { return decodeJSONArray<Record>(document, &Record::fromJSON); },
                UnreadableSetting::keptBeforeWrite, logCategory()};
    }
    static SettingsJSONSlot::Log logCategory();
    std::expected<void, LocationSimulationError> stored(const UserDefaults::Written& written,
                                                        const QByteArray& bytes) const;

    UserDefaults* m_defaults;
    QString m_key;
};

namespace LocationJSON {

std::string utf8(const QString& text);

// Nothing for a number of seconds since 1970 that is no date (not finite, or beyond the years a
// date can hold).
std::optional<QDateTime> dateFromUnixSeconds(double seconds);

} // namespace LocationJSON

} // namespace quorvel

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace quorvel {

class UserDefaults;

// One run of a command, as remembered.
struct CommandRecentEntry {
    QString actionID; // the command id's raw text
    QDateTime recordedAt;
    bool operator==(const CommandRecentEntry&) const = default;
};

// The commands the user ran, newest first, at most 15, each once, as the bytes of a JSON array
// under "Quorvel.CommandPalette.recents": [{"actionID": "<id>", "recordedAt": <seconds since
// 2001-01-01 UTC>}, …]. Nothing is cached; several stores on one defaults see the same list.
// Main thread only.
class CommandRecentsStore {
public:
    static constexpr int limit = 15;
    static QString key() { return QStringLiteral("Quorvel.CommandPalette.recents"); }

    explicit CommandRecentsStore(UserDefaults* defaults,
                                 std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc)
        : m_defaults(defaults), m_now(std::move(now))
    { }

    // The stored list as stored, less the elements that cannot be read. Anything else unreadable
    // (not data, not the format) reads as an empty list; nothing is copied aside or repaired, and
    // the next record overwrites it.
    QList<CommandRecentEntry> load() const;
    // Moves the id to the front with the current date and keeps the first 15.
    void record(const QString& actionID) const;
    void save(const QList<CommandRecentEntry>& entries) const;

private:
    UserDefaults* m_defaults;
    std::function<QDateTime()> m_now;
};

} // namespace quorvel

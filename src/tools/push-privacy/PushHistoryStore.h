#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

class UserDefaults;

// One successful send, as the recent list keeps it.
struct PushHistoryEntry {
    QUuid id;
    QString payload; // exactly as sent
    QString bundleIdentifier;
    QString simulatorName; // the device's name when it was sent
    QDateTime sentAt;

    bool operator==(const PushHistoryEntry&) const = default;
};

// The recent payloads, newest first, at most 25: one JSON data value in the user defaults, read and
// written whole on every change. Keeps nothing in memory; nothing it does reports a failure.
class PushHistoryStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.Push.recents");
    static constexpr qsizetype limit = 25;

    explicit PushHistoryStore(UserDefaults& defaults) : m_defaults(&defaults) { }

    UserDefaults& defaults() const { return *m_defaults; }

    // The stored list cut to 25; empty when nothing or nothing readable is stored. Never writes.
    QList<PushHistoryEntry> load() const;
    // Records a send in front, replacing an older entry of the same payload for the same app.
    void insert(const QString& payload, const QString& bundleIdentifier, const QString& simulatorName) const;
    // Writes the list back even when no entry had that identifier.
    void remove(const QUuid& id) const;
    void save(const QList<PushHistoryEntry>& entries) const;
    // Removes the key itself.
    void clear() const;

    static QByteArray encode(const QList<PushHistoryEntry>& entries);
    // The entries that can be read, or nothing when the list itself is unreadable.
    static std::optional<QList<PushHistoryEntry>> decode(const QByteArray& data);

private:
    UserDefaults* m_defaults;
};

} // namespace quorvel

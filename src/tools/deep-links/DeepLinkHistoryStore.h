#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace quorvel {

class UserDefaults;

// A URL that was opened successfully.
struct DeepLinkHistoryEntry {
    QUuid id; // made at random when recorded
    QString urlString;
    QDateTime openedAt; // UTC
    bool operator==(const DeepLinkHistoryEntry&) const = default;
};

// The recent URLs, newest first, at most 25 and each URL once, kept as one JSON array under
// "Quorvel.DeepLink.recents". Every operation reads the stored list, changes it and writes it back
// whole; nothing is kept in memory and nothing is reported. A stored value that does not decode
// reads as no recents, a record that does not decode is left out, and the next write replaces them.
class DeepLinkHistoryStore {
public:
    static QString key() { return QStringLiteral("Quorvel.DeepLink.recents"); }
    static constexpr qsizetype limit = 25;

    using Clock = std::function<QDateTime()>;

    // `now` dates the recorded entries; the system clock when absent.
    explicit DeepLinkHistoryStore(UserDefaults* defaults, Clock now = {});

    UserDefaults* defaults() const { return m_defaults; }

    QList<DeepLinkHistoryEntry> load() const;
    void save(const QList<DeepLinkHistoryEntry>& entries) const;
    // Puts the URL at the front as a new entry, dropping its older entries and whatever falls
    // beyond the limit.
    void record(const QString& urlString) const;
    // Writes the list also when nothing matched.
    void remove(const QUuid& id) const;

private:
    UserDefaults* m_defaults;
    Clock m_now;
};

} // namespace quorvel

#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

class UserDefaults;

// A URL the user saved, with an optional name for it.
struct DeepLinkFavorite {
    QUuid id; // made at random when added; never changes
    QString urlString; // as the caller passed it
    std::optional<QString> label; // trimmed, never empty
    bool operator==(const DeepLinkFavorite&) const = default;
};

// The favourite URLs in the user's order (oldest addition first), kept as one JSON array under
// "Quorvel.DeepLink.favorites". Every operation reads the stored list, changes it and writes it
// back whole; nothing is kept in memory and nothing is reported. URLs compare as exact text.
//
// A stored value that is no JSON array of records reads as no favourites; before a save replaces
// it, it is set aside unchanged (SetAsideValues: "Quorvel.DeepLink.favorites.unreadable" and beside
// it). A record that does not decode is left out alone, and the read sets it aside at once: one bad
// record never hides or silently erases the user's list.
class DeepLinkFavoriteStore {
public:
    static QString key() { return QStringLiteral("Quorvel.DeepLink.favorites"); }
    static QString unreadableKey() { return QStringLiteral("Quorvel.DeepLink.favorites.unreadable"); }

    explicit DeepLinkFavoriteStore(UserDefaults* defaults) : m_defaults(defaults) { }

    UserDefaults* defaults() const { return m_defaults; }

    // The empty list when nothing readable is stored.
    QList<DeepLinkFavorite> load() const;
    struct Read {
        QList<DeepLinkFavorite> favorites;
        qsizetype setAside = 0; // records left out and set aside by this read
    };
    Read read() const;
    void save(const QList<DeepLinkFavorite>& favorites) const;
    // Appends a favourite; false, writing nothing, when one has this URL already.
    bool add(const QString& urlString, const std::optional<QString>& label) const;
    // A label that trims to nothing removes the label. Nothing happens for an unknown id.
    void updateLabel(const QUuid& id, const std::optional<QString>& label) const;
    // False, writing nothing, for an unknown id or a URL another favourite has.
    bool updateURL(const QUuid& id, const QString& urlString) const;
    // Writes the list also when nothing matched.
    void remove(const QUuid& id) const;

    // Trimmed; none for none and for a text that trims to nothing.
    static std::optional<QString> cleanedLabel(const std::optional<QString>& label);

private:
    UserDefaults* m_defaults;
};

} // namespace quorvel

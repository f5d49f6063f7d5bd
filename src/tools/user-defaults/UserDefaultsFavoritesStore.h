#pragma once

#include <QSet>
#include <QString>

namespace quorvel {

class UserDefaults;

// The starred preference keys of each app, kept in Quorvel only: one JSON document
// {"schemaVersion": 1, "favorites": {<bundle id>: [<key>, …]}} stored as data under
// "Quorvel.UserDefaults.favorites". Each app's list holds a key once, oldest first, at most 200
// keys; the document holds at most 100 apps. Every call reads the document again and every toggle
// writes it at once; nothing is kept in memory and nothing is reported.
//
// A stored value that cannot be read counts as no favourites, and is set aside unchanged
// (SetAsideValues: "Quorvel.UserDefaults.favorites.unreadable", a later one beside it; a copy is
// never replaced), so that the next toggle, which writes a fresh document, loses nothing for good.
class UserDefaultsFavoritesStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.UserDefaults.favorites");
    static inline const QString unreadableKey = QStringLiteral("Quorvel.UserDefaults.favorites.unreadable");
    static constexpr qsizetype keysPerApp = 200;
    static constexpr qsizetype appLimit = 100;

    explicit UserDefaultsFavoritesStore(UserDefaults& defaults) : m_defaults(&defaults) { }

    UserDefaults& defaults() const { return *m_defaults; }

    QSet<QString> favorites(const QString& bundleIdentifier) const;
    // Adds the key when it is not a favourite of the app, removes it when it is; answers the app's
    // favourites after the change. Past 200 keys the app's oldest go; past 100 apps the others
    // go in the order of their bundle identifiers.
    QSet<QString> toggle(const QString& key, const QString& bundleIdentifier) const;

private:
    UserDefaults* m_defaults;
};

} // namespace quorvel

#pragma once

#include "tools/quick-input/QuickInputProfile.h"

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QList>
#include <QUuid>

#include <expected>
#include <optional>

namespace quorvel {

// The Quick Input profiles and the selected one, kept across restarts as one JSON document (the
// bytes of its text, a data value) in the user defaults. Secret values are never in it, nor the
// values kept for the session only. A stored value that cannot be read is copied aside once and
// the profiles start empty. Main thread only.
class QuickInputStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.QuickInput.profiles");
    static inline const QString unreadableKey = QStringLiteral("Quorvel.QuickInput.profiles.unreadable");
    static constexpr int schemaVersion = 1;

    struct Loaded {
        QList<QuickInputProfile> profiles;
        std::optional<QUuid> selectedProfileID;
        // Profiles that could not be read, left out and set aside with the document by this load.
        qsizetype setAsideProfiles = 0;
        bool operator==(const Loaded&) const = default;
    };

    // `defaults` outlives the store.
    explicit QuickInputStore(UserDefaults* defaults) : m_defaults(defaults) { }

    UserDefaults* defaults() const { return m_defaults; }

    // The stored profiles without repeated ids (the first wins), and the selection when it names
    // one of them. Nothing stored: nothing, and nothing is written. Unreadable (not data, bad JSON,
    // a missing or mistyped member, a malformed selection, another schema version): set aside, and
    // nothing. A profile that cannot be read (an unknown kind, a malformed UUID, …) is left out
    // and the document set aside.
    Loaded load() const;
    // Replaces the stored document; fails when the defaults could not be written.
    std::expected<void, UserDefaults::WriteError> save(const QList<QuickInputProfile>& profiles,
                                                       const std::optional<QUuid>& selectedProfileID) const;

    // The document's bytes, exactly as save stores them.
    static QByteArray encode(const QList<QuickInputProfile>& profiles, const std::optional<QUuid>& selectedProfileID);
    static std::optional<Loaded> decode(const QByteArray& bytes);

private:
    UserDefaults* m_defaults;
};

} // namespace quorvel

#pragma once

#include "platform/XMLTextBounds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

namespace quorvel {

// One release offered by the update feed.
struct UpdateFeedItem {
    QString version; // 1 to 3 numeric components
    QString build; // 1 to 2 numeric components; what decides which release is newer
    std::optional<QUrl> releaseNotesURL; // https
    QUrl enclosureURL; // https, its last path component a plain file name
    qint64 length = 0; // bytes of the enclosure
    QByteArray signature; // Ed25519 signature of the enclosure's bytes, 64 bytes

    bool operator==(const UpdateFeedItem&) const = default;

    // The enclosure's file name: the last component of its URL's path.
    QString fileName() const;
};

// Why a feed could not be read; the reason is a short phrase for the user.
struct UpdateFeedError {
    QString reason;
    bool operator==(const UpdateFeedError&) const = default;
};

// The update feed: an RSS 2.0 document whose items carry the release's version and build in the
// namespace "urn:quorvel:update-feed", an optional https <link> to the release notes, and an
// <enclosure> with url, length and the namespace's edSignature (Base64). Any item that breaks a
// rule makes the whole feed unreadable; a document type declaration is refused, and so is a feed
// with more elements or attributes than `bounds`. Parsing may run on any thread.
class UpdateFeed {
public:
    static inline const QString namespaceURI = QStringLiteral("urn:quorvel:update-feed");
    static constexpr qsizetype maxFeedBytes = 1024 * 1024;
    // The bounds of every XML document from outside.
    static constexpr XMLTextBounds bounds{};
    static constexpr qint64 maxEnclosureBytes = qint64(4) * 1024 * 1024 * 1024;

    static std::expected<QList<UpdateFeedItem>, UpdateFeedError> parse(const QByteArray& xml);

    // The item with the highest build (the first of equals); none for an empty list.
    static std::optional<UpdateFeedItem> newest(const QList<UpdateFeedItem>& items);
    // Numeric comparison, component by component, a missing component counting as 0.
    static int compareBuilds(const QString& left, const QString& right);
};

} // namespace quorvel

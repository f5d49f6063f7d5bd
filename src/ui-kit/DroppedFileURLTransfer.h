#pragma once

#include <QList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace quorvel {

// A dropped file URL as the drop targets receive it. Receiving one posts
// "QuorvelReceivedExternalDrop"; a URL that is not a file URL is refused and posts nothing.
struct DroppedFileURLTransfer {
    QUrl url;

    static std::optional<DroppedFileURLTransfer> importing(const QUrl& url);
    // Every URL of a drop, in order; the refused ones left out.
    static QList<DroppedFileURLTransfer> importing(const QMimeData& data);
    // Whether a drag carries at least one file URL.
    static bool canImport(const QMimeData& data);

    bool operator==(const DroppedFileURLTransfer&) const = default;
};

} // namespace quorvel

/*
 * Turns dropped URLs into transfers and announces each accepted one through AppNotifier.
 */
#include "ui-kit/DroppedFileURLTransfer.h"

#include "ui-kit/AppNotifier.h"

#include <QMimeData>

#include <algorithm>

namespace quorvel {

std::optional<DroppedFileURLTransfer> DroppedFileURLTransfer::importing(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // Posted for each URL, so a drop of three files posts three times.
    AppNotifier::shared().postReceivedExternalDrop();
    return DroppedFileURLTransfer{url};
}

QList<DroppedFileURLTransfer> DroppedFileURLTransfer::importing(const QMimeData& data)
{
    QList<DroppedFileURLTransfer> transfers;
    for (const QUrl& url : data.urls())
        if (auto transfer = importing(url))
            transfers.append(*transfer);
    return transfers;
}

bool DroppedFileURLTransfer::canImport(const QMimeData& data)
{
    // Only looks, without posting, so it can be asked repeatedly during a drag; no URLs gives
    // false.
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace quorvel

/*
 * Passes the URL to Qt's desktop services and discards whether it opened.
 */
#include "platform/ExternalURLOpening.h"

#include <QDesktopServices>

namespace quorvel {

void WorkspaceURLOpener::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace quorvel

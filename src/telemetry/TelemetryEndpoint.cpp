/*
 * Reads an endpoint from the bundle, accepting it only if it passes each check in turn, and
 * derives sibling endpoints by swapping the last path component. Both functions ignore one
 * trailing slash.
 */
#include "telemetry/TelemetryEndpoint.h"

namespace quorvel {
namespace {

// The path without one trailing "/", as a URL's last component is read.
QString pathWithoutTrailingSlash(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    // A lone "/" stays as it is.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

std::optional<QUrl> telemetryEndpoint(const ApplicationBundle& bundle, const QString& key,
                                      const QString& lastComponent)
{
    const QString text = bundle.string(key).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    if (url.scheme().toLower() != u"https" || url.host().isEmpty())
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString path = pathWithoutTrailingSlash(url);
    // "/api/event/" is compared as "event"; the returned URL keeps its slash.
    if (path.section(u'/', -1) != lastComponent)
        return std::nullopt;
    return url;
}

QUrl replacingLastPathComponent(const QUrl& url, const QString& component)
{
    const QString path = pathWithoutTrailingSlash(url);
    QUrl replaced = url;
    // For "/api/event" the last slash is at 4, so "/api/" is kept. Decoded mode matches the
    // decoded path: a "%" is literal.
    replaced.setPath(path.left(path.lastIndexOf(u'/') + 1) + component, QUrl::DecodedMode);
    return replaced;
}

} // namespace quorvel

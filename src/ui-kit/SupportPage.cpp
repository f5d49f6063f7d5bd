/*
 * Builds the support page's address from two configured strings and checks it by reading each part
 * back. The result, including a refusal, is kept for the life of the process.
 */
#include "ui-kit/SupportPage.h"

#include "platform/ApplicationBundle.h"

namespace quorvel {

std::optional<QUrl> makeValidatedURL(const QString& scheme, const QString& host, const QString& path)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPath(path);
    if (!url.isValid())
        return std::nullopt;
    // QUrl normalises what it is given, so the comparison refuses input it had to change:
    // "Example.org" reads back in lower case, "/a b" as "/a%20b".
    if (url.scheme() != QStringLiteral("https") || host.isEmpty() || url.host(QUrl::FullyEncoded) != host
        || url.path(QUrl::FullyEncoded) != path || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()
        || url.port() != -1)
        return std::nullopt;
    return url;
}

const std::optional<QUrl>& supportPageURL()
{
    // The address comes from the information file: no page is guessed.
    static const std::optional<QUrl> url = [] {
        const ApplicationBundle& bundle = ApplicationBundle::main();
        // A missing host becomes empty and is refused; a missing path becomes the root.
        return makeValidatedURL(QStringLiteral("https"),
                                bundle.string(QStringLiteral("QuorvelSupportPageHost")).value_or(QString()),
                                bundle.string(QStringLiteral("QuorvelSupportPagePath")).value_or(QStringLiteral("/")));
    }();
    return url;
}

} // namespace quorvel

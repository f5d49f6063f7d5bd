#include "ui-kit/SupportPage.h"

namespace quorvel {

std::optional<QUrl> makeValidatedURL(const QString& scheme, const QString& host, const QString& path)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPath(path);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme() != QStringLiteral("https") || host.isEmpty() || url.host(QUrl::FullyEncoded) != host
        || url.path(QUrl::FullyEncoded) != path || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()
        || url.port() != -1)
        return std::nullopt;
    return url;
}

const std::optional<QUrl>& supportPageURL()
{
    // The address is a build setting: no page is guessed.
    static const std::optional<QUrl> url = makeValidatedURL(
        QStringLiteral("https"), QStringLiteral(QUORVEL_SUPPORT_PAGE_HOST), QStringLiteral(QUORVEL_SUPPORT_PAGE_PATH));
    return url;
}

} // namespace quorvel

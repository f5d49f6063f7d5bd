/*
 * Builds the privacy links from the host a bundle names; the crash-report link is the page link
 * plus a fragment, so both exist or neither does.
 */
#include "telemetry/PrivacyLinks.h"

#include "ui-kit/SupportPage.h"

namespace quorvel {

std::optional<QUrl> privacyPageURL(const ApplicationBundle& bundle)
{
    return makeValidatedURL(QStringLiteral("https"),
                            bundle.string(QStringLiteral("QuorvelWebsiteHost")).value_or(QString()),
                            QStringLiteral("/privacy/"));
}

std::optional<QUrl> crashReportsPrivacyURL(const ApplicationBundle& bundle)
{
    std::optional<QUrl> page = privacyPageURL(bundle);
    if (page)
        page->setFragment(QStringLiteral("crash-reports"));
    return page;
}

const std::optional<QUrl>& privacyPageURL()
{
    // Set on the first call and kept for the whole run, even when it is none.
    static const std::optional<QUrl> url = privacyPageURL(ApplicationBundle::main());
    return url;
}

const std::optional<QUrl>& crashReportsPrivacyURL()
{
    static const std::optional<QUrl> url = crashReportsPrivacyURL(ApplicationBundle::main());
    return url;
}

} // namespace quorvel

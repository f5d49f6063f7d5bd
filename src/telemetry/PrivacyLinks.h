#pragma once

#include "platform/ApplicationBundle.h"

#include <QUrl>

#include <optional>

namespace quorvel {

// The maker's privacy page, https://<"QuorvelWebsiteHost">/privacy/; none when the information
// file names no host.
std::optional<QUrl> privacyPageURL(const ApplicationBundle& bundle);
// The same page at its crash-report section ("#crash-reports").
std::optional<QUrl> crashReportsPrivacyURL(const ApplicationBundle& bundle);

// The running program's two links, made once.
const std::optional<QUrl>& privacyPageURL();
const std::optional<QUrl>& crashReportsPrivacyURL();

} // namespace quorvel

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

// An https URL built from its parts, accepted only when it reads back as exactly those parts with
// no query, fragment, user or port.
std::optional<QUrl> makeValidatedURL(const QString& scheme, const QString& host, const QString& path);

// The outside donation page that "Support Quorvel…" opens; built once.
const std::optional<QUrl>& supportPageURL();

} // namespace quorvel

#pragma once

#include "platform/ApplicationBundle.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

// The endpoint under `key` of the information file: a text, trimmed, that parses strictly as an
// https URL with a host, no user, password, query or fragment, whose last path component is
// exactly `lastComponent`. None otherwise.
std::optional<QUrl> telemetryEndpoint(const ApplicationBundle& bundle, const QString& key,
                                      const QString& lastComponent);

// The URL with its last path component replaced: /api/event becomes /api/delete.
QUrl replacingLastPathComponent(const QUrl& url, const QString& component);

} // namespace quorvel

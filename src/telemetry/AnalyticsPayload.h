#pragma once

#include "telemetry/AnalyticsAppInfo.h"
#include "telemetry/AnalyticsTool.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// One analytics event: "app_session_started" (no tool) or "tool_used" (with its tool).
struct AnalyticsPayload {
    int schemaVersion = 1;
    QString event{};
    QString installationID{}; // lower-case canonical UUID
    QString appVersion{};
    QString appBuild{};
    int osMajor = 0;
    int osMinor = 0;
    std::optional<AnalyticsTool> tool{};
    std::int64_t timestamp = 0; // whole seconds since 1970

    bool operator==(const AnalyticsPayload&) const = default;

    static inline const QString sessionStarted = QStringLiteral("app_session_started");
    static inline const QString toolUsed = QStringLiteral("tool_used");

    // Bodies longer than this are not sent.
    static constexpr qsizetype maxBodyBytes = 1024;
    // Compact JSON, keys in ascending order, "/" unescaped, "tool" left out when absent; none when
    // it cannot be encoded or is longer than maxBodyBytes.
    std::optional<QByteArray> encoded() const;
};

// A request to delete everything stored for one installation.
struct AnalyticsDeletionPayload {
    int schemaVersion = 1;
    QString installationID{}; // lower-case canonical UUID

    bool operator==(const AnalyticsDeletionPayload&) const = default;

    // Compact JSON with sorted keys; no length limit.
    std::optional<QByteArray> encoded() const;
};

} // namespace quorvel

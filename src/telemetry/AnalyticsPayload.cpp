/*
 * Turns the two telemetry payloads into compact JSON bodies, through one helper that reports an
 * encoding failure as an empty optional instead of an exception.
 */
#include "telemetry/AnalyticsPayload.h"

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

// nlohmann's objects keep their keys sorted, write "/" as it is and refuse invalid UTF-8.
std::optional<QByteArray> compact(const nlohmann::json& value)
{
    try {
        // Indent -1 puts everything on one line; the strict handler throws on invalid UTF-8, which
        // the catch below turns into none.
        const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return QByteArray::fromStdString(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QByteArray> AnalyticsPayload::encoded() const
{
    nlohmann::json object{
        {"schema_version", schemaVersion},
        {"event", event.toStdString()},
        {"installation_id", installationID.toStdString()},
        {"app_version", appVersion.toStdString()},
        {"app_build", appBuild.toStdString()},
        {"os_major", osMajor},
        {"os_minor", osMinor},
        {"timestamp", timestamp},
    };
    if (tool)
        object["tool"] = rawValue(*tool).toStdString();
    std::optional<QByteArray> body = compact(object);
    // Counts encoded bytes, not characters: a body of 1024 bytes passes, one of 1025 gives none.
    if (body && body->size() > maxBodyBytes)
        return std::nullopt;
    return body;
}

std::optional<QByteArray> AnalyticsDeletionPayload::encoded() const
{
    // Each inner pair starts with a string, which is what makes nlohmann build an object here and
    // not an array.
    return compact(nlohmann::json{{"schema_version", schemaVersion}, {"installation_id", installationID.toStdString()}});
}

} // namespace quorvel

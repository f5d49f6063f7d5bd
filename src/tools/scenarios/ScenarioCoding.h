#pragma once

#include "tools/scenarios/ScenarioDefinition.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <optional>

namespace quorvel {

// Why a stored value did not read: the kind of failure, the coding path from the item down to the
// failing value ("steps[2].kind"), and a description.
struct ScenarioDecodingError {
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted, invalidLocation };
    Kind kind = Kind::dataCorrupted;
    QString codingPath;
    QString description;
    bool operator==(const ScenarioDecodingError&) const = default;
};

// The keyed JSON form of definitions and steps: one object per record with its field names as
// keys; a step kind is an object with exactly one case-name key over its payload object. UUIDs
// written upper case (either case read), dates as seconds since 2001-01-01 UTC, enumeration texts
// exact. Reading is strict about types: integers must be integers, unknown keys are ignored.
namespace ScenarioCoding {

// Nothing when a number is not finite: JSON has no form for it, and writing null would make the
// scenario unreadable next time.
std::optional<nlohmann::json> encode(const ScenarioDefinition& definition);
std::optional<nlohmann::json> encode(const ScenarioStep& step);
std::optional<nlohmann::json> encode(const ScenarioStepKind& kind);
nlohmann::json encode(const StatusBarOverrideFields& fields);

std::expected<ScenarioDefinition, ScenarioDecodingError> decodeDefinition(const nlohmann::json& value);
std::expected<ScenarioStepKind, ScenarioDecodingError> decodeStepKind(const nlohmann::json& value);

} // namespace ScenarioCoding

} // namespace quorvel

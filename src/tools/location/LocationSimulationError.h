#pragma once

#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace quorvel {

// What is wrong with one GPX point.
enum class GPXPointProblem {
    missingLatitude,
    missingLongitude,
    invalidLatitude,
    invalidLongitude,
    latitudeOutOfRange,
    longitudeOutOfRange,
};

QString text(GPXPointProblem problem);

// The one failure vocabulary of the Location tool: every failure it shows is the message of one of
// these cases.
class LocationSimulationError {
public:
    // Every case, in declaration order; the first seven carry a payload.
    enum class Code {
        simctlFailed,
        gpxTooLarge,
        gpxInvalidPoint,
        routeTooManyPoints,
        scenarioUnavailable,
        scenariosUnavailable,
        simulatorStateUnknown,
        emptyLatitude,
        emptyLongitude,
        invalidLatitude,
        invalidLongitude,
        latitudeOutOfRange,
        longitudeOutOfRange,
        noSimulatorSelected,
        simulatorNotBooted,
        persistenceFailed,
        clipboardFailed,
        emptyLabel,
        duplicatePreset,
        presetNotFound,
        gpxUnreadable,
        gpxMalformedXML,
        gpxUnsupportedFormat,
        gpxUnsafeContent,
        gpxNoPoints,
        routeNeedsTwoPoints,
        routeCrossesAntimeridian,
        invalidSpeed,
        speedOutOfRange,
        routeDataUnavailable,
        gpxTooManyElements,
        gpxTooManyAttributes,
    };

    struct SimctlFailed {
        std::optional<std::int32_t> status; // absent when the command could not be run or read
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct GPXTooLarge {
        std::int64_t maximumBytes = 0;
        bool operator==(const GPXTooLarge&) const = default;
    };
    struct GPXInvalidPoint {
        std::int64_t number = 0; // 1-based, over all points of the document
        GPXPointProblem problem = GPXPointProblem::missingLatitude;
        bool operator==(const GPXInvalidPoint&) const = default;
    };
    struct RouteTooManyPoints {
        std::int64_t count = 0;
        std::int64_t maximum = 0;
        bool operator==(const RouteTooManyPoints&) const = default;
    };
    struct ScenarioUnavailable {
        QString name;
        bool operator==(const ScenarioUnavailable&) const = default;
    };
    struct ScenariosUnavailable {
        QString reason;
        bool operator==(const ScenariosUnavailable&) const = default;
    };
    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    // A case without payload.
    LocationSimulationError(Code code);
    LocationSimulationError(SimctlFailed value) : m_value(std::move(value)) { }
    LocationSimulationError(GPXTooLarge value) : m_value(value) { }
    LocationSimulationError(GPXInvalidPoint value) : m_value(value) { }
    LocationSimulationError(RouteTooManyPoints value) : m_value(value) { }
    LocationSimulationError(ScenarioUnavailable value) : m_value(std::move(value)) { }
    LocationSimulationError(ScenariosUnavailable value) : m_value(std::move(value)) { }
    LocationSimulationError(SimulatorStateUnknown value) : m_value(std::move(value)) { }

    static LocationSimulationError simctlFailed(std::optional<std::int32_t> status, QString reason)
    {
        return SimctlFailed{status, std::move(reason)};
    }

    Code code() const;
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&m_value);
    }

    // The user message, exactly.
    QString message() const;

    bool operator==(const LocationSimulationError&) const = default;

private:
    std::variant<Code, SimctlFailed, GPXTooLarge, GPXInvalidPoint, RouteTooManyPoints, ScenarioUnavailable,
                 ScenariosUnavailable, SimulatorStateUnknown>
        m_value;
};

} // namespace quorvel

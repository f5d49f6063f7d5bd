#pragma once

#include "platform/CaseValue.h"
#include "tools/location/LocationSimulationError.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace quorvel {

// A route or scenario the program started on a simulator and still regards as running: the
// simulator plays it by itself and reports nothing back. One per simulator, its UDID being its
// identity.
struct LocationActiveOperation {
    struct Route {
        QString name;
        std::int64_t pointCount = 0;
        double speedMetersPerSecond = 0;
        bool operator==(const Route&) const = default;
    };
    struct Scenario {
        QString name;
        bool operator==(const Scenario&) const = default;
    };
    using Kind = std::variant<Route, Scenario>;

    Kind kind;
    QString simulatorUDID;
    QString simulatorName; // when it started
    QDateTime startedAt;

    const QString& id() const { return simulatorUDID; }
    // The route's or the scenario's name.
    const QString& name() const
    {
        return std::visit([](const auto& kind) -> const QString& { return kind.name; }, kind);
    }
    bool isScenario() const { return std::holds_alternative<Scenario>(kind); }

    bool operator==(const LocationActiveOperation&) const = default;
};

// The cases of LocationRouteOperationState.
struct LocationRouteOperationStateCases {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Starting { // a route start or a scenario run
        bool operator==(const Starting&) const = default;
    };
    struct Stopping {
        bool operator==(const Stopping&) const = default;
    };
    struct Success {
        QString message;
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        LocationSimulationError error;
        bool operator==(const Failure&) const = default;
    };

    using Case = std::variant<Idle, Starting, Stopping, Success, Failure>;
};

// The one route, stop or scenario command of the routes model.
struct LocationRouteOperationState : public CaseValue<LocationRouteOperationStateCases> {
    using CaseValue::CaseValue;
    LocationRouteOperationState() : CaseValue(Idle{}) { }

    bool isBusy() const { return is<Starting>() || is<Stopping>(); }
};

} // namespace quorvel

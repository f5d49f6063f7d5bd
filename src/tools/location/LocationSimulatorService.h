#pragma once

#include "tools/location/LocationSimulationError.h"
#include "tools/location/SimulatedLocation.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// What to do with a simulator's location: set a coordinate, or clear it.
struct LocationAction {
    struct Set {
        SimulatedLocation location;
        bool operator==(const Set&) const = default;
    };
    struct Clear {
        bool operator==(const Clear&) const = default;
    };

    static LocationAction set(SimulatedLocation location) { return {Set{location}}; }
    static LocationAction clear() { return {Clear{}}; }
    bool isClear() const { return std::holds_alternative<Clear>(value); }
    const SimulatedLocation* location() const
    {
        const auto* set = std::get_if<Set>(&value);
        return set ? &set->location : nullptr;
    }

    std::variant<Clear, Set> value;
    bool operator==(const LocationAction&) const = default;
};

// A set or clear that succeeded.
struct LocationCommandResult {
    LocationAction action;
    QString simulatorUDID; // as the caller passed it
    QString simulatorName; // from the fresh device list
    QString standardOutput; // the location command's, UTF-8 with replacements, untrimmed
    QString standardError;
    bool operator==(const LocationCommandResult&) const = default;
};

// A failed simctl run read as a location error: the trimmed standard error (or "simctl returned
// no diagnostic.") with the exit status; a child ended by a signal has no exit status, and says so.
// At most `maximumReasonLength` characters of the diagnostic are kept when given.
LocationSimulationError simctlFailure(const ProcessRunner::Output& output,
                                      std::optional<qsizetype> maximumReasonLength = std::nullopt);

// The first device of the list with exactly this UDID that is booted.
std::optional<SimulatorDevice> bootedDevice(const QList<SimulatorDevice>& devices, const QString& udid);

// Sets or clears the simulated location of one booted simulator: a fresh device list first, then
// `simctl location <udid> set <lat>,<lon>` or `clear`. Keeps nothing between calls.
class LocationSimulatorService {
public:
    explicit LocationSimulatorService(SimctlRunner run) : m_run(std::move(run)) { }

    const SimctlRunner& runClosure() const { return m_run; }

    // Fails with location errors only: a run that cannot start, is cancelled or cannot be read is
    // simctlFailed without a status and with the runner's message.
    QCoro::Task<std::expected<LocationCommandResult, LocationSimulationError>>
    perform(LocationAction action, std::optional<QString> simulatorUDID, std::stop_token stop = {}) const;

    // The arguments after "simctl" of a set or clear.
    static QStringList arguments(const LocationAction& action, const QString& simulatorUDID);

private:
    SimctlRunner m_run;
};

} // namespace quorvel

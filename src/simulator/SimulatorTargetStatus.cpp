/*
 * Sorts a stored simulator UDID, the booted devices and a possible listing problem into one
 * status. The order of the tests carries the meaning: a match among the booted devices wins even
 * when the newest listing failed, and only then does the problem turn the result into Unknown.
 * Lost therefore needs both a missing match and a readable list.
 */
#include "simulator/SimulatorTargetStatus.h"

namespace quorvel {

namespace {

// Returns a copy, so the caller may move from the result without touching the list.
std::optional<SimulatorDevice> listedAs(const QString& udid, const QList<SimulatorDevice>& devices)
{
    for (const SimulatorDevice& device : devices)
        if (device.udid == udid)
            return device;
    return std::nullopt;
}

} // namespace

SimulatorTargetStatus SimulatorTargetStatus::resolve(const std::optional<QString>& storedUDID,
                                                     const QList<SimulatorDevice>& booted,
                                                     const QList<SimulatorDevice>& all,
                                                     const std::optional<QString>& listingProblem)
{
    if (!storedUDID) {
        // Even a single booted simulator is not chosen here; that is the selection's business.
        if (!booted.isEmpty())
            return NeedsChoice{int(booted.size())};
        if (listingProblem)
            return Unknown{std::nullopt, std::nullopt, *listingProblem};
        return NoBootedSimulator{};
    }
    if (std::optional<SimulatorDevice> device = listedAs(*storedUDID, booted))
        return Selected{std::move(*device)};
    // With a problem the absence proves nothing, so this test must come before Lost.
    if (listingProblem)
        return Unknown{*storedUDID, listedAs(*storedUDID, all), *listingProblem};
    return Lost{*storedUDID, listedAs(*storedUDID, all)};
}

std::optional<QString> SimulatorTargetStatus::unknownReason() const
{
    if (const auto* unknown = as<Unknown>())
        return unknown->reason;
    return std::nullopt;
}

} // namespace quorvel

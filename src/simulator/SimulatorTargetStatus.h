#pragma once

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QString>

#include <concepts>
#include <optional>
#include <variant>

namespace quorvel {

// How the chosen simulator stands against the devices present now.
class SimulatorTargetStatus {
public:
    struct NeedsChoice {
        int bootedCount = 0;
        bool operator==(const NeedsChoice&) const = default;
    };
    struct Selected {
        SimulatorDevice device;
        bool operator==(const Selected&) const = default;
    };
    struct Lost {
        QString udid;
        std::optional<SimulatorDevice> lastKnown;
        bool operator==(const Lost&) const = default;
    };
    struct NoBootedSimulator {
        bool operator==(const NoBootedSimulator&) const = default;
    };

    using Case = std::variant<NeedsChoice, Selected, Lost, NoBootedSimulator>;

    template <typename T>
    requires std::constructible_from<Case, T> SimulatorTargetStatus(T c) : value(std::move(c)) { }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    static SimulatorTargetStatus resolve(const std::optional<QString>& storedUDID, const QList<SimulatorDevice>& booted,
                                         const QList<SimulatorDevice>& all);

    bool operator==(const SimulatorTargetStatus&) const = default;

    Case value;
};

} // namespace quorvel

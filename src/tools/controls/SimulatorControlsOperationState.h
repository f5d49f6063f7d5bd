#pragma once

#include "tools/controls/SimulatorControlsAction.h"
#include "tools/controls/SimulatorControlsError.h"

#include <QString>

#include <concepts>
#include <optional>
#include <variant>

namespace quorvel {

// The state of the Controls tool's last or running action. applying and clearing are busy.
class SimulatorControlsOperationState {
public:
    struct Success {
        SimulatorControlsResult result;
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        SimulatorControlsError error;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Applying {
        bool operator==(const Applying&) const = default;
    };
    struct Clearing {
        bool operator==(const Clearing&) const = default;
    };

    using Case = std::variant<Success, Failure, Idle, Applying, Clearing>;

    SimulatorControlsOperationState() : value(Idle{}) { }
    template <typename T>
    requires std::constructible_from<Case, T> SimulatorControlsOperationState(T c) : value(std::move(c)) { }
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
    bool isBusy() const { return is<Applying>() || is<Clearing>(); }

    bool operator==(const SimulatorControlsOperationState&) const = default;

    Case value;
};

// How one requested change ended, for callers that report it (the command palette, workspace
// restore): done, refused because another action was running, refused because there is no usable
// target, or failed.
class SimulatorControlsOutcome {
public:
    struct Done {
        SimulatorControlsResult result;
        bool operator==(const Done&) const = default;
    };
    struct RefusedWhileBusy {
        bool operator==(const RefusedWhileBusy&) const = default;
    };
    struct Unavailable {
        SimulatorControlsError error;
        bool operator==(const Unavailable&) const = default;
    };
    struct Failed {
        SimulatorControlsError error;
        bool operator==(const Failed&) const = default;
    };

    using Case = std::variant<Done, RefusedWhileBusy, Unavailable, Failed>;

    // Never taken for done: a default outcome reads as a refusal.
    SimulatorControlsOutcome() : value(RefusedWhileBusy{}) { }
    template <typename T>
    requires std::constructible_from<Case, T> SimulatorControlsOutcome(T c) : value(std::move(c)) { }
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
    bool isDone() const { return is<Done>(); }

    // The one-line text a caller reports when the change was not made; nothing when it was.
    std::optional<QString> failureMessage() const;
    static QString refusedWhileBusyMessage();

    bool operator==(const SimulatorControlsOutcome&) const = default;

    Case value;
};

} // namespace quorvel

#pragma once

#include "platform/CaseValue.h"
#include "tools/controls/SimulatorControlsAction.h"
#include "tools/controls/SimulatorControlsError.h"

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of SimulatorControlsOperationState.
struct SimulatorControlsOperationStateCases {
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
};

// The state of the Controls tool's last or running action. applying and clearing are busy.
class SimulatorControlsOperationState : public CaseValue<SimulatorControlsOperationStateCases> {
public:
    using CaseValue::CaseValue;

    SimulatorControlsOperationState() : CaseValue(Idle{}) { }
    bool isBusy() const { return is<Applying>() || is<Clearing>(); }
};

// The cases of SimulatorControlsOutcome.
struct SimulatorControlsOutcomeCases {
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
};

// How one requested change ended, for callers that report it (the command palette, workspace
// restore): done, refused because another action was running, refused because there is no usable
// target, or failed.
class SimulatorControlsOutcome : public CaseValue<SimulatorControlsOutcomeCases> {
public:
    using CaseValue::CaseValue;

    // Never taken for done: a default outcome reads as a refusal.
    SimulatorControlsOutcome() : CaseValue(RefusedWhileBusy{}) { }
    bool isDone() const { return is<Done>(); }

    // The one-line text a caller reports when the change was not made; nothing when it was.
    std::optional<QString> failureMessage() const;
    static QString refusedWhileBusyMessage();
};

} // namespace quorvel

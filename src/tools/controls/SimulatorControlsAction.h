#pragma once

#include "platform/CaseValue.h"
#include "tools/controls/SimulatorAppearance.h"
#include "tools/controls/SimulatorContentSize.h"
#include "tools/controls/StatusBarOverride.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace quorvel {

// The cases of SimulatorControlsAction.
struct SimulatorControlsActionCases {
    struct SetAppearance {
        SimulatorAppearance appearance = SimulatorAppearance::light;
        bool operator==(const SetAppearance&) const = default;
    };
    struct SetIncreaseContrast {
        bool enabled = false;
        bool operator==(const SetIncreaseContrast&) const = default;
    };
    struct SetContentSize {
        SimulatorContentSize size = SimulatorContentSize::medium;
        bool operator==(const SetContentSize&) const = default;
    };
    struct StepContentSize {
        SimulatorContentSizeStep step = SimulatorContentSizeStep::increment;
        bool operator==(const StepContentSize&) const = default;
    };
    struct ApplyStatusBarOverride {
        StatusBarOverride override;
        bool operator==(const ApplyStatusBarOverride&) const = default;
    };
    struct QueryAppearance {
        bool operator==(const QueryAppearance&) const = default;
    };
    struct QueryIncreaseContrast {
        bool operator==(const QueryIncreaseContrast&) const = default;
    };
    struct QueryContentSize {
        bool operator==(const QueryContentSize&) const = default;
    };
    struct ClearStatusBarOverrides {
        bool operator==(const ClearStatusBarOverrides&) const = default;
    };
    struct QueryStatusBarOverrides {
        bool operator==(const QueryStatusBarOverrides&) const = default;
    };

    using Case = std::variant<SetAppearance, SetIncreaseContrast, SetContentSize, StepContentSize,
                              ApplyStatusBarOverride, QueryAppearance, QueryIncreaseContrast, QueryContentSize,
                              ClearStatusBarOverrides, QueryStatusBarOverrides>;
};

// One thing the simulator controls do to, or read from, one simulator.
class SimulatorControlsAction : public CaseValue<SimulatorControlsActionCases> {
public:
    using CaseValue::CaseValue;

    // A read, so that a result can be made empty before a value is put in it (awaiting one needs it).
    SimulatorControlsAction() : CaseValue(QueryAppearance{}) { }

    // The whole command line after xcrun, beginning with "simctl". A `ui` command without its last
    // argument reads the value instead of setting it.
    QStringList arguments(const QString& simulatorUDID) const;
};

// What a successful action reports: the action, the simulator as the caller named it and as the
// device list names it, and the child's two output streams (UTF-8, invalid bytes replaced, untrimmed).
struct SimulatorControlsResult {
    SimulatorControlsAction action;
    QString simulatorUDID;
    QString simulatorName;
    QString standardOutput;
    QString standardError;

    bool operator==(const SimulatorControlsResult&) const = default;
};

} // namespace quorvel

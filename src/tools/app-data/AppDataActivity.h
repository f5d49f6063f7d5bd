#pragma once

#include "platform/CaseValue.h"
#include "tools/app-data/AppDataResetPlan.h"
#include "tools/app-data/AppDataTarget.h"

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of AppDataOperationKind.
struct AppDataOperationKindCases {
    struct Plan {
        AppDataResetKind kind = AppDataResetKind::resetAppData;
        bool operator==(const Plan&) const = default;
    };
    struct Relaunch {
        bool operator==(const Relaunch&) const = default;
    };
    struct LocatingContainer {
        bool operator==(const LocatingContainer&) const = default;
    };
    using Case = std::variant<Plan, Relaunch, LocatingContainer>;
};

// What the App Data tool is running: a plan of a kind, a relaunch or a container lookup.
struct AppDataOperationKind : public CaseValue<AppDataOperationKindCases> {
    using CaseValue::CaseValue;
};

// The operation running now, on the target it was started for.
struct AppDataActivity {
    AppDataOperationKind operation;
    AppDataTarget target;
    std::optional<AppDataResetPlan> plan; // plan runs only
    std::optional<AppDataResetStep> step; // none until the first step is reported
    bool canCancel = true; // only ever turns false

    bool operator==(const AppDataActivity&) const = default;

    // The progress line: "Removing app data Notes…", "Locating Notes…" or "Preparing…".
    QString title() const;
};

} // namespace quorvel

#pragma once

#include "platform/CaseValue.h"
#include "tools/app-data/AppDataResetError.h"
#include "tools/app-data/AppDataResetResult.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of AppDataOutcome.
struct AppDataOutcomeCases {
    // A finished relaunch.
    struct Success {
        QString text;
        bool operator==(const Success&) const = default;
    };
    // "Cancelled.", or an app without a data container.
    struct Info {
        QString text;
        bool operator==(const Info&) const = default;
    };
    // Refused or failed before a plan ran, or a relaunch or lookup that failed.
    struct Failure {
        AppDataResetError error;
        bool operator==(const Failure&) const = default;
    };
    // A plan run, told by its summary.
    struct Result {
        AppDataResetResult result;
        bool operator==(const Result&) const = default;
    };
    using Case = std::variant<Success, Info, Failure, Result>;
};

// How the last App Data operation ended.
struct AppDataOutcome : public CaseValue<AppDataOutcomeCases> {
    using CaseValue::CaseValue;
    AppDataOutcome() : CaseValue(Success{}) { }
};

// An outcome with the simulator and app it belongs to.
struct AppDataOutcomeRecord {
    QString simulatorUDID;
    QString bundleIdentifier;
    AppDataOutcome outcome;

    bool operator==(const AppDataOutcomeRecord&) const = default;
};

} // namespace quorvel

#pragma once

#include "tools/app-data/AppDataResetError.h"
#include "tools/app-data/AppDataResetResult.h"

#include <QString>

#include <variant>

namespace quorvel {

// How the last App Data operation ended.
struct AppDataOutcome {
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
    bool operator==(const AppDataOutcome&) const = default;

    Case value;
};

// An outcome with the simulator and app it belongs to.
struct AppDataOutcomeRecord {
    QString simulatorUDID;
    QString bundleIdentifier;
    AppDataOutcome outcome;

    bool operator==(const AppDataOutcomeRecord&) const = default;
};

} // namespace quorvel

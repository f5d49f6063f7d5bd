#pragma once

#include "platform/CaseValue.h"
#include "tools/quick-input/QuickInputError.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of QuickInputOutcome.
struct QuickInputOutcomeCases {
    struct Copied {
        QString label;
        bool isSecret = false;
        QString simulatorName;
        QString simulatorUDID;
        bool operator==(const Copied&) const = default;
    };
    struct Cleared {
        QString simulatorName;
        bool operator==(const Cleared&) const = default;
    };
    // The clipboard no longer held what Quorvel copied, so it was left alone.
    struct ClearSkipped {
        QString simulatorName;
        bool operator==(const ClearSkipped&) const = default;
    };
    struct Failed {
        QuickInputError error;
        bool operator==(const Failed&) const = default;
    };
    using Case = std::variant<Copied, Cleared, ClearSkipped, Failed>;
};

// The result of the last Quick Input action, shown on the panel's outcome line.
class QuickInputOutcome : public CaseValue<QuickInputOutcomeCases> {
public:
    using CaseValue::CaseValue;

    // An empty `copied`, for the containers and awaiters that need a value to begin with.
    QuickInputOutcome();
    static QuickInputOutcome failed(QuickInputError error) { return QuickInputOutcome(Failed{std::move(error)}); }

    // The error of a failed outcome; null otherwise.
    const QuickInputError* error() const
    {
        const auto* failed = as<Failed>();
        return failed ? &failed->error : nullptr;
    }

    QString message() const;
};

} // namespace quorvel

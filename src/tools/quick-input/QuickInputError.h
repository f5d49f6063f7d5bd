#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"
#include "tools/quick-input/QuickInputFieldKind.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of QuickInputError.
struct QuickInputErrorCases {
    struct FieldMissing {
        QuickInputFieldKind kind;
        bool operator==(const FieldMissing&) const = default;
    };
    struct NotConfigured {
        QString label;
        bool operator==(const NotConfigured&) const = default;
    };
    struct SecretUnavailable {
        QString label;
        // Why, when the keyring itself is the cause (none running, locked); empty otherwise.
        QString reason = {};
        bool operator==(const SecretUnavailable&) const = default;
    };
    struct CopyFailed {
        QString simulatorName;
        QString reason;
        bool operator==(const CopyFailed&) const = default;
    };
    struct DeliveryUnverified {
        QString label;
        QString simulatorName;
        bool operator==(const DeliveryUnverified&) const = default;
    };
    struct ClearFailed {
        QString simulatorName;
        QString reason;
        bool operator==(const ClearFailed&) const = default;
    };
    struct MacClipboardWriteFailed {
        QString label;
        QString simulatorName;
        bool operator==(const MacClipboardWriteFailed&) const = default;
    };
    struct SaveFailed {
        QString reason;
        bool operator==(const SaveFailed&) const = default;
    };
    struct NoProfileSelected {
        bool operator==(const NoProfileSelected&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorUnavailable {
        bool operator==(const SimulatorUnavailable&) const = default;
    };
    struct NothingToClear {
        bool operator==(const NothingToClear&) const = default;
    };
    struct Busy {
        bool operator==(const Busy&) const = default;
    };
    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case = std::variant<FieldMissing, NotConfigured, SecretUnavailable, CopyFailed, DeliveryUnverified,
                              ClearFailed, MacClipboardWriteFailed, SaveFailed, NoProfileSelected, NoSimulatorSelected,
                              SimulatorUnavailable, NothingToClear, Busy, SimulatorStateUnknown>;
};

// Why a Quick Input action did not happen, with the message the panel and the palette show.
class QuickInputError : public CaseValue<QuickInputErrorCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;
};

} // namespace quorvel

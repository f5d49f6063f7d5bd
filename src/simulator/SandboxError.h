#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of SandboxError.
struct SandboxErrorCases {
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct ContainerUnavailable {
        QString bundleIdentifier;
        bool operator==(const ContainerUnavailable&) const = default;
    };
    struct ItemNotFound {
        QString relativePath;
        bool operator==(const ItemNotFound&) const = default;
    };
    struct PathEscapesContainer {
        QString relativePath;
        bool operator==(const PathEscapesContainer&) const = default;
    };
    struct ExternalSymlinkBlocked {
        QString relativePath;
        bool operator==(const ExternalSymlinkBlocked&) const = default;
    };
    struct DestinationExists {
        QString name;
        bool operator==(const DestinationExists&) const = default;
    };
    struct InvalidName {
        QString name;
        bool operator==(const InvalidName&) const = default;
    };
    struct RootProtected {
        QString name;
        bool operator==(const RootProtected&) const = default;
    };
    struct RenameFailed {
        QString reason;
        bool operator==(const RenameFailed&) const = default;
    };
    struct DeleteFailed {
        QString reason;
        bool operator==(const DeleteFailed&) const = default;
    };
    struct ImportFailed {
        QString reason;
        bool operator==(const ImportFailed&) const = default;
    };
    struct ExportFailed {
        QString reason;
        bool operator==(const ExportFailed&) const = default;
    };
    struct ReplaceFailed {
        QString reason;
        bool operator==(const ReplaceFailed&) const = default;
    };
    struct UnsupportedItem {
        QString reason;
        bool operator==(const UnsupportedItem&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct NoAppSelected {
        bool operator==(const NoAppSelected&) const = default;
    };
    struct StaleSession {
        bool operator==(const StaleSession&) const = default;
    };
    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;
    // simctl ran past a read's time-out of `after` seconds and was ended.
    struct NotAnswering {
        double after = 0;
        bool operator==(const NotAnswering&) const = default;
    };

    using Case =
        std::variant<AppNotInstalled, ContainerUnavailable, ItemNotFound, PathEscapesContainer, ExternalSymlinkBlocked,
                     DestinationExists, InvalidName, RootProtected, RenameFailed, DeleteFailed, ImportFailed,
                     ExportFailed, ReplaceFailed, UnsupportedItem, NoSimulatorSelected, SimulatorNotBooted,
                     NoAppSelected, StaleSession, SimulatorStateUnknown, NotAnswering>;
};

// Why the Sandbox browser could not show or change something in an app's container; each case with
// the sentence the user reads. Paths travel with the error but are never shown in its message.
class SandboxError : public CaseValue<SandboxErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly.
    QString message() const;
    // The cases that say the target is missing rather than that something went wrong.
    bool isUnavailability() const;
};

} // namespace quorvel

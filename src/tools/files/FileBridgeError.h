/*
 * Describes the ways a transfer or its preparation can fail, as a variant with one small struct
 * per case. The code that finds the failure builds the struct with the details it has, and the
 * value then travels as a FileBridgeError inside outcomes until message() words it. Defaulted
 * equality lets two errors be compared field by field.
 */
#pragma once

#include "platform/CaseValue.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of FileBridgeError.
struct FileBridgeErrorCases {
    struct SimulatorNoLongerBooted {
        // The UDID that was asked for and is missing from the booted list.
        QString udid;
        bool operator==(const SimulatorNoLongerBooted&) const = default;
    };
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct ContainerUnavailable {
        QString bundleIdentifier;
        bool operator==(const ContainerUnavailable&) const = default;
    };
    struct SourceFileUnavailable {
        // Empty when a folder copy loses its source partway.
        QString path;
        bool operator==(const SourceFileUnavailable&) const = default;
    };
    struct DestinationUnavailable {
        // Either the container itself or a folder in it, depending on which step failed; empty
        // when no container was at hand.
        QString path;
        bool operator==(const DestinationUnavailable&) const = default;
    };
    struct CopyFailed {
        // A fragment, since message() puts a lead-in before it: "the folder couldn't be copied" is
        // read as "Copy failed: the folder couldn't be copied".
        QString reason;
        bool operator==(const CopyFailed&) const = default;
    };
    struct MediaTypeUnsupported {
        // Empty when a Photos import was asked for with no files at all.
        QString filename;
        bool operator==(const MediaTypeUnsupported&) const = default;
    };
    struct SimctlFailed {
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct OperationUnsupported {
        // A whole sentence, shown unchanged, unlike the reasons of CopyFailed and SimctlFailed.
        QString reason;
        bool operator==(const OperationUnsupported&) const = default;
    };
    struct FolderContainsUnsupportedItem {
        QString relativePath;
        bool operator==(const FolderContainsUnsupportedItem&) const = default;
    };
    struct NoBootedSimulator {
        bool operator==(const NoBootedSimulator&) const = default;
    };
    struct MultipleSimulatorsNeedSelection {
        bool operator==(const MultipleSimulatorsNeedSelection&) const = default;
    };
    struct AppNotSelected {
        bool operator==(const AppNotSelected&) const = default;
    };
    struct DocumentHandlerUnavailable {
        bool operator==(const DocumentHandlerUnavailable&) const = default;
    };
    struct SourceNotAccessibleToSimulator {
        bool operator==(const SourceNotAccessibleToSimulator&) const = default;
    };
    // Also given to the files of a cancelled transfer that were never started.
    struct OperationCancelled {
        bool operator==(const OperationCancelled&) const = default;
    };
    struct VerificationFailed {
        bool operator==(const VerificationFailed&) const = default;
    };
    // Neither success nor a sure failure. The staged document is kept for this case, as iOS may
    // still read it.
    struct DeliveryUnconfirmed {
        bool operator==(const DeliveryUnconfirmed&) const = default;
    };
    // The container's path leads to another folder, or to none, since the transfer found it.
    struct ContainerMoved {
        bool operator==(const ContainerMoved&) const = default;
    };

    using Case =
        std::variant<SimulatorNoLongerBooted, AppNotInstalled, ContainerUnavailable, SourceFileUnavailable,
                     DestinationUnavailable, CopyFailed, MediaTypeUnsupported, SimctlFailed, OperationUnsupported,
                     FolderContainsUnsupportedItem, NoBootedSimulator, MultipleSimulatorsNeedSelection, AppNotSelected,
                     DocumentHandlerUnavailable, SourceNotAccessibleToSimulator, OperationCancelled, VerificationFailed,
                     DeliveryUnconfirmed, ContainerMoved>;
};

// Why the Files tool could not deliver an item, or could not start at all; each case with the
// sentence the user reads.
class FileBridgeError : public CaseValue<FileBridgeErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message (the error description), exactly.
    QString message() const;
};

} // namespace quorvel

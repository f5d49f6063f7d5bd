/*
 * Defines the inspector's failures as a closed set of small structs held in one variant. The
 * structs live in a holder of their own, from which CaseValue builds the error class, and code
 * names them through that class, as in DataInspectorError::ItemNotFound. A case carries a payload
 * only where its message needs one, and message() picks the sentence by case. Each struct has its
 * own operator==, which comparing the variant requires.
 */
#pragma once

#include "platform/CaseValue.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of DataInspectorError.
struct DataInspectorErrorCases {
    // inspectorError() copies the identifier over from the sandbox's error of the same name.
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct ContainerUnavailable {
        QString bundleIdentifier;
        bool operator==(const ContainerUnavailable&) const = default;
    };
    struct MalformedPlist {
        // Follows "This property list couldn't be parsed: " in the message, so it should read as
        // the end of that sentence.
        QString reason;
        bool operator==(const MalformedPlist&) const = default;
    };
    struct MalformedJSON {
        QString reason;
        bool operator==(const MalformedJSON&) const = default;
    };
    struct SQLiteOpenFailed {
        QString reason;
        bool operator==(const SQLiteOpenFailed&) const = default;
    };
    struct SQLiteQueryFailed {
        QString reason;
        bool operator==(const SQLiteQueryFailed&) const = default;
    };
    struct ReadOnly {
        // Shown alone, with no words before it, so it has to be a full sentence; an empty one
        // gives an empty message.
        QString reason;
        bool operator==(const ReadOnly&) const = default;
    };
    struct ValidationFailed {
        // Follows "Couldn't save: ", whereas the reason of ReplaceFailed follows "Save failed: ".
        QString reason;
        bool operator==(const ValidationFailed&) const = default;
    };
    struct ReplaceFailed {
        QString reason;
        bool operator==(const ReplaceFailed&) const = default;
    };
    // Also what inspectorError() returns for a sandbox error that has no closer match here.
    struct StaleTarget {
        bool operator==(const StaleTarget&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    // Its message blames the container alone, where StaleTarget leaves open what changed.
    struct ContainerChanged {
        bool operator==(const ContainerChanged&) const = default;
    };
    struct ItemNotFound {
        bool operator==(const ItemNotFound&) const = default;
    };
    struct PathEscapesContainer {
        bool operator==(const PathEscapesContainer&) const = default;
    };
    struct ExternalSymlinkBlocked {
        bool operator==(const ExternalSymlinkBlocked&) const = default;
    };
    struct UnsupportedFormat {
        bool operator==(const UnsupportedFormat&) const = default;
    };
    // Over the size the inspector reads at all.
    struct FileTooLarge {
        bool operator==(const FileTooLarge&) const = default;
    };
    struct SQLiteBusy {
        bool operator==(const SQLiteBusy&) const = default;
    };
    struct TerminationRequired {
        bool operator==(const TerminationRequired&) const = default;
    };
    // The target is still the same one here, but its content is no longer what was loaded, so the
    // message asks for a reload and not for reopening.
    struct StaleData {
        bool operator==(const StaleData&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    struct MutationInProgress {
        bool operator==(const MutationInProgress&) const = default;
    };

    using Case =
        std::variant<AppNotInstalled, ContainerUnavailable, MalformedPlist, MalformedJSON, SQLiteOpenFailed,
                     SQLiteQueryFailed, ReadOnly, ValidationFailed, ReplaceFailed, StaleTarget, SimulatorNotBooted,
                     ContainerChanged, ItemNotFound, PathEscapesContainer, ExternalSymlinkBlocked, UnsupportedFormat,
                     FileTooLarge, SQLiteBusy, TerminationRequired, StaleData, Cancelled, MutationInProgress>;
};

// Why the data inspector could not find, read or save a file; each case with the sentence the
// user reads. Every inspector operation fails with one of these.
class DataInspectorError : public CaseValue<DataInspectorErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly; a payload is inserted as it is, without quotes.
    QString message() const;
};

} // namespace quorvel

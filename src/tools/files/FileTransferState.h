#pragma once

#include "platform/CaseValue.h"
#include "tools/files/FileBridgeError.h"
#include "tools/files/FileTransferResult.h"

#include <variant>

namespace quorvel {

// The cases of FileTransferState.
struct FileTransferStateCases {
    struct Transferring {
        FileTransferProgress progress;
        bool operator==(const Transferring&) const = default;
    };
    struct Success {
        FileTransferResult result;
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        FileBridgeError error;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // Asked for; no progress reported yet.
    struct Validating {
        bool operator==(const Validating&) const = default;
    };

    using Case = std::variant<Transferring, Success, Failure, Idle, Validating>;
};

// Where the Files tool's current transfer stands.
struct FileTransferState : public CaseValue<FileTransferStateCases> {
    using CaseValue::CaseValue;
    FileTransferState() : CaseValue(Idle{}) { }

    // Validating or transferring: a transfer is under way.
    bool isBusy() const { return is<Validating>() || is<Transferring>(); }
};

} // namespace quorvel

#pragma once

#include "tools/files/FileBridgeError.h"
#include "tools/files/FileTransferResult.h"

#include <variant>

namespace quorvel {

// Where the Files tool's current transfer stands.
struct FileTransferState {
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
    Case value = Idle{};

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
    // Validating or transferring: a transfer is under way.
    bool isBusy() const { return is<Validating>() || is<Transferring>(); }

    bool operator==(const FileTransferState&) const = default;
};

} // namespace quorvel

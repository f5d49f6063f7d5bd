#pragma once

#include "platform/CaseValue.h"
#include "process/ProcessRunner.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// The cases of SimulatorPasteboardError.
struct SimulatorPasteboardErrorCases {
    // A child exited with a non-zero status; the message is its first stderr line.
    struct CommandFailed {
        QString message;
        bool operator==(const CommandFailed&) const = default;
    };
    // The clipboard could not be read back to check a write.
    struct VerificationFailed {
        QString message;
        bool operator==(const VerificationFailed&) const = default;
    };
    struct InvalidTarget {
        bool operator==(const InvalidTarget&) const = default;
    };
    struct WriteNotAccepted {
        bool operator==(const WriteNotAccepted&) const = default;
    };
    struct ClearNotAccepted {
        bool operator==(const ClearNotAccepted&) const = default;
    };
    using Case = std::variant<CommandFailed, VerificationFailed, InvalidTarget, WriteNotAccepted, ClearNotAccepted>;
};

// The simulator clipboard service's own failures.
class SimulatorPasteboardError : public CaseValue<SimulatorPasteboardErrorCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;
};

// The calling task was cancelled, noticed by the service itself: during a pause, or before a read.
// (A cancellation while a child runs is the runner's `cancelled`.)
struct TaskCancellation {
    QString message() const { return QStringLiteral("The operation was cancelled."); }
    bool operator==(const TaskCancellation&) const = default;
};

// Whatever an operation of the service fails with: its own error, the runner's, or the task's
// cancellation.
class SimulatorPasteboardFailure
    : public CaseValue<CasesOf<SimulatorPasteboardError, ProcessRunnerError, TaskCancellation>> {
public:
    using CaseValue::CaseValue;
    // One of the service's own cases.
    template <typename T>
    requires(!std::constructible_from<Case, T> && std::constructible_from<SimulatorPasteboardError::Case, T>)
        SimulatorPasteboardFailure(T c) : CaseValue(SimulatorPasteboardError(std::move(c))) { }

    // The service's own error of that case, if it is one.
    template <typename T>
    const T* asServiceError() const
    {
        const auto* error = as<SimulatorPasteboardError>();
        return error ? error->as<T>() : nullptr;
    }

    QString message() const;
};

} // namespace quorvel

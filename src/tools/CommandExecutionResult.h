#pragma once

#include "platform/CaseValue.h"
#include "toolbar/EdgeTool.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of CommandExecutionResult.
struct CommandExecutionResultCases {
    // The command opened (or, as a toggle, closed) a tool's panel and nothing else needs the user.
    struct OpenedTool {
        EdgeTool tool;
        bool operator==(const OpenedTool&) const = default;
    };
    // The named tool's panel is open and asks the user to confirm what the command prepared.
    struct RequiresConfirmation {
        EdgeTool tool;
        bool operator==(const RequiresConfirmation&) const = default;
    };
    // Nothing was run.
    struct Unavailable {
        QString reason;
        bool operator==(const Unavailable&) const = default;
    };
    struct Failed {
        QString reason;
        bool operator==(const Failed&) const = default;
    };
    struct Completed {
        bool operator==(const Completed&) const = default;
    };

    using Case = std::variant<OpenedTool, RequiresConfirmation, Unavailable, Failed, Completed>;
};

// How running one command ended.
struct CommandExecutionResult : public CaseValue<CommandExecutionResultCases> {
    using CaseValue::CaseValue;
    CommandExecutionResult() : CaseValue(Completed{}) { }

    static CommandExecutionResult openedTool(EdgeTool tool) { return {OpenedTool{tool}}; }
    static CommandExecutionResult requiresConfirmation(EdgeTool tool) { return {RequiresConfirmation{tool}}; }
    static CommandExecutionResult unavailable(QString reason) { return {Unavailable{std::move(reason)}}; }
    static CommandExecutionResult failed(QString reason) { return {Failed{std::move(reason)}}; }
    static CommandExecutionResult completed() { return {Completed{}}; }
};

// The screen-recording state as the catalogue sees it.
enum class CommandRecordingAvailability { idle, active };

} // namespace quorvel

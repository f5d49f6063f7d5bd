#pragma once

#include "toolbar/EdgeTool.h"

#include <QString>

#include <variant>

namespace quorvel {

// How running one command ended.
struct CommandExecutionResult {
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
    Case value = Completed{};

    static CommandExecutionResult openedTool(EdgeTool tool) { return {OpenedTool{tool}}; }
    static CommandExecutionResult requiresConfirmation(EdgeTool tool) { return {RequiresConfirmation{tool}}; }
    static CommandExecutionResult unavailable(QString reason) { return {Unavailable{std::move(reason)}}; }
    static CommandExecutionResult failed(QString reason) { return {Failed{std::move(reason)}}; }
    static CommandExecutionResult completed() { return {Completed{}}; }

    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    bool operator==(const CommandExecutionResult&) const = default;
};

// The screen-recording state as the catalogue sees it.
enum class CommandRecordingAvailability { idle, active };

} // namespace quorvel

#pragma once

// Whether a command of the command palette can run now. Here rather than in the palette so that
// the tools that describe their own commands (Quick Input's snapshot) can name it too.

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The reason is a sentence for the user: the row shows it and choosing the command returns it.
struct CommandAvailability {
    struct Available {
        bool operator==(const Available&) const = default;
    };
    struct Unavailable {
        QString reason;
        bool operator==(const Unavailable&) const = default;
    };
    std::variant<Available, Unavailable> value = Available{};

    static CommandAvailability available() { return {Available{}}; }
    static CommandAvailability unavailable(QString reason) { return {Unavailable{std::move(reason)}}; }
    bool isAvailable() const { return std::holds_alternative<Available>(value); }
    // The reason when unavailable.
    std::optional<QString> reason() const
    {
        if (const auto* unavailable = std::get_if<Unavailable>(&value))
            return unavailable->reason;
        return std::nullopt;
    }
    bool operator==(const CommandAvailability&) const = default;
};

} // namespace quorvel

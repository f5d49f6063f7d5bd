#pragma once

// Whether a command of the command palette can run now, as the tools that offer commands describe
// it; the palette shows the reason of an unavailable command.

#include <QString>

#include <variant>

namespace quorvel {

class ToolCommandAvailability {
public:
    struct Available {
        bool operator==(const Available&) const = default;
    };
    struct Unavailable {
        QString reason; // a sentence for the user
        bool operator==(const Unavailable&) const = default;
    };

    // Unavailable for no stated reason: what a map gives for a command it does not hold.
    ToolCommandAvailability() = default;
    static ToolCommandAvailability available() { return ToolCommandAvailability(Available{}); }
    static ToolCommandAvailability unavailable(QString reason) { return ToolCommandAvailability(Unavailable{std::move(reason)}); }

    bool isAvailable() const { return std::holds_alternative<Available>(m_value); }
    // The reason of an unavailable command; null for an available one.
    const QString* reason() const
    {
        const auto* unavailable = std::get_if<Unavailable>(&m_value);
        return unavailable ? &unavailable->reason : nullptr;
    }

    bool operator==(const ToolCommandAvailability&) const = default;

private:
    explicit ToolCommandAvailability(std::variant<Unavailable, Available> value) : m_value(std::move(value)) { }

    std::variant<Unavailable, Available> m_value;
};

} // namespace quorvel

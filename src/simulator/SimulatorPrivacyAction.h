#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// What `simctl privacy` does to a permission. The raw value is the verb it takes.
enum class SimulatorPrivacyAction { grant, revoke, reset };

inline constexpr std::array<SimulatorPrivacyAction, 3> allSimulatorPrivacyActions{
    SimulatorPrivacyAction::grant, SimulatorPrivacyAction::revoke, SimulatorPrivacyAction::reset};

QString rawValue(SimulatorPrivacyAction action);
// Exactly "grant", "revoke" or "reset".
std::optional<SimulatorPrivacyAction> simulatorPrivacyActionFromRawValue(const QString& text);
// The button word: "Grant", "Revoke", "Reset".
QString title(SimulatorPrivacyAction action);

} // namespace quorvel

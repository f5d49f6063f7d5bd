#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// A simulator's light or dark appearance; the raw value is simctl's name and the stored text.
enum class SimulatorAppearance { light, dark };

inline constexpr std::array allSimulatorAppearances{SimulatorAppearance::light, SimulatorAppearance::dark};

QString rawValue(SimulatorAppearance appearance);
// Exact and case-sensitive.
std::optional<SimulatorAppearance> simulatorAppearanceFromRawValue(const QString& text);
// "Light" or "Dark".
QString title(SimulatorAppearance appearance);
// What `simctl ui <udid> appearance` prints: trimmed, then "light" or "dark" exactly; anything else
// is nothing.
std::optional<SimulatorAppearance> simulatorAppearanceFromSimctlOutput(const QString& output);

} // namespace quorvel

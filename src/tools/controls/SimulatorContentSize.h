#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The twelve text sizes; the raw value is simctl's name and the stored text.
enum class SimulatorContentSize {
    extraSmall,
    small,
    medium,
    large,
    extraLarge,
    extraExtraLarge,
    extraExtraExtraLarge,
    accessibilityMedium,
    accessibilityLarge,
    accessibilityExtraLarge,
    accessibilityExtraExtraLarge,
    accessibilityExtraExtraExtraLarge,
};

inline constexpr std::array allSimulatorContentSizes{
    SimulatorContentSize::extraSmall,
    SimulatorContentSize::small,
    SimulatorContentSize::medium,
    SimulatorContentSize::large,
    SimulatorContentSize::extraLarge,
    SimulatorContentSize::extraExtraLarge,
    SimulatorContentSize::extraExtraExtraLarge,
    SimulatorContentSize::accessibilityMedium,
    SimulatorContentSize::accessibilityLarge,
    SimulatorContentSize::accessibilityExtraLarge,
    SimulatorContentSize::accessibilityExtraExtraLarge,
    SimulatorContentSize::accessibilityExtraExtraExtraLarge,
};

QString rawValue(SimulatorContentSize size);
// Exact and case-sensitive.
std::optional<SimulatorContentSize> simulatorContentSizeFromRawValue(const QString& text);
// "Extra Small" … "Accessibility Extra Extra Extra Large".
QString title(SimulatorContentSize size);
// What `simctl ui <udid> content_size` prints: trimmed and lower-cased, then matched against the
// raw values; anything else is nothing.
std::optional<SimulatorContentSize> simulatorContentSizeFromSimctlOutput(const QString& output);

// One step up or down the list of sizes; the raw value is simctl's argument. Never stored.
enum class SimulatorContentSizeStep { increment, decrement };

QString rawValue(SimulatorContentSizeStep step);

} // namespace quorvel

#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The built-in payload templates. The raw value is also the title and the identity.
enum class PushPreset { basicAlert, badge, silent };

inline constexpr std::array<PushPreset, 3> allPushPresets{PushPreset::basicAlert, PushPreset::badge,
                                                          PushPreset::silent};

QString rawValue(PushPreset preset);
inline QString title(PushPreset preset)
{
    return rawValue(preset);
}
// Exactly one of the three titles, letter case included.
std::optional<PushPreset> pushPresetFromRawValue(const QString& text);
// The template's text, fixed byte for byte (its keys in the order written, not sorted).
QString payloadTemplate(PushPreset preset);

} // namespace quorvel

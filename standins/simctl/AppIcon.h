#pragma once

#include <array>
#include <string_view>
#include <cstdint>

namespace quorvel::standin {

enum class IconGlyph { circle, ring, bars, triangle, square };

// The icons of the apps the stand-in makes up: a gradient from top to bottom (0xRRGGBB) under a shape.
struct AppIconLook {
    std::uint32_t top;
    std::uint32_t bottom;
    IconGlyph glyph;
};

enum class AppIcon { safari, settings, photos, messages, files, notes, shop, weather };

inline constexpr std::array<AppIconLook, 8> appIconLooks {{
    {0x50AAFF, 0x145ADC, IconGlyph::ring},   // safari
    {0xAAAAB4, 0x6E6E78, IconGlyph::ring},   // settings
    {0xFFC83C, 0xF05A78, IconGlyph::circle}, // photos
    {0x6EE66E, 0x1EAA3C, IconGlyph::square}, // messages
    {0x78BEFF, 0x2878F0, IconGlyph::bars},   // files
    {0xFFD65A, 0xF0A01E, IconGlyph::bars},   // notes
    {0x5ADCB4, 0x148C78, IconGlyph::square}, // shop
    {0x6EB4FF, 0x2850C8, IconGlyph::circle}, // weather
}};

// The icon as PNG bytes. They are painted when the stand-in is built (icons/), so that making up an
// app, the demo set's above all, needs no drawing library at run time.
std::string_view appIconPng(AppIcon icon);

} // namespace quorvel::standin

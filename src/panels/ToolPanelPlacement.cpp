/*
 * Converts a tool panel's placement to and from a form that can be stored. On the way out, make()
 * turns a detached corner into fractions of its screen's visible frame and encoded() writes them
 * as JSON. On the way back, decoded() checks the keys and types, and restored() checks the values
 * and looks for the same display at the same size. Failures on the way out give nothing; in
 * restored() they give an attached placement.
 */
#include "ToolPanelPlacement.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace quorvel {

ToolPanelPlacement ToolPanelPlacement::restored(const std::optional<PersistedToolPanelPlacement>& persisted,
                                                const std::vector<ScreenArea>& screens)
{
    if (!persisted)
        return Attached{};
    const PersistedToolPanelPlacement& p = *persisted;
    // Must come before the range tests: NaN makes each of those comparisons false, so it would
    // pass them.
    if (!std::isfinite(p.relativeX) || !std::isfinite(p.relativeTop) || !std::isfinite(p.height))
        return Attached{};
    if (p.relativeX < 0 || p.relativeX > 1 || p.relativeTop < 0 || p.relativeTop > 1)
        return Attached{};
    if (!(p.height > 0))
        return Attached{};
    for (const ScreenArea& screen : screens) {
        // The same display at the same size only: another resolution would put the panel elsewhere.
        if (screen.displayID != p.displayID || screen.frame.width() != p.screenWidth
            || screen.frame.height() != p.screenHeight)
            continue;
        const Rect& visible = screen.visibleFrame;
        // Y grows upward, so the top is measured down from maxY. With a visible frame from (0, 0)
        // to (1440, 800), relativeX 0.25 and relativeTop 0.1 give the corner (360, 720).
        return Detached{
            Point{visible.minX() + p.relativeX * visible.width(), visible.maxY() - p.relativeTop * visible.height()},
            p.height};
    }
    return Attached{};
}

std::optional<PersistedToolPanelPlacement> PersistedToolPanelPlacement::make(const ToolPanelPlacement& placement,
                                                                             const std::vector<ScreenArea>& screens)
{
    const auto* detached = placement.as<ToolPanelPlacement::Detached>();
    if (!detached)
        return std::nullopt;
    // Only the left edge and the vertical extent are known, so the probe is one point wide.
    const Rect probe(detached->topLeft.x, detached->topLeft.y - detached->height, 1, detached->height);
    // Same order as `screens`, so the index found here also selects the screen.
    std::vector<Rect> frames;
    for (const ScreenArea& screen : screens)
        frames.push_back(screen.frame);
    const auto index = ScreenArea::bestMatch(probe, frames);
    if (!index)
        return std::nullopt;
    const ScreenArea& screen = screens[*index];
    const Rect& visible = screen.visibleFrame;
    // Both extents are divisors below.
    if (!(visible.width() > 0 && visible.height() > 0))
        return std::nullopt;
    // The inverse of the sum in restored(). The fractions are not clamped: a left edge 72 points
    // left of a 1440-wide visible frame gives -0.05, which restored() answers with an attached
    // placement.
    return PersistedToolPanelPlacement{screen.displayID,
                                       screen.frame.width(),
                                       screen.frame.height(),
                                       (detached->topLeft.x - visible.minX()) / visible.width(),
                                       (visible.maxY() - detached->topLeft.y) / visible.height(),
                                       detached->height};
}

std::optional<QByteArray> PersistedToolPanelPlacement::encoded() const
{
    // The JSON library would write a non-finite number as null, which decoded() refuses.
    for (double value : {screenWidth, screenHeight, relativeX, relativeTop, height}) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    // The ordered type keeps the insertion order; the plain one sorts its keys.
    nlohmann::ordered_json json;
    json["displayID"] = displayID;
    json["screenWidth"] = screenWidth;
    json["screenHeight"] = screenHeight;
    json["relativeX"] = relativeX;
    json["relativeTop"] = relativeTop;
    json["height"] = height;
    return QByteArray::fromStdString(json.dump());
}

namespace {

// Integers pass as well as fractions, so 1440 and 1440.0 read the same.
std::optional<double> number(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

} // namespace

std::optional<PersistedToolPanelPlacement> PersistedToolPanelPlacement::decoded(const QByteArray& bytes)
{
    // With exceptions turned off, malformed input yields a discarded value, which fails the object
    // test.
    const nlohmann::json json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    // The display number is an unsigned 32-bit integer; a fraction or a negative number is not one.
    const auto id = json.find("displayID");
    if (id == json.end() || !id->is_number())
        return std::nullopt;
    std::uint32_t displayID = 0;
    if (id->is_number_unsigned()) {
        // Compared at 64 bits before narrowing, or 4294967296 would wrap to 0.
        if (id->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        displayID = std::uint32_t(id->get<std::uint64_t>());
    } else if (id->is_number_float()) {
        const double value = id->get<double>();
        // 5.0 passes and 5.5 does not. The range is tested before the cast, which is undefined for
        // a double that does not fit.
        if (!(value >= 0 && value <= std::numeric_limits<std::uint32_t>::max() && std::trunc(value) == value))
            return std::nullopt;
        displayID = std::uint32_t(value);
    } else {
        return std::nullopt; // a negative integer
    }
    const auto screenWidth = number(json, "screenWidth");
    const auto screenHeight = number(json, "screenHeight");
    const auto relativeX = number(json, "relativeX");
    const auto relativeTop = number(json, "relativeTop");
    const auto height = number(json, "height");
    if (!screenWidth || !screenHeight || !relativeX || !relativeTop || !height)
        return std::nullopt;
    // Only presence and type are settled here; restored() judges the ranges.
    return PersistedToolPanelPlacement{displayID, *screenWidth, *screenHeight, *relativeX, *relativeTop, *height};
}

} // namespace quorvel

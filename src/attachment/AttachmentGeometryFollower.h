#pragma once

#include "platform/Geometry.h"
#include "platform/X11WindowList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

class WindowGeometryReading {
public:
    virtual ~WindowGeometryReading() = default;
    // The window's current bounds (window-server space) when it is still shown and owned by the
    // expected process; nothing counts as lost.
    virtual std::optional<Rect> geometry(std::uint32_t windowID, std::int32_t expectedOwner) const = 0;
};

// Reads one window's bounds through a single-window description.
class CGWindowGeometryReader : public WindowGeometryReading {
public:
    using WindowDescription = std::function<std::optional<WindowListEntry>(std::uint32_t windowID)>;

    explicit CGWindowGeometryReader(WindowDescription describe);
    static std::shared_ptr<CGWindowGeometryReader> x11(std::shared_ptr<X11WindowList> windowList);

    std::optional<Rect> geometry(std::uint32_t windowID, std::int32_t expectedOwner) const override;

private:
    WindowDescription m_describe;
};

// Takes each reading of the attached window's bounds and says whether the toolbar has to move,
// whether nothing changed, or whether the window is gone; a burst of tracking begins with the first
// changed frame and ends at the first unchanged reading 0.3 s after the last change.
struct AttachmentGeometryFollower {
    enum class Mode { idle, tracking };

    struct Apply {
        Rect frame; // window-server space
        bool operator==(const Apply&) const = default;
    };
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };
    struct Lost {
        bool operator==(const Lost&) const = default;
    };
    using Outcome = std::variant<Apply, Unchanged, Lost>;

    static constexpr double settleDelay = 0.3;

    Mode mode = Mode::idle;
    std::optional<Rect> lastFrame;
    // Seconds of the tracker's clock.
    double lastChange = 0;

    Outcome observe(const std::optional<Rect>& reading, double time);

    bool operator==(const AttachmentGeometryFollower&) const = default;
};

} // namespace quorvel

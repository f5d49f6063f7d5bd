#pragma once

namespace quorvel {

// The timing curve the toolbar views animate a model change with: a spring or an ease.
struct ToolbarAnimation {
    enum class Curve { spring, easeOut, easeIn };

    Curve curve = Curve::spring;
    double duration = 0; // seconds: an ease's length, a spring's response
    double dampingFraction = 1; // springs only
    double blendDuration = 0; // springs only

    static constexpr ToolbarAnimation spring(double response, double dampingFraction)
    {
        return {Curve::spring, response, dampingFraction, 0};
    }
    static constexpr ToolbarAnimation easeOut(double duration) { return {Curve::easeOut, duration, 1, 0}; }
    static constexpr ToolbarAnimation easeIn(double duration) { return {Curve::easeIn, duration, 1, 0}; }

    bool operator==(const ToolbarAnimation&) const = default;
};

} // namespace quorvel

/*
 * Describes the tool column as one plain value that can be copied and compared. The member
 * defaults form the standard style, and forPresentation returns adjusted copies of it. Layout and
 * selection are variants, so exactly one alternative holds at a time and carries only its own
 * settings.
 */
#pragma once

#include "toolbar/EdgeToolbarPresentation.h"

#include <optional>
#include <variant>

namespace quorvel {

// The metrics and look of the tool column and its tiles, in points.
struct EdgeToolbarStyle {
    struct Grouped {
        double groupSpacing = 0;
        bool backing = false;
        bool operator==(const Grouped&) const = default;
    };
    struct Flat {
        // The empty alternatives need an equality too, because a variant can be compared only if
        // each alternative can.
        bool operator==(const Flat&) const = default;
    };
    using ToolLayout = std::variant<Grouped, Flat>;

    struct AccentFill {
        double opacity = 0;
        bool hairline = false;
        bool operator==(const AccentFill&) const = default;
    };
    struct SolidAccent {
        bool operator==(const SolidAccent&) const = default;
    };
    struct AccentTint {
        bool operator==(const AccentTint&) const = default;
    };
    struct AccentBar {
        bool operator==(const AccentBar&) const = default;
    };
    struct Outline {
        bool operator==(const Outline&) const = default;
    };
    struct NeutralFill {
        bool operator==(const NeutralFill&) const = default;
    };
    struct OnDark {
        bool operator==(const OnDark&) const = default;
    };
    using Selection = std::variant<AccentFill, SolidAccent, AccentTint, AccentBar, Outline, NeutralFill, OnDark>;

    double tileWidth = 32;
    double tileHeight = 32;
    double tileCornerRadius = 6;
    double iconPointSize = 15;
    double spacing = 6;
    double verticalPadding = 8;
    bool showsHandle = true;
    bool showsDivider = true;
    ToolLayout toolLayout = Flat{};
    Selection selection = AccentFill{0.25, false};
    bool hoverHighlight = false;
    // Empty in the standard style; presentationStyle computes a sidebar width only when it is set.
    std::optional<double> labelPointSize; // set: a labelled style
    double sidebarWidth = 0;

    // Compares member by member, so a new field takes part without further code, provided its type
    // can be compared.
    bool operator==(const EdgeToolbarStyle&) const = default;

    static const EdgeToolbarStyle& standard();
    // The style of each presentation, built once.
    static const EdgeToolbarStyle& forPresentation(EdgeToolbarPresentation presentation);
};

} // namespace quorvel

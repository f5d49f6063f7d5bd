/*
 * Derives the two presentation styles from the standard one. Both share the tile corners, the dark
 * selection, the hover highlight and the missing divider; the split island differs in spacing,
 * padding and handle. Each style is a function-local static, built on first use, so the returned
 * references stay valid while the program runs.
 */
#include "toolbar/EdgeToolbarStyle.h"

#include "toolbar/DynamicIslandGeometry.h"

namespace quorvel {

const EdgeToolbarStyle& EdgeToolbarStyle::standard()
{
    static const EdgeToolbarStyle style;
    return style;
}

namespace {

EdgeToolbarStyle presentationStyle(EdgeToolbarPresentation presentation)
{
    const EdgeToolbarStyle& base = EdgeToolbarStyle::standard();
    EdgeToolbarStyle style = base;
    const bool split = presentation == EdgeToolbarPresentation::splitIsland;
    style.tileCornerRadius = 16;
    style.spacing = split ? 4 : base.spacing;
    style.verticalPadding = split ? 12 : 10;
    style.showsHandle = split ? false : base.showsHandle;
    style.showsDivider = false;
    style.selection = EdgeToolbarStyle::OnDark{};
    style.hoverHighlight = true;
    // The base sets no label size, so the width stays at its default of 0.
    style.sidebarWidth = base.labelPointSize ? sidebarWidth(base.tileWidth, *base.labelPointSize) : base.sidebarWidth;
    return style;
}

} // namespace

const EdgeToolbarStyle& EdgeToolbarStyle::forPresentation(EdgeToolbarPresentation presentation)
{
    static const EdgeToolbarStyle dynamicIsland = presentationStyle(EdgeToolbarPresentation::dynamicIsland);
    static const EdgeToolbarStyle splitIsland = presentationStyle(EdgeToolbarPresentation::splitIsland);
    return presentation == EdgeToolbarPresentation::dynamicIsland ? dynamicIsland : splitIsland;
}

} // namespace quorvel

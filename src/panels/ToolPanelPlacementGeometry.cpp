#include "ToolPanelPlacementGeometry.h"

#include "attachment/ScreenArea.h"
#include "panels/EdgePanelPositioner.h"
#include "ui-kit/Theme.h"

#include <algorithm>
#include <cmath>

namespace quorvel::ToolPanelPlacementGeometry {

namespace {

// A panel that the screen's edge would push back over the toolbar takes the roomier side of the
// toolbar instead, narrower than its minimum: the inner side (over the window) starting at
// `innerX`, or the outer side starting at `outerX`. It then scrolls what does not fit.
void besideTheToolbar(double& x, double& w, double innerRoom, double outerRoom, double innerX, double outerX)
{
    if (w <= innerRoom || std::max(innerRoom, outerRoom) <= 0)
        return;
    if (outerRoom > innerRoom) {
        x = outerX;
        w = outerRoom;
    } else {
        x = innerX;
        w = innerRoom;
    }
}

} // namespace

AttachedLayout attachedLayout(double width, EdgeToolbarPlacement toolbarPlacement, const Rect& target,
                              const Rect& anchor, const Rect& visibleFrame, bool keepsWidth)
{
    const Rect& A = anchor;
    const Rect& T = target;
    const Rect& V = visibleFrame;
    double w = width;
    const double h = std::min(V.height(), A.height());
    const double y = std::min(V.maxY() - h, std::max(A.maxY() - h, V.minY()));
    // How narrow the panel may be made beside the toolbar or the window.
    const double m = keepsWidth ? w : std::min(w, minimumWidth);

    double x = 0;
    OutwardFit fit = OutwardFit::outward;
    if (toolbarPlacement == EdgeToolbarPlacement::right) {
        const double edge = std::max(A.maxX(), T.maxX());
        if (edge + gap + w <= V.maxX()) {
            x = edge + gap;
        } else if (edge + w <= V.maxX()) {
            fit = OutwardFit::reducedGap;
            x = V.maxX() - w;
        } else if (V.maxX() - edge >= m) {
            fit = OutwardFit::constrainedWidth;
            x = edge;
            w = V.maxX() - edge;
        } else if (const double far = std::min(A.minX(), T.minX()) - gap - w; far >= V.minX()) {
            fit = OutwardFit::farSide;
            x = far;
        } else if (const double room = std::min(A.minX(), T.minX()) - V.minX(); room >= m) {
            // Narrower on the far side rather than mostly off the screen on this one.
            fit = OutwardFit::farSide;
            x = V.minX();
            w = room;
        } else if (const double outer = V.maxX() - edge;
                   keepsWidth && outer > A.minX() - gap - V.minX() && outer >= minimumWidth) {
            fit = OutwardFit::constrainedWidth;
            x = edge;
            w = outer;
        } else {
            // Over the window, beside the toolbar on its inner side: inside the visible frame and
            // clear of the toolbar, rather than past the screen's edge.
            fit = OutwardFit::insufficientSpace;
            w = keepsWidth ? std::clamp(A.minX() - gap - V.minX(), std::min(w, minimumWidth), w) : m;
            x = std::clamp(A.minX() - gap - w, V.minX(), std::max(V.minX(), V.maxX() - w));
            besideTheToolbar(x, w, A.minX() - gap - V.minX(), V.maxX() - A.maxX() - gap, V.minX(), A.maxX() + gap);
        }
    } else {
        const double edge = std::min(A.minX(), T.minX());
        if (edge - gap - w >= V.minX()) {
            x = edge - gap - w;
        } else if (edge - w >= V.minX()) {
            fit = OutwardFit::reducedGap;
            x = V.minX();
        } else if (edge - V.minX() >= m) {
            fit = OutwardFit::constrainedWidth;
            x = V.minX();
            w = edge - V.minX();
        } else if (const double far = std::max(A.maxX(), T.maxX()) + gap; far + w <= V.maxX()) {
            fit = OutwardFit::farSide;
            x = far;
        } else if (const double room = V.maxX() - std::max(A.maxX(), T.maxX()); room >= m) {
            fit = OutwardFit::farSide;
            x = V.maxX() - room;
            w = room;
        } else if (const double outer = edge - V.minX();
                   keepsWidth && outer > V.maxX() - A.maxX() - gap && outer >= minimumWidth) {
            fit = OutwardFit::constrainedWidth;
            x = V.minX();
            w = outer;
        } else {
            fit = OutwardFit::insufficientSpace;
            w = keepsWidth ? std::clamp(V.maxX() - A.maxX() - gap, std::min(w, minimumWidth), w) : m;
            x = std::clamp(A.maxX() + gap, V.minX(), std::max(V.minX(), V.maxX() - w));
            besideTheToolbar(x, w, V.maxX() - A.maxX() - gap, A.minX() - gap - V.minX(), A.maxX() + gap, V.minX());
        }
    }
    return {roundedFrame(Rect(x, y, w, h)), fit};
}

Rect detachedFrame(Point topLeft, double height, double width, const std::vector<Rect>& visibleFrames,
                   std::optional<Rect> toolbar)
{
    const Rect wanted(topLeft.x, topLeft.y - height, width, height);
    const auto index = ScreenArea::bestMatch(wanted, visibleFrames);
    if (!index)
        return roundedFrame(wanted);
    const Rect& V = visibleFrames[*index];
    const double h = std::min(height, V.height());
    double w = std::min(width, V.width());
    double x = std::min(std::max(wanted.minX(), V.minX()), V.maxX() - w);
    const double y = std::min(std::max(wanted.minY(), V.minY()), V.maxY() - h);
    if (toolbar && Rect(x, y, w, h).intersects(*toolbar)) {
        const double left = toolbar->minX() - gap - V.minX();
        const double right = V.maxX() - toolbar->maxX() - gap;
        const double leftX = toolbar->minX() - gap - w;
        const double rightX = toolbar->maxX() + gap;
        const bool leftHolds = left >= w;
        const bool rightHolds = right >= w;
        if (leftHolds && (!rightHolds || std::abs(leftX - x) <= std::abs(rightX - x))) {
            x = leftX;
        } else if (rightHolds) {
            x = rightX;
        } else if (std::max(left, right) > 0) {
            // Narrower than its minimum where it must: never over the toolbar.
            w = std::max(left, right);
            x = left >= right ? V.minX() : rightX;
        }
    }
    return roundedFrame(Rect(x, y, w, h));
}

double preferredWidth(EdgeTool tool, const QList<EdgeTool>& dashboardTools)
{
    const double width = tool == EdgeTool::workspaces ? dashboardPanelWidth(dashboardTools) : panelWidth(tool);
    // A larger application font makes every text wider: the panel grows with it, whole points. A
    // smaller one keeps the width the tool was laid out for.
    return std::round(width * std::max(1.0, double(Theme::textScale())));
}

double dashboardPanelWidth(const QList<EdgeTool>& tools)
{
    if (tools.isEmpty())
        return 380;
    if (tools.size() == 1)
        return panelWidth(tools.front());
    double widest = 0;
    for (EdgeTool tool : tools)
        widest = std::max(widest, panelWidth(tool));
    return widest <= 280 ? 584 : 2 * std::min(widest, 420.0) + 24;
}

} // namespace quorvel::ToolPanelPlacementGeometry

#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolbarPlacement.h"

#include <functional>

class QWidget;

namespace quorvel {

class QuickActionPanelTransition;
class ToolbarEnvironment;
struct EdgeToolbarStyle;

// The toolbar's views that the panels host. Each maker returns a new widget without a parent; the
// panel that takes it owns it. Tests put plain widgets of known sizes in their place.
struct EdgePanelViews {
    // The tool column alone, labels hidden, for measuring.
    std::function<QWidget*(const EdgeToolbarStyle& style, HorizontalEdge hubEdge)> makeToolbarColumn;
    // Everything the toolbar panel shows, in both presentations.
    std::function<QWidget*()> makeToolbarView;
    // The tool panel's header and the tool's view.
    std::function<QWidget*(EdgeTool tool)> makeToolPanelContent;
    // The Quick Actions morph drawn over a window of the given frame (Mac space).
    std::function<QWidget*(QuickActionPanelTransition& transition, const Rect& windowFrame)> makeTransitionShell;

    // The toolbar's own views on the environment.
    static EdgePanelViews standard(ToolbarEnvironment& environment);
};

} // namespace quorvel

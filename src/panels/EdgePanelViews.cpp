/*
 * Binds one environment into factories, so panels can create the toolbar's widgets without knowing
 * their concrete classes.
 */
#include "EdgePanelViews.h"

#include "toolbar/EdgePanelView.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/QuickActionTransitionShellView.h"
#include "toolbar/ToolPanelContentView.h"
#include "toolbar/ToolbarEnvironment.h"

namespace quorvel {

EdgePanelViews EdgePanelViews::standard(ToolbarEnvironment& environment)
{
    EdgePanelViews views;
    // The makers copy this pointer, not the environment, which must therefore outlive them and
    // every copy of the returned struct.
    ToolbarEnvironment* env = &environment;
    // Labels hidden, no names toggle and no drag-out: the column only has to be measured.
    views.makeToolbarColumn = [env](const EdgeToolbarStyle& style, HorizontalEdge hubEdge) -> QWidget* {
        return new EdgeToolbarColumn(*env, style, false, hubEdge);
    };
    views.makeToolbarView = [env]() -> QWidget* {
        return new EdgePanelView(*env);
    };
    views.makeToolPanelContent = [env](EdgeTool tool) -> QWidget* {
        return new ToolPanelContentView(tool, *env);
    };
    views.makeTransitionShell = [env](QuickActionPanelTransition& transition, const Rect& windowFrame) -> QWidget* {
        // The shell's callback holds this address and asks reduceMotion() at each call, so a later
        // change counts; the state must outlive the callback.
        EdgeToolbarState* state = &env->toolbarState();
        return new QuickActionTransitionShellView(transition, windowFrame, [state] { return state->reduceMotion(); });
    };
    return views;
}

} // namespace quorvel

#pragma once

#include "toolbar/EdgeTool.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// The open workspace's dashboard: which workspace and which of its tools it shows.
struct WorkspaceDashboardPresentation {
    QUuid workspaceID;
    QString workspaceName;
    QList<EdgeTool> tools;
    bool operator==(const WorkspaceDashboardPresentation&) const = default;
};

// A tool is presented when its panel is open, or when the Workspaces panel is open with a
// dashboard that lists it.
inline bool isToolPresented(EdgeTool tool, std::optional<EdgeTool> expandedTool,
                            const std::optional<WorkspaceDashboardPresentation>& dashboard)
{
    if (expandedTool == tool)
        return true;
    return expandedTool == EdgeTool::workspaces && dashboard && dashboard->tools.contains(tool);
}

} // namespace quorvel

#pragma once

#include "toolbar/EdgeTool.h"

#include <QList>
#include <QString>

namespace quorvel {

class UserDefaults;

// The pinned Quick Actions, stored as a property-list array of tool ids under
// "Quorvel.Toolbar.quickActions", in the user's order, no id twice, at most six.
inline const QString quickActionToolsKey = QStringLiteral("Quorvel.Toolbar.quickActions");
// The one limit of pinned Quick Actions, wherever it is counted, drawn or stored.
inline constexpr int quickActionToolsLimit = 6;

// Reads and cleans the stored list, writing the clean form back when it differs.
QList<EdgeTool> loadQuickActionTools(UserDefaults& defaults);
// First occurrences only, cut to the first six.
QList<EdgeTool> sanitizedQuickActionTools(const QList<EdgeTool>& tools);
// Stores the sanitized list; an empty list is stored as an empty array.
void saveQuickActionTools(const QList<EdgeTool>& tools, UserDefaults& defaults);

} // namespace quorvel

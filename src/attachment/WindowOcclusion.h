#pragma once

#include "attachment/CGWindowSnapshotProvider.h"

#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// The area of the target that none of the covering rectangles covers, exactly (by coordinate
// compression), so overlapping covers count once.
double uncoveredArea(const Rect& target, const std::vector<Rect>& covering);

// The visible share (0 to 1) of a window of the stacked list, counting as covers the layer-0
// windows in front of it that are opaque enough and not owned by an ignored process; nothing when
// the window is not in the list.
std::optional<double> visibleFraction(std::uint32_t windowID, const std::vector<StackedWindow>& stacked,
                                      const QSet<std::int32_t>& ignoredOwners);

using VisibilityTest = std::function<bool(const ClassifiedWindow&)>;

// The visibility test of one refresh: the stacked list is read on the first call only, and a window
// counts as visible when at least a tenth of it shows past windows of other applications than ours
// and its own. When the list cannot be read every window counts as visible.
VisibilityTest makeMeaningfulVisibilityTest(std::function<std::optional<std::vector<StackedWindow>>()> stackedWindows,
                                            std::int32_t ownPID);

} // namespace quorvel

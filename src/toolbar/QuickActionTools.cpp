/*
 * Loads and saves the ordered list of quick action tools, passing both ways through one sanitizer.
 * Loading also repairs the store: when the cleaned list differs from the stored ids, it is written
 * back.
 */
#include "toolbar/QuickActionTools.h"

#include "platform/UserDefaults.h"
#include "toolbar/ToolbarLayoutStore.h"

namespace quorvel {

QList<EdgeTool> sanitizedQuickActionTools(const QList<EdgeTool>& tools)
{
    QList<EdgeTool> result;
    for (EdgeTool tool : tools) {
        if (!result.contains(tool))
            result << tool;
    }
    // Duplicates are gone before the cut, so they use up no places; the first occurrence keeps its
    // position, and A, B, A becomes A, B.
    if (result.size() > quickActionToolsLimit)
        result.resize(quickActionToolsLimit);
    return result;
}

QList<EdgeTool> loadQuickActionTools(UserDefaults& defaults)
{
    // A missing key writes nothing, whereas a mismatched value is replaced by an empty list.
    if (!defaults.contains(quickActionToolsKey))
        return {};
    // A value that is not an array of strings reads as a mismatch: no stored ids.
    const auto stored = defaults.stringArray(quickActionToolsKey);
    const bool hadIds = stored.has_value() && stored->has_value();

    QList<EdgeTool> tools;
    if (hadIds) {
        for (const QString& id : **stored) {
            if (auto tool = edgeToolFromRawValue(id))
                tools << *tool;
        }
    }
    tools = sanitizedQuickActionTools(tools);
    if (!hadIds || rawValues(tools) != **stored)
        saveQuickActionTools(tools, defaults);
    return tools;
}

void saveQuickActionTools(const QList<EdgeTool>& tools, UserDefaults& defaults)
{
    (void)defaults.setStringArray(quickActionToolsKey, rawValues(sanitizedQuickActionTools(tools)));
}

} // namespace quorvel

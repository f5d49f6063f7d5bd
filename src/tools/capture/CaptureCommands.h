#pragma once

#include "tools/CommandEntry.h"

#include <QList>

namespace quorvel {

class ScreenRecordingViewModel;
class ScreenshotStudioViewModel;
class ToolRegistry;

// The palette's "Take Screenshot", and "Start Screen Recording" or, while one runs,
// "Stop Screen Recording".
namespace CaptureCommands {

QList<CommandEntry> screenshotEntries(const SharedCommandContext& context,
                                      ToolModelGetter<ScreenshotStudioViewModel> model);
QList<CommandEntry> recordingEntries(const SharedCommandContext& context,
                                     ToolModelGetter<ScreenRecordingViewModel> model);
// Each tool's commands are listed only while its model is there.
void add(ToolRegistry& registry, ToolModelGetter<ScreenshotStudioViewModel> screenshot,
         ToolModelGetter<ScreenRecordingViewModel> recording);

} // namespace CaptureCommands
} // namespace quorvel

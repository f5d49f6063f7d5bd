#pragma once

#include "panels/ToolRegistry.h"
#include "tools/CaptureModelLinks.h"
#include "tools/capture/SimulatorRecordingService.h"

#include <optional>

namespace quorvel {

class ToolRegistry;
struct ToolServices;
class ScreenshotSessionMode;

// The Screen Recording and Screenshot tools, built at launch. recordingService: used unchanged when
// given. sessionMode: the Screenshot panel's Session mode; without it the panel has Single mode only.
void registerCaptureTools(ToolRegistry& registry, const ToolServices& services,
                          std::optional<SimulatorRecordingService> recordingService,
                          ScreenshotSessionMode* sessionMode);
// Their steps, on what the environment calls of their models.
ToolRegistry::Steps<ScreenRecordingLink> screenRecordingSteps();
ToolRegistry::Steps<ScreenshotStudioLink> screenshotStudioSteps();

} // namespace quorvel

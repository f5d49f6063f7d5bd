#pragma once

#include "panels/ToolRegistry.h"
#include "tools/CaptureModelLinks.h"

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Screen Recording and Screenshot tools, built at launch. From the services' extras: a
// SimulatorRecordingService, used unchanged when given; the ScreenshotSessionMode of the Screenshot
// panel, without which the panel has Single mode only.
void registerCaptureTools(ToolRegistry& registry, const ToolServices& services);
// Their steps, on what the environment calls of their models.
ToolRegistry::Steps<ScreenRecordingLink> screenRecordingSteps();
ToolRegistry::Steps<ScreenshotStudioLink> screenshotStudioSteps();

} // namespace quorvel

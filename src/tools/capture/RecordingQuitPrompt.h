#pragma once

#include "panels/ToolRegistry.h"

#include <QCoroTask>

namespace quorvel {

class ScreenRecordingViewModel;

// Before a person quits: a screen recording under way, or a finished one never saved, is not
// dropped unasked. "Stop and Save…" ("Save…" for a finished one) saves the movie into the save
// folder and lets quitting go on; "Discard" lets it go on; "Cancel", the default for Escape, keeps
// the program running and the recording as it is. A save that fails is told, and the program keeps
// running. Whether quitting may go on; nothing is asked when nothing would be lost.
QCoro::Task<bool> askBeforeQuitting(ScreenRecordingViewModel& model, ToolRegistry::OpenedWindow opened);

} // namespace quorvel

#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

#include <expected>

namespace quorvel::standin {

// What draws the device's screen, encodes movies or reads the X clipboard: a module beside the
// executable (media/), loaded only by the verbs that need it. Every other verb starts without Qt,
// drawing, the X libraries or the codecs, which take far longer to load than the verb takes to run.
struct MediaCommands {
    // io <device> screenshot | recordVideo …
    CommandResult (*io)(const StandinState& state, const Strings& arguments);
    // The X server's CLIPBOARD text, or why there is none.
    std::expected<std::string, SimctlFailure> (*hostClipboardText)();
};

namespace MediaModule {

// The entry point `entry` of the module `fileName` beside the executable (loaded at the first call),
// or why there is none.
std::expected<void*, SimctlFailure> entryPoint(const std::string& fileName, const char* entry);

// The module's commands; a failure when it cannot be loaded.
std::expected<const MediaCommands*, SimctlFailure> commands();

CommandResult io(const StandinState& state, const Strings& arguments);

} // namespace MediaModule
} // namespace quorvel::standin

// The module's one entry point.
extern "C" const quorvel::standin::MediaCommands* quorvelStandinMediaCommands();

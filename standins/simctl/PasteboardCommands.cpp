/*
 * Keeps a device's pasteboard as raw bytes in one file in its services folder. copy fills it from
 * standard input and sync from the host's clipboard, both through store, and paste returns what
 * the file holds.
 */
#include "PasteboardCommands.h"

#include "AppInstaller.h"
#include "FaultInjection.h"
#include "FileSystem.h"
#include "MediaModule.h"

#include <cerrno>
#include <unistd.h>

namespace quorvel::standin::PasteboardCommands {

namespace {

// Read and write for the owner alone, as copied text may be private.
constexpr mode_t kPrivate = 0600;

std::optional<std::string> readStandardInput()
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Appending by length keeps zero bytes. After a read error the bytes gathered so far are
        // dropped, so copy stores nothing.
        if (n > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            return bytes;
        else if (errno != EINTR)
            return std::nullopt;
    }
}

CommandResult store(const StandinState& state, const DeviceRecord& device, const std::string& bytes)
{
    if (!FileSystem::writeAtomically(pasteboardPath(state, device), bytes, kPrivate))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

} // namespace

std::string pasteboardPath(const StandinState& state, const DeviceRecord& device)
{
    return state.servicesFolder(device) + "/pasteboard";
}

CommandResult copy(const StandinState& state, const Strings& arguments)
{
    // Input is read to its end before the lock is taken, so a slow writer on the pipe does not
    // keep other commands waiting for the state.
    const auto bytes = readStandardInput();
    if (!bytes)
        return std::unexpected(Diagnostics::plain(1, {"Unable to read standard input."}));
    const StateLock lock = state.lock(LockMode::exclusive);
    if (!lock.isHeld())
        return std::unexpected(state.lockFailure());
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    return store(state, *device, *bytes);
}

CommandResult paste(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // A pasteboard file that cannot be read, such as one never written, pastes as empty text
    // rather than failing.
    std::string bytes = FileSystem::read(pasteboardPath(state, *device)).value_or(std::string());
    if (FaultInjection::carriedFault("pbpaste"))
        bytes += '\n'; // a line end the copied text did not have
    return bytes;
}

CommandResult sync(const StandinState& state, const Strings& arguments)
{
    if (arguments[0] != "host") {
        return std::unexpected(Diagnostics::usage("The stand-in copies only from the host: pbsync host <device>",
                                                  "Usage: simctl pbsync host <device>"));
    }
    // The device is resolved before the module is loaded, so a wrong device is reported without
    // that cost.
    const auto device = state.resolveBootedDevice(arguments[1]);
    if (!device)
        return std::unexpected(device.error());
    const auto media = MediaModule::commands();
    if (!media)
        return std::unexpected(media.error());
    // When the clipboard gives no text, the function returns here and the device keeps its earlier
    // contents.
    const auto text = (*media)->hostClipboardText();
    if (!text)
        return std::unexpected(text.error());
    return store(state, *device, *text);
}

} // namespace quorvel::standin::PasteboardCommands

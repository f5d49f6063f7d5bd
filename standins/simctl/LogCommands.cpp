/*
 * Adds lines to a device's log file and streams them back out. append turns command-line words
 * into one LogEvent and writes it as a line to the file named by logPath; stream has a LogStream
 * poll that same file until SIGINT or a fault switch ends it. Both need a booted device. When no
 * running app supplies a process id, one is derived from a hash of the device's UDID or the app's
 * id, so it stays the same from line to line.
 */
#include "LogCommands.h"

#include "AppCommands.h"
#include "AppInstaller.h"
#include "BundleInfo.h"
#include "CommandTable.h"
#include "FileSystem.h"
#include "LogEvent.h"
#include "LogStream.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace quorvel::standin::LogCommands {

namespace {

SimctlFailure usage(const std::string& message)
{
    return Diagnostics::usage(message, CommandTable::usageOf(*CommandTable::find("standin-log")));
}

// One write(2) on an O_APPEND descriptor, so that a follower never sees half a line.
bool appendLine(const std::string& path, const std::string& line)
{
    const std::string bytes = line + '\n';
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The mode
    // matters only when this call creates the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure too, since the line would lack its end.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return written;
}

// bits must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined for a
// 64-bit value.
std::uint64_t rotated(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// The same number for the same text in every run and release: the hash the stand-in has always
// made its made-up process ids with (MurmurHash64A up to 8 bytes, else SipHash-1-2, both keyed
// with 0, of the text's UTF-16 units).
std::uint64_t stableHash(const std::string& text)
{
    const std::u16string units = Text::utf16(text);
    std::vector<unsigned char> bytes;
    // Splitting by value, low byte first, gives the same bytes on a host of either byte order: "a"
    // becomes 61 00.
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    // Assembles eight bytes with the first as the lowest; at + 7 must still be inside bytes.
    const auto word = [&](size_t at) {
        std::uint64_t value = 0;
        for (size_t i = 0; i < 8; ++i)
            value |= std::uint64_t(bytes[at + i]) << (8 * i);
        return value;
    };
    const size_t length = bytes.size();
    const size_t whole = length - length % 8;
    if (length <= 8) {
        constexpr std::uint64_t m = 0xc6a4a7935bd1e995ull;
        std::uint64_t h = length * m;
        if (length == 8) {
            std::uint64_t k = word(0) * m;
            k ^= k >> 47;
            h = (h ^ (k * m)) * m;
        } else if (length > 0) {
            // Here the first byte ends up highest, unlike in word(): "a" is 61 00, so k becomes
            // 0x6100.
            std::uint64_t k = 0;
            for (size_t i = 0; i < length; ++i)
                k = (k << 8) | bytes[i];
            h = (h ^ k) * m;
        }
        h ^= h >> 47;
        h *= m;
        return h ^ (h >> 47);
    }
    std::uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull ^ length;
    std::uint64_t v2 = 0x6c7967656e657261ull, v3 = 0x7465646279746573ull ^ length;
    const auto round = [&] {
        v0 += v1, v1 = rotated(v1, 13) ^ v0, v0 = rotated(v0, 32);
        v2 += v3, v3 = rotated(v3, 16) ^ v2;
        v0 += v3, v3 = rotated(v3, 21) ^ v0;
        v2 += v1, v1 = rotated(v1, 17) ^ v2, v2 = rotated(v2, 32);
    };
    // One round for each full word. A 36-character UDID is 72 bytes, so it takes nine passes and
    // leaves no tail.
    for (size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = word(at);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // This block is mixed in even when no bytes are left over. Its top byte holds the length
    // modulo 256 (72 gives 0x48) and the leftover bytes fill it from the bottom.
    std::uint64_t last = std::uint64_t(length & 0xFF) << 56;
    for (size_t i = whole; i < length; ++i)
        last |= std::uint64_t(bytes[i]) << (8 * (i - whole));
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xFF;
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace

std::string logPath(const StandinState& state, const DeviceRecord& device)
{
    return state.servicesFolder(device) + "/log.ndjson";
}

CommandResult stream(const StandinState& state, const std::string& deviceArgument)
{
    // The faults come first because they decide whether SIGINT is caught or ignored.
    const auto faults = LogStreamFaults::fromEnvironment();
    if (!faults)
        return std::unexpected(Diagnostics::plain(kUsageExitStatus, {faults.error()}));
    // From here on SIGINT ends the stream with status 0, even before it follows the file.
    LogStream::catchInterrupts(faults->ignoreInterrupt);

    // Declared outside the locked block so that the follower outlives the lock, yet is built while
    // the lock is held: its end-of-file position is taken under the same lock as the device
    // lookup.
    std::optional<LogStream> follower;
    DeviceRecord device;
    {
        const StateLock lock = state.lock(LockMode::shared);
        if (!lock.isHeld())
            return std::unexpected(Diagnostics::lockFailure(state.home()));
        const auto resolved = state.resolveBootedDevice(deviceArgument);
        if (!resolved)
            return std::unexpected(resolved.error());
        device = *resolved;
        follower.emplace(logPath(state, device), *faults);
    }
    // Tells a test that lines appended from now on will be streamed.
    std::fprintf(stderr, "Streaming the log of %s (%s).\n", device.name.c_str(),
                 device.udid.c_str());
    std::fflush(stderr);
    // The lines went straight to standard output, so success returns an empty text and a failure
    // carries just the status.
    if (const int status = follower->follow(); status != 0)
        return std::unexpected(Diagnostics::plain(status, {}));
    return std::string();
}

CommandResult append(const StandinState& state, const Strings& arguments)
{
    LogEvent event;
    std::string app;
    Strings words;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The first word that does not start with "--" ends the options. In "hello --type Error"
        // all three words belong to the message.
        if (!words.empty() || !argument.starts_with("--")) {
            words.push_back(argument);
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::unexpected(usage("Missing value for " + argument));
        // The next argument is taken as the value whatever it looks like: after "--app --type" the
        // app is "--type".
        const std::string value = arguments[++i];
        if (argument == "--type" && !LogEvent::isMessageType(value))
            return std::unexpected(usage("Unknown message type: " + value));
        if (argument == "--type")
            event.messageType = value;
        else if (argument == "--app")
            app = value;
        else if (argument == "--subsystem")
            event.subsystem = value;
        else if (argument == "--category")
            event.category = value;
        else
            return std::unexpected(usage("Unrecognized option: " + argument + " " + value));
    }
    if (words.empty())
        return std::unexpected(usage("No message was given."));
    event.message = Text::join(words, " ");

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (app.empty()) {
        event.processImagePath = "/System/Library/CoreServices/SpringBoard.app/SpringBoard";
        // The remainder is 0 to 89999, so a made-up id always has five digits, 10000 to 99999.
        event.processID = static_cast<std::int64_t>(10000 + stableHash(device->udid) % 90000);
    } else {
        const AppRegistry registry = state.registry(*device);
        const auto installed = registry.apps.find(app);
        if (installed == registry.apps.end())
            return std::unexpected(AppCommands::notInstalled(app));
        const auto info = BundleInfo::read(installed->second.bundlePath);
        // Without an executable name in the bundle's information, the last part of the id serves:
        // "com.example.notes" gives "notes". An id without a dot is used whole, because npos + 1
        // wraps to 0.
        const std::string executable = info && info->executable ? *info->executable : app.substr(app.rfind('.') + 1);
        event.processImagePath = installed->second.bundlePath + "/" + executable;
        const auto running = registry.running.find(app);
        event.processID = running != registry.running.end() ? running->second : static_cast<std::int64_t>(10000 + stableHash(app) % 90000);
    }
    // The folder has to come first, since O_CREAT in appendLine makes the file but not its parent
    // folder.
    if (!FileSystem::makeFolder(state.servicesFolder(*device))
        || !appendLine(logPath(state, *device), event.ndjsonLine()))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

} // namespace quorvel::standin::LogCommands

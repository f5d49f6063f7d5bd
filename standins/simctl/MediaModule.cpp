/*
 * Loads a shared library from the executable's own folder on demand and calls through the table of
 * functions it returns. io and the pasteboard's sync both go through commands, which gets its
 * entry point from entryPoint; a failure at any step is handed back to the caller.
 */
#include "MediaModule.h"

#include "FileSystem.h"

#include <array>
#include <dlfcn.h>
#include <unistd.h>

namespace quorvel::standin::MediaModule {

std::expected<void*, SimctlFailure> entryPoint(const std::string& fileName, const char* entry)
{
    std::array<char, 4096> executable {};
    const ssize_t length = ::readlink("/proc/self/exe", executable.data(), executable.size() - 1);
    const std::string path =
        FileSystem::folderOf(std::string(executable.data(), length > 0 ? size_t(length) : 0)) + '/' + fileName;
    // Its functions use the executable's own (state, files, faults), which the executable exports.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* reason = ::dlerror();
        return std::unexpected(Diagnostics::plain(
            1, {"The simulator stand-in cannot load " + path + ": " + Text::validUtf8(reason ? reason : "")}));
    }
    void* function = ::dlsym(module, entry);
    if (!function)
        return std::unexpected(Diagnostics::plain(
            1, {"The simulator stand-in's module " + path + " has no " + entry + "."}));
    // The module is not closed, so the returned address remains valid.
    return function;
}

std::expected<const MediaCommands*, SimctlFailure> commands()
{
    const auto entry = entryPoint("xcrun-media.so", "quorvelStandinMediaCommands");
    if (!entry)
        return std::unexpected(entry.error());
    // The compiler cannot check this cast: the type must match the extern "C" declaration in the
    // header.
    return reinterpret_cast<const MediaCommands* (*)()>(*entry)();
}

CommandResult io(const StandinState& state, const Strings& arguments)
{
    const auto media = commands();
    if (!media)
        return std::unexpected(media.error());
    return (*media)->io(state, arguments);
}

} // namespace quorvel::standin::MediaModule

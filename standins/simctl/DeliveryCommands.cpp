/*
 * Hands URLs, files, photos and videos to a simulated device by changing its folders and saved
 * state. For a URL, openUrl takes the scheme, looks through the installed apps for one whose
 * Info.plist claims the scheme or file extension, copies a file into that app's inbox, marks the
 * app as running and finally logs the URL. For media, addMedia checks all paths first and then
 * copies them into the media folder under running numbers. Both choose free names by looking at
 * what is on disk, so they depend on the exclusive lock that the command table takes for them.
 */
#include "DeliveryCommands.h"

#include "AppCommands.h"
#include "AppInstaller.h"
#include "BundleInfo.h"
#include "FileSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>

namespace quorvel::standin::DeliveryCommands {

namespace {

// Covers three cases with one message: text that has no scheme, a scheme that no app claims, and a
// file whose extension no app claims.
SimctlFailure noHandler(const std::string& url)
{
    return Diagnostics::error("LSApplicationWorkspaceErrorDomain", 115,
                              {"The request to open \"" + url + "\" failed."},
                              "NSOSStatusErrorDomain", -10814,
                              {"The operation couldn’t be completed. (OSStatus error -10814.)"});
}

SimctlFailure noSuchFile(const std::string& path)
{
    return Diagnostics::posix(2, {"The file “" + FileSystem::fileName(path) + "” couldn’t be opened because there is no such file."});
}

// The scheme of a URL ("^[A-Za-z][A-Za-z0-9+.-]*:"), without its colon.
std::optional<std::string> schemeOf(const std::string& url)
{
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (url.empty() || !isLetter(url[0]))
        return std::nullopt;
    for (size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return url.substr(0, i);
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '.' && c != '-')
            return std::nullopt;
    }
    return std::nullopt;
}

int hexValue(char c)
{
    // The -1 for a character that is no hex digit is what localFileOf tests for; otherwise "7"
    // gives 7 and "f" or "F" gives 15.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The local path of a file URL (what follows "file:"), decoded; nothing when the URL is not
// well-formed: a "%" without two hex digits, a blank, a control character or one that must be encoded.
std::optional<std::string> localFileOf(std::string_view rest)
{
    // The whole text is checked before any of it is used, query and fragment included. The
    // decoding loop below relies on this and reads two digits after a percent sign without testing
    // again. In "%4" the index i + 2 equals the size, so it is refused.
    for (size_t i = 0; i < rest.size(); ++i) {
        const auto c = static_cast<unsigned char>(rest[i]);
        if (c <= 0x20 || c == 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr)
            return std::nullopt;
        if (c == '%' && (i + 2 >= rest.size() || hexValue(rest[i + 1]) < 0 || hexValue(rest[i + 2]) < 0))
            return std::nullopt;
    }
    // Cuts at whichever of the two comes first; if neither occurs, both searches give npos and all
    // is kept. This comes before decoding, so "%3F" can still stand for a question mark in a file
    // name.
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    std::string host;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // In "///tmp/a" the slash is found at 0, so the host is empty and the path is "/tmp/a". In
        // "//Server/a" the host becomes "server" and the function returns "//server/a".
        const size_t slash = rest.find('/');
        host = Text::lower(std::string(rest.substr(0, slash)));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // For "%20" this is 2 * 16 + 0 = 32, a space. The index then skips the two digits.
            path += char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    path = Text::validUtf8(path);
    if (host.empty())
        return path;
    return "//" + host + (path.empty() || path.starts_with('/') ? "" : "/") + path;
}

// The number of a camera-roll name ("^IMG_(\\d{4,})\\."), 0 for any other name.
int photoNumber(const std::string& name)
{
    if (!name.starts_with("IMG_"))
        return 0;
    // For "IMG_0042.JPG" the first non-digit is at 8, which leaves four digits. "IMG_42.JPG" has
    // only two and gives 0, so it has no influence on the numbering.
    const size_t dot = name.find_first_not_of("0123456789", 4);
    if (dot == std::string::npos || name[dot] != '.' || dot - 4 < 4)
        return 0;
    const auto number = Text::toInteger(std::string_view(name).substr(4, dot - 4));
    return number && *number <= INT_MAX ? static_cast<int>(*number) : 0;
}

// User apps are asked first, then system apps, each in bundle-identifier order.
std::optional<InstalledApp> findHandler(const AppRegistry& registry, const std::function<bool(const BundleInfo&)>& handles)
{
    // Two passes over the registry, so a user app wins over a system app that claims the same
    // scheme. An app whose Info.plist cannot be read is passed over. The app is returned as a
    // copy, which does not follow later changes to the registry.
    for (const bool system : {false, true}) {
        for (const auto& [identifier, app] : registry.apps) {
            if (app.isSystem() != system)
                continue;
            const auto info = BundleInfo::read(app.bundlePath);
            if (info && handles(*info))
                return app;
        }
    }
    return std::nullopt;
}

// "name.ext", then "name-1.ext", "name-2.ext", … as the device's inbox names copies.
std::string freeName(const std::string& folder, const std::string& fileName)
{
    // Works on a folder that does not exist yet, where the name is simply free. openUrl depends on
    // that, as it asks for the name before it creates the inbox.
    if (!FileSystem::exists(folder + "/" + fileName))
        return fileName;
    const size_t dot = fileName.rfind('.');
    // A dot in first place does not start an extension: ".profile" becomes ".profile-1", while
    // "a.tar.gz" becomes "a.tar-1.gz".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    for (int n = 1;; ++n) {
        const std::string candidate = stem + "-" + std::to_string(n) + extension;
        if (!FileSystem::exists(folder + "/" + candidate))
            return candidate;
    }
}

void recordUrl(const StandinState& state, const DeviceRecord& device, const std::string& url,
               const std::string& bundleIdentifier, const std::string& deliveredPath)
{
    // Adds one JSON object as one line, with the delivered path left out for URLs that are not
    // files. openUrl calls this last, so a request that failed leaves no line.
    nlohmann::ordered_json line;
    line["time"] = FileSystem::isoNow();
    line["url"] = url;
    line["bundleIdentifier"] = bundleIdentifier;
    if (!deliveredPath.empty())
        line["deliveredPath"] = deliveredPath;
    const std::string folder = state.servicesFolder(device);
    FileSystem::makeFolder(folder);
    FileSystem::append(folder + "/urls.ndjson", line.dump() + "\n");
}

} // namespace

bool isMediaFile(const std::string& fileName)
{
    static const Strings extensions {
        "jpg", "jpeg", "png", "heic", "heif", "gif", "tif", "tiff", "bmp", "webp",   // photos
        "mov", "mp4", "m4v", "3gp", "3g2", "avi", "mpg", "mpeg",                     // videos
    };
    // Judges by the suffix alone, in either case; the content is not looked at.
    return Text::contains(extensions, Text::lower(FileSystem::suffix(fileName)));
}

CommandResult openUrl(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const std::string url = arguments[1];
    const auto scheme = schemeOf(url);
    if (!scheme)
        return std::unexpected(noHandler(url));

    AppRegistry registry = state.registry(*device);
    std::string deliveredPath;
    std::optional<InstalledApp> handler;
    if (Text::equalIgnoringCase(*scheme, "file")) {
        const std::string path = localFileOf(url.substr(scheme->size() + 1)).value_or(std::string());
        const auto file = path.empty() ? std::nullopt : FileSystem::statOf(path);
        if (!file)
            return std::unexpected(noSuchFile(path.empty() ? url : path));
        // A folder can be opened too, as some documents are folders; copying its contents needs
        // search permission besides read permission.
        if (::access(path.c_str(), R_OK) != 0 || (S_ISDIR(file->st_mode) && ::access(path.c_str(), X_OK) != 0)) {
            return std::unexpected(Diagnostics::posix(
                1, {"The file “" + FileSystem::fileName(path) + "” couldn’t be opened because you don’t have permission to view it."}));
        }
        const std::string extension = FileSystem::suffix(path);
        handler = findHandler(registry, [&](const BundleInfo& info) { return info.handlesExtension(extension); });
        if (!handler)
            return std::unexpected(noHandler(url));
        // The handling app receives its own copy in Documents/Inbox.
        const std::string inbox = handler->dataContainer + "/Documents/Inbox";
        deliveredPath = inbox + "/" + freeName(inbox, FileSystem::fileName(path));
        // The copy is made before the app is marked as running, so a failed copy leaves the saved
        // running state as it was.
        if (!FileSystem::makeFolder(inbox) || !FileSystem::copyItemAtomically(FileSystem::absolutePath(path), deliveredPath))
            return std::unexpected(AppInstaller::stateWriteFailure());
    } else {
        handler = findHandler(registry, [&](const BundleInfo& info) { return info.handlesScheme(*scheme); });
        if (!handler)
            return std::unexpected(noHandler(url));
    }

    AppCommands::startApp(registry, handler->bundleIdentifier); // opening a URL brings its app up
    if (!state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    recordUrl(state, *device, url, handler->bundleIdentifier, deliveredPath);
    return std::string();
}

CommandResult addMedia(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const Strings paths = Text::from(arguments, 1);
    // Every file is checked before any is imported, so a bad one imports nothing.
    for (const std::string& path : paths) {
        const auto file = FileSystem::statOf(path);
        if (!file)
            return std::unexpected(noSuchFile(path));
        if (!S_ISREG(file->st_mode) || !isMediaFile(path)) {
            return std::unexpected(Diagnostics::posix(
                22, {"Failed to add media: “" + FileSystem::fileName(path) + "” is not a photo or a video."}));
        }
    }
    const std::string folder = state.mediaFolder(*device);
    if (!FileSystem::makeFolder(folder))
        return std::unexpected(AppInstaller::stateWriteFailure());
    // Photos are numbered on from the highest number in the folder, as the camera roll does.
    int number = 0;
    for (const std::string& name : FileSystem::entries(folder, false)) {
        // Only regular files count towards the highest number; a folder named like a photo is
        // ignored.
        const auto file = FileSystem::statOf(folder + "/" + name);
        if (file && S_ISREG(file->st_mode))
            number = std::max(number, photoNumber(name));
    }
    for (const std::string& path : paths) {
        char numbered[16];
        // Four digits are a minimum. If the highest number is 7, "beach.jpeg" becomes
        // "IMG_0008.JPEG"; after 9999 the names grow to five digits, which photoNumber also reads.
        // Gaps in the numbering are not filled, and a path given twice is imported twice.
        std::snprintf(numbered, sizeof numbered, "%04d", ++number);
        const std::string target = folder + "/IMG_" + numbered + "." + Text::upper(FileSystem::suffix(path));
        if (!FileSystem::copyItemAtomically(path, target))
            return std::unexpected(AppInstaller::stateWriteFailure());
    }
    return std::string();
}

} // namespace quorvel::standin::DeliveryCommands

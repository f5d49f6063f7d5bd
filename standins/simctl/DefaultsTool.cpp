/*
 * Exports, replaces or deletes the preferences of one app by working directly on a property list
 * file in the app's data container. The run function parses the words into a Request, reads
 * standard input if the action is import, and then takes the lock under which it looks up the
 * device and the app and loads the file. The three actions share that loading step, so a file that
 * exists but holds no dictionary stops each of them. Changes are made by writing or removing the
 * whole file.
 */
#include "DefaultsTool.h"

#include "AppInstaller.h"
#include "FileSystem.h"
#include "PropertyList.h"

#include <cerrno>
#include <unistd.h>

namespace quorvel::standin::DefaultsTool {

namespace {

const std::string kUsage = std::string(
    "Usage: simctl spawn <device> defaults -container <bundle identifier> "
    "export <domain> - | delete <domain> [<key>] | import <domain> -");

// The texts below are what readers of this tool match on: "Could not find container with
// identifier", "not found." (only for a missing domain), "Could not find key", "Could not parse",
// "was not a dictionary". No other failure may contain them.
SimctlFailure failure(Strings lines) { return Diagnostics::plain(1, std::move(lines)); }

SimctlFailure usage(const std::string& message) { return Diagnostics::usage(message, kUsage); }

std::string readStandardInput()
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // A read interrupted by a signal returns -1 with EINTR and is tried again; a return of 0
        // is the end of the input.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            return bytes;
    }
}

// Binary property lists start with this signature; run uses the test to write a file back in the
// format it had.
bool isBinary(const std::string& bytes) { return bytes.starts_with("bplist00"); }

// A domain names one file in the preferences folder, never a path.
bool isDomainName(const std::string& domain)
{
    // The name is pasted into a path, so a slash could lead out of the folder and a zero byte
    // would cut the path short in C calls. "com.example.Notes" passes, "../Notes" does not.
    return !domain.empty() && domain != "." && domain != ".."
           && domain.find('/') == std::string::npos && domain.find('\0') == std::string::npos;
}

struct Request {
    std::string container;
    std::string action;
    std::string domain;
    std::optional<std::string> key; // delete of one key
};

std::expected<Request, SimctlFailure> parse(const Strings& arguments)
{
    // Expected positions: 0 is "-container", 1 the bundle identifier, 2 the action, 3 the domain,
    // and from 4 on what the action itself takes.
    if (arguments.size() < 2 || arguments[0] != "-container")
        return std::unexpected(usage("The stand-in's defaults works on an app's container only."));
    Request request {.container = arguments[1], .action = Text::valueAt(arguments, 2), .domain = Text::valueAt(arguments, 3), .key = std::nullopt};
    const Strings rest = Text::from(arguments, 4);
    if (request.action == "export" || request.action == "import") {
        // Exactly one further word, the dash, is accepted; leaving out the domain also ends here,
        // since nothing is left for position 4.
        if (rest != Strings {"-"})
            return std::unexpected(usage((request.action + " takes a domain and \"-\".")));
    } else if (request.action == "delete") {
        if (rest.size() > 1)
            return std::unexpected(usage("delete takes a domain and at most one key."));
        if (!rest.empty())
            request.key = rest[0];
    } else {
        return std::unexpected(usage("Unsupported defaults command: " + request.action));
    }
    // Reached without a domain only by delete, whose key is optional. An empty word given as the
    // domain passes this count and is refused by isDomainName in run.
    if (arguments.size() < 4)
        return std::unexpected(usage("No domain was given."));
    return request;
}

} // namespace

CommandResult run(const StandinState& state, const std::string& deviceArgument, const Strings& arguments)
{
    const auto request = parse(arguments);
    if (!request)
        return std::unexpected(request.error());
    // Read before locking, so that a slow writer does not hold up other invocations.
    const std::string input = request->action == "import" ? readStandardInput() : std::string();

    // Export just reads, so exports can share the lock; import and delete change the file. Device
    // and registry are looked up after this point so that they match the file being worked on.
    const StateLock lock =
        state.lock(request->action == "export" ? LockMode::shared : LockMode::exclusive);
    if (!lock.isHeld())
        return std::unexpected(Diagnostics::lockFailure(state.home()));
    const auto device = state.resolveBootedDevice(deviceArgument);
    if (!device)
        return std::unexpected(device.error());
    const AppRegistry registry = state.registry(*device);
    const auto app = registry.apps.find(request->container);
    // An app without a data container counts as not found. With an empty container the path built
    // below would begin at "/Library/Preferences" of the host.
    if (app == registry.apps.end() || app->second.dataContainer.empty())
        return std::unexpected(failure({"Could not find container with identifier " + request->container}));
    if (!isDomainName(request->domain))
        return std::unexpected(failure({"Invalid domain name: " + request->domain}));

    const std::string path = app->second.dataContainer + "/Library/Preferences/" + request->domain + ".plist";
    const auto bytes = FileSystem::exists(path) ? FileSystem::read(path) : std::optional<std::string> {};
    const bool present = bytes.has_value();
    // A missing file stands for an empty dictionary, so exporting an unknown domain succeeds with
    // an empty list. The flag keeps that case apart for delete, which must report it.
    PropertyList domain = present ? PropertyList::parse(*bytes) : PropertyList::dictionary();
    if (present && !domain.isDictionary())
        return std::unexpected(failure({"The domain " + request->domain + " could not be read."}));
    const bool binary = !present || isBinary(*bytes);

    if (request->action == "export")
        return domain.toXml();

    if (request->action == "import") {
        const PropertyList imported = PropertyList::parse(input);
        if (!imported.root()) {
            return std::unexpected(failure({"Could not parse the property list on standard input.",
                                            "Defaults have not been changed."}));
        }
        if (!imported.isDictionary()) {
            return std::unexpected(failure({"The property list on standard input was not a dictionary.",
                                            "Defaults have not been changed."}));
        }
        // The input replaces the domain and is not merged. If an XML file holds A and B and a
        // binary list with just A is imported, the result is an XML file with just A.
        if (!imported.writeFile(path, binary))
            return std::unexpected(AppInstaller::stateWriteFailure());
        return std::string();
    }

    // delete
    if (!present) {
        return std::unexpected(failure({"Domain (" + request->domain + ") not found.",
                                        "Defaults have not been changed."}));
    }
    if (!request->key) {
        if (!FileSystem::removeItem(path))
            return std::unexpected(AppInstaller::stateWriteFailure());
        return std::string();
    }
    const std::string key = *request->key;
    // Checked first because readers match on this message, and so that the file is not rewritten
    // when there is nothing to remove.
    if (!PropertyList::item(domain.root(), key.c_str())) {
        return std::unexpected(failure({"Could not find key " + *request->key + " in domain " + request->domain,
                                        "Defaults have not been changed."}));
    }
    // Removes the entry from the tree in memory; the write below puts it on disk. After the last
    // key goes, the file remains with an empty dictionary, so a later delete of a key reports the
    // key as missing, not the domain.
    plist_dict_remove_item(domain.root(), key.c_str());
    if (!domain.writeFile(path, binary))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

} // namespace quorvel::standin::DefaultsTool

/*
 * Turns a command line into one call of a handler and the handler's result into output and an exit
 * status. One table drives this: an entry holds the verb to match, the accepted number of
 * arguments, the lock to take, the function to call and the help text. The run method looks up the
 * verb, checks the arguments, takes the lock and calls the handler, in that order, so a mistyped
 * command line is refused before the state is locked. Handlers return text or a failure, and run
 * prints either one.
 */
#include "CommandTable.h"

#include "AppCommands.h"
#include "DeliveryCommands.h"
#include "DemoCommand.h"
#include "DeviceCommands.h"
#include "InterfaceCommands.h"
#include "PasteboardCommands.h"
#include "LocationCommand.h"
#include "LogCommands.h"
#include "MediaModule.h"
#include "PrivacyCommand.h"
#include "PushCommand.h"
#include "SpawnCommand.h"

#include <algorithm>
#include <cstdio>

namespace quorvel::standin {

namespace {

CommandResult help(const StandinState&, const Strings& arguments)
{
    // An unknown verb is not an error here: it falls through to the full list, so help still
    // succeeds and prints to standard output.
    if (!arguments.empty()) {
        if (const Command* command = CommandTable::find(arguments[0]))
            return CommandTable::usageOf(*command) + "\n";
    }
    return CommandTable::usageText();
}

void print(FILE* stream, const std::string& bytes)
{
    // Written by length, not as a C string, so output that contains zero bytes arrives whole.
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

} // namespace

const std::vector<Command>& CommandTable::commands()
{
    using L = LockMode;
    // Built on the first call and constant afterwards, which is why find can hand out pointers
    // into it. The two numbers are the least and greatest count of arguments after the verb, with
    // -1 for no upper limit. Handlers index their arguments on the strength of the lower number,
    // so lowering it means adding a check in the handler. The order of entries is the order of the
    // help listing.
    static const std::vector<Command> table {
        {"list", "[-j | --json] [devices]", "List the devices.", 0, 3, L::shared, DeviceCommands::list},
        {"create", "<name> <device type> [<runtime>]", "Create a new device.", 2, 3, L::exclusive,
         DeviceCommands::create},
        {"boot", "<device>", "Boot a device.", 1, 1, L::exclusive, DeviceCommands::boot},
        {"shutdown", "<device>", "Shut a device down.", 1, 1, L::exclusive, DeviceCommands::shutdown},
        {"erase", "<device>", "Erase a device's contents and settings.", 1, 1, L::exclusive, DeviceCommands::erase},
        {"delete", "<device>", "Delete a device.", 1, 1, L::exclusive, DeviceCommands::deleteDevice},
        {"listapps", "<device>", "List the installed apps.", 1, 1, L::shared, AppCommands::listApps},
        {"appinfo", "<device> <bundle identifier>", "Show an installed app.", 2, 2, L::shared, AppCommands::appInfo},
        {"get_app_container", "<device> <bundle identifier> [app | data | <group identifier>]",
         "Print the path of an app's container.", 2, 3, L::shared, AppCommands::getAppContainer},
        {"install", "<device> <path to .app>", "Install an app.", 2, 2, L::exclusive, AppCommands::install},
        {"uninstall", "<device> <bundle identifier>", "Uninstall an app.", 2, 2, L::exclusive, AppCommands::uninstall},
        {"launch", "<device> <bundle identifier> [<argument>…]", "Launch an app.", 2, -1, L::exclusive,
         AppCommands::launch},
        {"terminate", "<device> <bundle identifier>", "Terminate a running app.", 2, 2, L::exclusive,
         AppCommands::terminate},
        {"openurl", "<device> <URL>", "Open a URL or a file:// URL on the device.", 2, 2, L::exclusive,
         DeliveryCommands::openUrl},
        {"addmedia", "<device> <path> [<path>…]", "Add photos and videos to the device's library.", 2, -1,
         L::exclusive, DeliveryCommands::addMedia},
        {"pbcopy", "<device>", "Copy standard input onto the device's pasteboard.", 1, 1, std::nullopt,
         PasteboardCommands::copy},
        {"pbpaste", "<device>", "Print the device's pasteboard.", 1, 1, L::shared, PasteboardCommands::paste},
        {"pbsync", "host <device>", "Copy the host's pasteboard text onto the device's.", 2, 2, L::exclusive,
         PasteboardCommands::sync},
        {"io", "<device> screenshot [--type=png | jpeg] [--mask=ignored | alpha | black] <file> | "
               "<device> recordVideo [--codec=hevc | h264] [--force] <file>",
         "Take a screenshot or record the screen.", 2, -1, std::nullopt, MediaModule::io},
        {"ui", "<device> appearance [light | dark] | increase_contrast [enabled | disabled] | "
               "content_size [<size> | increment | decrement]",
         "Read or set the device's interface settings.", 2, 3, L::exclusive, InterfaceCommands::ui},
        {"status_bar", "<device> override <flag> <value> [<flag> <value>…] | list | clear",
         "Override the status bar, list or clear the overrides.", 2, -1, L::exclusive, InterfaceCommands::statusBar},
        {"spawn", "<device> defaults -container <bundle identifier> export <domain> - | delete <domain> [<key>] | "
                  "import <domain> -\n       simctl spawn <device> log stream --style ndjson --level debug",
         "Run a tool of the device: defaults, or the log stream.", 2, -1, std::nullopt, SpawnCommand::run},
        {"push", "<device> <bundle identifier> <JSON file>", "Send a push notification to an app.", 3, 3,
         L::exclusive, PushCommand::run},
        {"privacy", "<device> grant | revoke | reset <service> [<bundle identifier>]",
         "Grant, revoke or reset an app's access to a privacy service.", 3, 4, L::exclusive, PrivacyCommand::run},
        {"location", "<device> set <latitude>,<longitude> | clear | start [--speed=<m/s>] [--] "
                     "<latitude>,<longitude>… | list | run <scenario>",
         "Simulate the device's location.", 2, -1, L::exclusive, LocationCommand::run},
        {"standin-demo", "", "Lay out (or reset) the stand-in's demo devices and apps.", 0, 0, L::exclusive,
         DemoCommand::run},
        {"standin-log", "<device> [--type <message type>] [--app <bundle identifier>] [--subsystem <name>] "
                        "[--category <name>] <message>…",
         "Append a line to a device's log.", 1, -1, L::exclusive, LogCommands::append},
        {"help", "[<subcommand>]", "Show this help.", 0, 1, std::nullopt, help},
    };
    return table;
}

const Command* CommandTable::find(const std::string& verb)
{
    for (const Command& command : commands()) {
        if (command.verb == verb)
            return &command;
    }
    return nullptr;
}

std::string CommandTable::usageOf(const Command& command)
{
    // The separating space is added only when there is an argument line, so standin-demo gives
    // "Usage: simctl standin-demo" with nothing trailing.
    return "Usage: simctl " + command.verb + (command.usage.empty() ? "" : " ") + command.usage;
}

std::string CommandTable::usageText()
{
    std::string text = "usage: simctl <subcommand> …\n"
                       "A stand-in for the simulator control tool. <device> is a device UDID or "
                       "\"booted\".\n\nSubcommands:\n";
    // The column of 18 leaves room for the longest verb in the table, get_app_container, which has
    // 17 characters.
    for (const Command& command : commands())
        text += "\t" + Text::paddedRight(command.verb, 18) + " " + command.summary + "\n";
    return text;
}

int CommandTable::run(const StandinState& state, const Strings& arguments)
{
    // All outcomes of run leave through this lambda: a failure goes to standard error with the
    // exit status it carries, a success goes to standard output with status 0.
    const auto finish = [](const CommandResult& result) {
        if (!result) {
            print(stderr, Diagnostics::format(result.error()));
            return result.error().exitStatus;
        }
        print(stdout, *result);
        return 0;
    };

    if (arguments.empty())
        return finish(std::unexpected(Diagnostics::plain(kUsageExitStatus, Text::split(Text::trimmed(usageText()), '\n'))));
    const Command* command = find(arguments[0]);
    if (!command) {
        return finish(std::unexpected(Diagnostics::usage("Unrecognized subcommand: " + arguments[0], usageText())));
    }
    const Strings rest = Text::from(arguments, 1);
    // Signed, so that it compares correctly with the int limits of the table, of which one may be
    // -1.
    const auto count = static_cast<std::ptrdiff_t>(rest.size());
    const bool tooFew = count < command->minArguments;
    // With limits 3 and 4, "privacy booted grant photos" has a count of 3 and passes. For launch
    // the limit is -1, so just the lower bound applies.
    const bool tooMany = command->maxArguments >= 0 && count > command->maxArguments;
    if (tooFew || tooMany) {
        return finish(std::unexpected(
            Diagnostics::usage("Incorrect number of arguments.", usageOf(*command))));
    }
    if (command->verb != "list") {
        // Only the required positions are checked for a leading dash. In "launch booted
        // com.example.Notes --verbose" the first two words are checked and "--verbose" goes
        // through to the app; "launch --verbose com.example.Notes" is refused.
        for (std::ptrdiff_t i = 0; i < std::min<std::ptrdiff_t>(count, command->minArguments); ++i) {
            if (rest[size_t(i)].starts_with('-')) {
                return finish(std::unexpected(
                    Diagnostics::usage("Unrecognized option: " + rest[size_t(i)], usageOf(*command))));
            }
        }
    }

    // Declared outside the block so that it lives until the handler has returned and its result is
    // printed. It stays unheld for commands without a lock mode, such as spawn, whose defaults
    // tool takes its own lock after reading standard input.
    StateLock lock;
    if (command->lock) {
        lock = state.lock(*command->lock);
        if (!lock.isHeld())
            return finish(std::unexpected(state.lockFailure()));
    }
    return finish(command->run(state, rest));
}

} // namespace quorvel::standin

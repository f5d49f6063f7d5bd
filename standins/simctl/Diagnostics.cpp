/*
 * Builds the failures that commands return and turns them into the text for standard error. The
 * specific builders all go through plain, which fills only the headline, or error, which fills the
 * domain block and derives the exit status from the code. format then prints whichever blocks are
 * filled, so the choice of builder decides the shape of the message.
 */
#include "Diagnostics.h"

#include <cstring>

namespace quorvel::standin {

std::string Diagnostics::format(const SimctlFailure& failure)
{
    std::string text;
    for (const std::string& line : failure.headline)
        text += line + "\n";
    // An empty domain leaves out the whole block, so a code or description set without a domain is
    // not printed.
    if (!failure.domain.empty()) {
        text += "An error was encountered processing the command (domain=" + failure.domain
                + ", code=" + std::to_string(failure.code) + "):\n";
        for (const std::string& line : failure.description)
            text += line + "\n";
    }
    if (!failure.underlyingDomain.empty()) {
        text += "Underlying error (domain=" + failure.underlyingDomain + ", code=" + std::to_string(failure.underlyingCode)
                + "):\n";
        for (const std::string& line : failure.underlyingDescription)
            text += "\t" + line + "\n";
    }
    return text;
}

int Diagnostics::exitStatusForCode(std::int64_t code)
{
    // Going through an unsigned type keeps the low byte well defined for negative codes: -1 gives
    // 255. A code such as 256 has a zero low byte and would look like success, so it becomes 1.
    const int status = static_cast<int>(static_cast<std::uint64_t>(code) & 0xFF);
    return status == 0 ? 1 : status;
}

SimctlFailure Diagnostics::error(const std::string& domain, std::int64_t code, Strings description)
{
    SimctlFailure failure;
    failure.exitStatus = exitStatusForCode(code);
    failure.domain = domain;
    failure.code = code;
    failure.description = std::move(description);
    return failure;
}

SimctlFailure Diagnostics::error(const std::string& domain, std::int64_t code, Strings description,
                                 const std::string& underlyingDomain, std::int64_t underlyingCode,
                                 Strings underlyingDescription)
{
    // The exit status comes from the outer code; the underlying code only appears in the text.
    SimctlFailure failure = error(domain, code, std::move(description));
    failure.underlyingDomain = underlyingDomain;
    failure.underlyingCode = underlyingCode;
    failure.underlyingDescription = std::move(underlyingDescription);
    return failure;
}

SimctlFailure Diagnostics::plain(int exitStatus, Strings lines)
{
    SimctlFailure failure;
    failure.exitStatus = exitStatus;
    failure.headline = std::move(lines);
    return failure;
}

SimctlFailure Diagnostics::usage(const std::string& message, const std::string& usageText)
{
    Strings lines;
    if (!message.empty())
        lines.push_back(message);
    // Trimming first keeps line breaks around the usage text from becoming empty lines. Each inner
    // line becomes a headline line of its own.
    for (std::string& line : Text::split(Text::trimmed(usageText), '\n'))
        lines.push_back(std::move(line));
    return plain(kUsageExitStatus, std::move(lines));
}

SimctlFailure Diagnostics::invalidDevice(const std::string& argument)
{
    return plain(kInvalidArgumentExitStatus, {"Invalid device: " + argument});
}

SimctlFailure Diagnostics::noBootedDevice()
{
    // Exits with 149 like a code 405 error, but prints only this line, without a domain block.
    return plain(exitStatusForCode(405), {"No devices are booted."});
}

SimctlFailure Diagnostics::lockFailure(const std::string& home)
{
    return plain(1, {"The simulator stand-in could not lock its state folder " + home + "."});
}

SimctlFailure Diagnostics::invalidState(const std::string& action, const std::string& state)
{
    return error("com.apple.CoreSimulator.SimError", 405, {"Unable to " + action + " in current state: " + state});
}

SimctlFailure Diagnostics::posix(int code, Strings description)
{
    // The same code serves as outer and underlying error. Code 2 exits with 2, and its underlying
    // line ends in the system's text for a missing file.
    return error("NSPOSIXErrorDomain", code, std::move(description), "NSPOSIXErrorDomain", code,
                 {std::string("The operation couldn’t be completed. ") + std::strerror(code)});
}

} // namespace quorvel::standin

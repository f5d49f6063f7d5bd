/*
 * Turns one log event into a single line of JSON. The caller's fields are combined with random
 * identifiers and clock readings made on each call, so writing the same event twice gives two
 * different lines. LogCommands appends these lines to a log file, and LogStream uses them for its
 * generated ones.
 */
#include "LogEvent.h"

#include "FileSystem.h"
#include "Random.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quorvel::standin {

namespace {

std::string randomUuid() { return FileSystem::newUuid(); }

} // namespace

bool LogEvent::isMessageType(const std::string& text)
{
    static const Strings types {"Default", "Info", "Debug", "Error", "Fault"};
    return Text::contains(types, text);
}

std::string LogEvent::timestampText(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    // Minutes east of UTC. The sign is printed apart from the digits, so that -210 becomes "-0330"
    // and -30 keeps its minus as "-0030".
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06lld%c%02ld%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(micros % 1000000), offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return std::string(text);
}

std::string LogEvent::ndjsonLine() const
{
    const std::string imagePath = processImagePath;
    // One UUID stands for the sender, the process and the backtrace frame, so the three agree
    // within a line.
    const std::string imageUuid = randomUuid();
    const auto programCounter = Random::bounded(4096, 1 << 20);

    nlohmann::ordered_json line;
    // Keys are written in the order they are assigned here, so moving a line changes the output.
    // The shift keeps the number below 2^63, within a signed 64-bit integer.
    line["traceID"] = Random::next64() >> 1;
    line["eventMessage"] = message;
    line["eventType"] = "logEvent";
    line["source"] = nullptr;
    line["formatString"] = "%{public}s";
    line["activityIdentifier"] = 0;
    line["subsystem"] = subsystem;
    line["category"] = category;
    line["threadID"] = Random::bounded(100000, 9999999);
    line["senderImageUUID"] = imageUuid;
    line["backtrace"] = {{"frames", nlohmann::ordered_json::array({{{"imageOffset", programCounter},
                                                                    {"imageUUID", imageUuid}}})}};
    line["bootUUID"] = "";
    line["processImagePath"] = imagePath;
    line["senderImagePath"] = imagePath;
    line["timestamp"] = timestampText(time);
    line["machTimestamp"] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
    line["messageType"] = messageType;
    line["processImageUUID"] = imageUuid;
    line["processID"] = processID;
    line["senderProgramCounter"] = programCounter;
    line["parentActivityIdentifier"] = 0;
    line["timezoneName"] = "";
    // Indent -1 keeps everything on one line, and line feeds inside a message are escaped.
    // LogStream::follow also searches for a key without a space after its colon. The replace
    // handler substitutes invalid UTF-8, where the default would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace quorvel::standin

/*
 * Follows a log file by polling and copies its complete lines to standard output, with optional
 * misbehaviour switched on by an environment variable. The constructor notes the end of the file;
 * follow first sends the lines the faults ask for, then calls readAppended between short sleeps.
 * Every line passes through put, which counts it and collects it in m_out, and flush does the
 * writing. A false result from put, flush or readAppended travels up and ends the stream, while
 * m_failed decides the exit status.
 */
#include "LogStream.h"

#include "LogEvent.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace quorvel::standin {

namespace {

// The handler does nothing but set this flag, which is all a signal handler may safely do with
// shared data here; put, flush and the loop in follow check it.
volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int) { g_interrupted = 1; }

} // namespace

void LogStream::catchInterrupts(bool ignore)
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = ignore ? SIG_IGN : onInterrupt;
    action.sa_flags = 0; // no SA_RESTART: the signal wakes the sleep and a blocked write
    ::sigaction(SIGINT, &action, nullptr);
}

namespace {

constexpr std::int64_t kDefaultOversizedBytes = 1'200'000;
constexpr size_t kWriteChunk = 256 * 1024;
constexpr long kPollNanoseconds = 20'000'000;
// 97 and 280 share no factor, so index * 97 % 280 takes each value from 0 to 279 once per cycle.
// The five message types fit too, as 280 is a multiple of 5.
constexpr std::int64_t kBurstCycle = 280; // the message lengths of generatedLine repeat after 280 lines

// A negative number counts as unreadable, which makes parse reject the whole switch.
std::optional<std::int64_t> count(const std::string& text)
{
    const auto value = Text::toInteger(text);
    return value && *value >= 0 ? std::optional<std::int64_t>(*value) : std::nullopt;
}

} // namespace

std::expected<LogStreamFaults, std::string> LogStreamFaults::fromEnvironment()
{
    const char* set = std::getenv(kVariable);
    // An unset variable and an empty one both mean no faults.
    const std::string value = Text::validUtf8(set ? set : "");
    if (value.empty())
        return LogStreamFaults {};
    if (auto faults = parse(value))
        return *faults;
    return std::unexpected(std::string("Cannot read the fault switch ") + kVariable + "=" + value);
}

std::optional<LogStreamFaults> LogStreamFaults::parse(const std::string& value)
{
    LogStreamFaults faults;
    // One unknown or malformed item rejects the entire list, so a misspelt fault cannot pass
    // unnoticed. When a name is repeated, the later value replaces the earlier one.
    for (const std::string& item : Text::split(value, ',', true)) {
        const std::string name = Text::trimmed(Text::before(item, ':'));
        const std::string argument(Text::after(item, ':'));
        const bool hasArgument = item.find(':') != std::string::npos;
        if (name == "ignore-sigint" && !hasArgument) {
            faults.ignoreInterrupt = true;
        } else if (name == "non-json" && !hasArgument) {
            faults.nonJsonLines = true;
        } else if (name == "end-after" && count(argument)) {
            faults.endAfterLines = count(argument);
        } else if (name == "burst" && count(argument)) {
            faults.burstLines = *count(argument);
        } else if (name == "oversized-line") {
            faults.oversizedLineBytes = hasArgument ? count(argument) : kDefaultOversizedBytes;
            if (!faults.oversizedLineBytes)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return faults;
}

LogStream::LogStream(std::string path, LogStreamFaults faults) : m_path(std::move(path)), m_faults(faults)
{
    // If there is no file yet, m_fd stays -1 and readAppended opens the file from its first byte
    // once it appears.
    reopen(true);
}

LogStream::~LogStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LogStream::reopen(bool atEnd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    m_offset = 0;
    // A piece of a line from the previous file must not be joined to the start of the next.
    m_partial.clear();
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    if (atEnd)
        m_offset = info.st_size;
}

std::string LogStream::generatedLine(std::int64_t index)
{
    // Message lengths cycle so that whole lines spread over about 700 to 1,000 bytes.
    static const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ";
    // Lengths run from 8 to 287: index 1 gives 105, index 3 gives 8 + 291 % 280 = 19. Index 0
    // yields "0 lorem ".
    const auto length = static_cast<size_t>(8 + (index * 97) % kBurstCycle);
    std::string message = std::to_string(index) + ' ';
    while (message.size() < length)
        message += words;
    message.resize(length);
    static const char* types[] = {"Default", "Info", "Debug", "Error", "Fault"};
    LogEvent event {
        .message = message,
        .messageType = types[index % 5],
        .processImagePath = "/usr/libexec/burstd",
        .processID = 4242,
        .subsystem = "com.example.burst",
        .category = "generated",
    };
    // The random fields vary in width by a few bytes; the message gives way to keep the bound.
    constexpr size_t longestLine = 1000;
    std::string line = event.ndjsonLine();
    // A line of 1,004 bytes loses 4 message characters, each one byte of ASCII. The rewritten line
    // has new random fields that may be wider, hence a loop. The min keeps the subtraction from
    // wrapping below zero.
    while (line.size() > longestLine) {
        event.message.resize(event.message.size() - std::min(event.message.size(), line.size() - longestLine));
        line = event.ndjsonLine();
    }
    return line;
}

bool LogStream::put(const std::string& line)
{
    if (m_ended || m_failed || g_interrupted)
        return false;
    m_out += line;
    m_out += '\n';
    ++m_lines;
    // Fault lines count as well as lines from the file. The flush comes before the end because
    // nothing else would write what is still in m_out.
    if (m_faults.endAfterLines && m_lines >= *m_faults.endAfterLines) {
        flush();
        m_ended = true;
        return false;
    }
    return m_out.size() < kWriteChunk || flush();
}

bool LogStream::flush()
{
    size_t written = 0;
    while (written < m_out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, m_out.data() + written, m_out.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR && !g_interrupted) {
            continue;
        } else {
            m_out.clear();
            m_failed = !g_interrupted; // the reader is gone, or asked us to stop
            return false;
        }
    }
    m_out.clear();
    return true;
}

bool LogStream::readAppended()
{
    struct stat info {};
    if (::stat(m_path.c_str(), &info) != 0) {
        // Gone (an erase): whatever file comes next is new from its first byte.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_partial.clear();
        return true;
    }
    // An inode number is unique only within its file system, so the device is compared as well.
    if (m_fd < 0 || info.st_dev != m_device || info.st_ino != m_inode)
        reopen(false);
    // Asks the open descriptor rather than the path, so the size belongs to the file that is read.
    // It also bounds this pass: bytes appended later wait for the next poll.
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return true;
    if (info.st_size < m_offset) { // truncated
        m_offset = 0;
        m_partial.clear();
    }
    std::string chunk(1 << 20, '\0');
    while (m_offset < info.st_size) {
        const ssize_t n = ::pread(m_fd, chunk.data(), static_cast<size_t>(chunk.size()), m_offset);
        // m_offset has not moved, so the next poll tries again from the same place.
        if (n <= 0)
            break;
        m_offset += n;
        m_partial.append(chunk.data(), static_cast<size_t>(n));
        size_t start = 0;
        // Only text up to a line feed goes out. After "a\nb" the "b" stays in m_partial, and a
        // following "c\n" completes it as "bc".
        for (size_t end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n', start)) {
            if (!put(m_partial.substr(start, end - start)))
                return false;
            start = end + 1;
        }
        m_partial.erase(0, start);
    }
    return flush();
}

int LogStream::follow()
{
    // put counts a line after accepting it, so zero lines can be honoured only here. An unset
    // limit does not equal 0.
    if (m_faults.endAfterLines == 0)
        return 0;

    bool going = true;
    if (m_faults.nonJsonLines) {
        for (const char* line : {"this line is not JSON", "[\"a JSON array\", 1]", "{\"eventMessage\": \"cut"}) {
            if (going)
                going = put(line);
        }
    }
    if (going && m_faults.oversizedLineBytes) {
        // A real-shaped line whose message fills it to exactly the asked size.
        LogEvent event;
        event.processImagePath = "/usr/libexec/bigd";
        std::string line = event.ndjsonLine();
        // A bare line of 800 bytes asked to be 1,200,000 gets 1,199,200 fill characters. If fewer
        // bytes are asked than the bare line has, it goes out unfilled. The line feed is not
        // counted.
        const std::int64_t fill =
            std::max<std::int64_t>(0, *m_faults.oversizedLineBytes - static_cast<std::int64_t>(line.size()));
        // 16 is the length of the searched text, so the fill lands just inside the opening quote
        // of the empty message.
        const size_t at = line.find("\"eventMessage\":\"") + 16;
        line.insert(at, std::string(static_cast<size_t>(fill), 'x'));
        going = put(line);
    }
    if (m_faults.burstLines > 0) {
        // A cycle of distinct lines, made once: making each line anew would be slower than the
        // readers this burst is meant to outpace.
        std::vector<std::string> cycle;
        for (std::int64_t i = 0; i < std::min<std::int64_t>(m_faults.burstLines, kBurstCycle); ++i)
            cycle.push_back(generatedLine(i));
        for (std::int64_t i = 0; going && i < m_faults.burstLines; ++i)
            going = put(cycle[static_cast<size_t>(i % kBurstCycle)]);
    }
    // readAppended returns without flushing while the log file does not exist, so lines left in
    // m_out would otherwise wait there.
    if (going)
        going = flush();

    while (going && !g_interrupted) {
        if (!readAppended())
            break;
        const struct timespec pause {0, kPollNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    return m_failed ? 1 : 0;
}

} // namespace quorvel::standin

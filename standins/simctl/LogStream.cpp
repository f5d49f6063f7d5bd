#include "LogStream.h"

#include "LogEvent.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace quorvel::standin {

namespace {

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

constexpr qint64 kDefaultOversizedBytes = 1'200'000;
constexpr qsizetype kWriteChunk = 256 * 1024;
constexpr long kPollNanoseconds = 20'000'000;
constexpr qint64 kBurstCycle = 280; // the message lengths of generatedLine repeat after 280 lines

std::optional<qint64> count(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

} // namespace

std::expected<LogStreamFaults, QString> LogStreamFaults::fromEnvironment()
{
    const QString value = qEnvironmentVariable(kVariable);
    if (value.isEmpty())
        return LogStreamFaults {};
    if (auto faults = parse(value))
        return *faults;
    return std::unexpected(QStringLiteral("Cannot read the fault switch %1=%2").arg(kVariable, value));
}

std::optional<LogStreamFaults> LogStreamFaults::parse(const QString& value)
{
    LogStreamFaults faults;
    for (const QString& item : value.split(',', Qt::SkipEmptyParts)) {
        const QString name = item.section(':', 0, 0).trimmed();
        const QString argument = item.section(':', 1);
        const bool hasArgument = item.contains(':');
        if (name == QLatin1String("ignore-sigint") && !hasArgument) {
            faults.ignoreInterrupt = true;
        } else if (name == QLatin1String("non-json") && !hasArgument) {
            faults.nonJsonLines = true;
        } else if (name == QLatin1String("end-after") && count(argument)) {
            faults.endAfterLines = count(argument);
        } else if (name == QLatin1String("burst") && count(argument)) {
            faults.burstLines = *count(argument);
        } else if (name == QLatin1String("oversized-line")) {
            faults.oversizedLineBytes = hasArgument ? count(argument) : kDefaultOversizedBytes;
            if (!faults.oversizedLineBytes)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return faults;
}

LogStream::LogStream(QString path, LogStreamFaults faults) : m_path(std::move(path)), m_faults(faults)
{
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
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    m_offset = 0;
    m_partial.clear();
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    if (atEnd)
        m_offset = info.st_size;
}

QByteArray LogStream::generatedLine(qint64 index)
{
    // Message lengths cycle so that whole lines spread over about 700 to 1,000 bytes.
    static const QByteArray words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ";
    const qsizetype length = 8 + (index * 97) % kBurstCycle;
    QByteArray message = QByteArray::number(index) + ' ';
    while (message.size() < length)
        message += words;
    message.truncate(length);
    static const char* types[] = {"Default", "Info", "Debug", "Error", "Fault"};
    LogEvent event {
        .message = QString::fromLatin1(message),
        .messageType = QString::fromLatin1(types[index % 5]),
        .processImagePath = QStringLiteral("/usr/libexec/burstd"),
        .processID = 4242,
        .subsystem = QStringLiteral("com.example.burst"),
        .category = QStringLiteral("generated"),
    };
    // The random fields vary in width by a few bytes; the message gives way to keep the bound.
    constexpr qsizetype longestLine = 1000;
    QByteArray line = event.ndjsonLine();
    while (line.size() > longestLine) {
        event.message.chop(line.size() - longestLine);
        line = event.ndjsonLine();
    }
    return line;
}

bool LogStream::put(const QByteArray& line)
{
    if (m_ended || m_failed || g_interrupted)
        return false;
    m_out += line;
    m_out += '\n';
    ++m_lines;
    if (m_faults.endAfterLines && m_lines >= *m_faults.endAfterLines) {
        flush();
        m_ended = true;
        return false;
    }
    return m_out.size() < kWriteChunk || flush();
}

bool LogStream::flush()
{
    qsizetype written = 0;
    while (written < m_out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, m_out.constData() + written,
                                  static_cast<size_t>(m_out.size() - written));
        if (n > 0) {
            written += n;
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
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0) {
        // Gone (an erase): whatever file comes next is new from its first byte.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_partial.clear();
        return true;
    }
    if (m_fd < 0 || info.st_dev != m_device || info.st_ino != m_inode)
        reopen(false);
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return true;
    if (info.st_size < m_offset) { // truncated
        m_offset = 0;
        m_partial.clear();
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (m_offset < info.st_size) {
        const ssize_t n = ::pread(m_fd, chunk.data(), static_cast<size_t>(chunk.size()), m_offset);
        if (n <= 0)
            break;
        m_offset += n;
        m_partial.append(chunk.constData(), n);
        qsizetype start = 0;
        for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
            if (!put(m_partial.mid(start, end - start)))
                return false;
            start = end + 1;
        }
        m_partial.remove(0, start);
    }
    return flush();
}

int LogStream::follow()
{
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
        event.processImagePath = QStringLiteral("/usr/libexec/bigd");
        QByteArray line = event.ndjsonLine();
        const qint64 fill = std::max<qint64>(0, *m_faults.oversizedLineBytes - line.size());
        const qsizetype at = line.indexOf("\"eventMessage\":\"") + 16;
        line.insert(at, QByteArray(fill, 'x'));
        going = put(line);
    }
    if (m_faults.burstLines > 0) {
        // A cycle of distinct lines, made once: making each line anew would be slower than the
        // readers this burst is meant to outpace.
        std::vector<QByteArray> cycle;
        for (qint64 i = 0; i < std::min<qint64>(m_faults.burstLines, kBurstCycle); ++i)
            cycle.push_back(generatedLine(i));
        for (qint64 i = 0; going && i < m_faults.burstLines; ++i)
            going = put(cycle[static_cast<size_t>(i % kBurstCycle)]);
    }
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

#pragma once

#include "SelectionTestSupport.h"

#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/console/SimulatorLogEntry.h"
#include "tools/console/SimulatorLogStreamService.h"

#include "process/ProcessResultBox.h"
#include "simulator/SimctlRunner.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

// The process no longer exists (reaped, not merely a zombie).
inline bool isGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

inline ProcessRunner::Result exited(std::int32_t status)
{
    return ProcessRunner::Output{{}, {}, status, false};
}

inline ProcessRunner::Result cancelled()
{
    return std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{}));
}

// A log child the test drives: it writes lines and ends when told, from any thread.
class FakeLogProcess : public ProcessRunner::LongRunningProcess {
public:
    ProcessRequest request;
    QString executable;
    QStringList arguments;
    int stops = 0;

    std::int32_t pid() const override { return 4242; }
    void interrupt() override { }
    void cancel() override { ++stops; }
    QCoro::Task<ProcessRunner::Result> wait() override
    {
        auto box = m_end; // held by the frame
        co_return co_await box->value();
    }
    QByteArray currentStandardError() const override { return {}; }

    void write(const std::string& line) const
    {
        if (request.onOutputLine)
            request.onOutputLine(line);
    }
    void end(ProcessRunner::Result result) const { m_end->complete(std::move(result)); }
    // Whether anything still waits for the end: once it has come back to its waiter, nothing does.
    bool isAwaited() const { return m_end.use_count() > 1; }

private:
    std::shared_ptr<ProcessResultBox> m_end = std::make_shared<ProcessResultBox>();
};

// The runner the service is given; keeps every child it started, newest last.
struct FakeLogProcesses {
    std::vector<std::shared_ptr<FakeLogProcess>> made;
    std::optional<ProcessRunnerError> nextFailure;

    FakeLogProcesses() = default;
    FakeLogProcesses(const FakeLogProcesses&) = delete;
    FakeLogProcesses& operator=(const FakeLogProcesses&) = delete;
    // A real child ends once stopped; these end here, so that nothing still waits for them.
    ~FakeLogProcesses()
    {
        for (const auto& process : made)
            process->end(cancelled());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    SimctlRunner runner()
    {
        return SimctlRunner(
            [](ProcessRequest, std::stop_token) -> QCoro::Task<ProcessRunner::Result> {
                co_return std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{"one-shot"}));
            },
            [this](ProcessRequest request) -> SimctlRunner::Started {
                if (auto failure = std::exchange(nextFailure, std::nullopt))
                    return std::unexpected(*failure);
                auto process = std::make_shared<FakeLogProcess>();
                process->executable = request.executable;
                process->arguments = request.arguments;
                process->request = std::move(request);
                made.push_back(process);
                return process;
            });
    }
    FakeLogProcess& last() const { return *made.back(); }
};

// One NDJSON event line.
inline std::string eventLine(const std::string& message, const std::string& type = "Default",
                             const std::string& path = "/usr/libexec/testd")
{
    return R"({"eventMessage":")" + message + R"(","messageType":")" + type + R"(","processImagePath":")" + path
        + R"(","processID":77,"timestamp":"2024-06-03 09:30:00.123456+0200"})";
}

// An entry as the parser makes them.
struct EntryFields {
    QString message;
    std::optional<SimulatorLogLevel> level = SimulatorLogLevel::notice;
    std::optional<QString> path = QStringLiteral("/usr/libexec/testd");
    std::optional<QString> subsystem = std::nullopt;
    std::optional<QString> category = std::nullopt;
    std::optional<LogTimestamp> timestamp = std::nullopt;
};

inline SimulatorLogEntry makeEntry(const EntryFields& fields)
{
    SimulatorLogEntry entry;
    entry.id = QUuid::createUuid();
    entry.message = fields.message;
    entry.raw = fields.message;
    entry.level = fields.level;
    entry.processImagePath = fields.path;
    entry.subsystem = fields.subsystem;
    entry.category = fields.category;
    entry.timestamp = fields.timestamp;
    return entry;
}

inline QList<SimulatorLogEntry> makeEntries(int count, const QString& prefix = QStringLiteral("line "))
{
    QList<SimulatorLogEntry> entries;
    for (int i = 0; i < count; ++i)
        entries << makeEntry({.message = prefix + QString::number(i)});
    return entries;
}

inline QStringList messagesOf(const QList<SimulatorLogEntry>& entries)
{
    QStringList messages;
    for (const SimulatorLogEntry& entry : entries)
        messages << entry.message;
    return messages;
}

// The marker the framer puts on a line it cut.
inline const QString truncationMarker = QStringLiteral(" \u2026[truncated: oversized line]");

// A line of more than 1,000,000 bytes as the framer hands it on: its first 1,000,000 characters
// and the marker, message and raw line one shared text.
inline SimulatorLogEntry cutLine(QChar fill)
{
    return makeEntry(
        {.message = QString(1'000'000, fill) + truncationMarker, .level = std::nullopt, .path = std::nullopt});
}

// What the entries count against the model's byte budget, as the model counts them.
inline qsizetype textBytes(const QList<SimulatorLogEntry>& entries)
{
    qsizetype bytes = 0;
    for (const SimulatorLogEntry& entry : entries)
        bytes += ConsoleLogsViewModel::keptBytes(entry);
    return bytes;
}

// AddressSanitizer keeps freed memory in quarantine, so resident memory says nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_SKIP_WITHOUT_RESIDENT_MEMORY() GTEST_SKIP() << "resident memory is not measurable here"
#else
#define QUORVEL_SKIP_WITHOUT_RESIDENT_MEMORY()
#endif

// The pages of memory this process has in RAM.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// CPU time this thread has used, in milliseconds: work done, whatever else runs on the machine.
inline double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The old-style listing of apps with display names and bundle folders, as `simctl listapps` gives.
struct ListedApp {
    QString bundleIdentifier;
    QString displayName;
    QString bundlePath;
};

inline ProcessRunner::Result appListing(const QList<ListedApp>& apps)
{
    QByteArray listing = "{\n";
    for (const ListedApp& app : apps)
        listing += "    \"" + app.bundleIdentifier.toUtf8() + "\" = {\n        CFBundleIdentifier = \""
            + app.bundleIdentifier.toUtf8() + "\";\n        CFBundleDisplayName = \"" + app.displayName.toUtf8()
            + "\";\n        ApplicationType = User;\n        Path = \"" + app.bundlePath.toUtf8() + "\";\n    };\n";
    return exitWith(0, listing + "}\n");
}

} // namespace quorvel::test

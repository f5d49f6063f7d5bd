// `spawn <device> log stream …` and `standin-log` of the simulator stand-in, run as child processes.

#include "StandinFixture.h"

#include "RunEventsUntil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace quorvel::test {
namespace {

class LogStream : public StandinFixture {
protected:
    // The base SetUp may skip the test, which does not return from here; the demo devices are laid
    // out only if it did not.
    void SetUp() override
    {
        StandinFixture::SetUp();
        if (!IsSkipped())
            layOutDemo();
    }

    // The one form of the command that these tests expect to be accepted. The refusal cases vary
    // it by device, by level or by an added argument.
    static QStringList streamArguments(const QString& device = kPhone)
    {
        return {"spawn", device, "log", "stream", "--style", "ndjson", "--level", "debug"};
    }

    // A running stream that has noted where the log ends: it says so on standard error.
    std::unique_ptr<QProcess> startStream(const Environment& extra = {}) const
    {
        // The wait matters to each caller: a line appended before the stream has noted the end of
        // the log would count as old and not be printed. The check is an EXPECT because ASSERT
        // needs a function that returns void, so the process is handed back even when the marker
        // did not come.
        auto process = start(streamArguments(), extra);
        QByteArray err;
        EXPECT_TRUE(waitForStandardError(*process, err, "Streaming the log")) << err.toStdString();
        return process;
    }

    // Collects output until it holds at least count line feeds or the deadline passes. It may
    // return fewer lines, or more if they came in one read, so callers check the size before they
    // index. What it has read is taken out of the process.
    static QList<QByteArray> readLines(QProcess& process, qsizetype count)
    {
        QByteArray out;
        process.setReadChannel(QProcess::StandardOutput);
        const QDeadlineTimer deadline(hangDeadlineMs());
        // Waiting in slices of 50 ms lets the deadline be looked at between them. The result of
        // the wait is not needed, as the loop counts what has arrived.
        while (out.count('\n') < count && !deadline.hasExpired()) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        QList<QByteArray> lines = out.split('\n');
        // "a\nb\n" splits into "a", "b" and an empty piece, which is dropped here. For "a\nb" the
        // unfinished "b" is dropped instead, so only whole lines are returned.
        lines.removeLast(); // after the last line feed
        return lines;
    }

    // Writes to the log file directly, past standin-log, so that a test can leave half a line in
    // it. The file is closed on return, which flushes the bytes to where the running stream can
    // read them.
    void appendToLog(const QByteArray& bytes) const
    {
        QFile file(home() + "/devices/" + kPhone + "/services/log.ndjson");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(bytes);
    }
};

TEST_F(LogStream, StreamsWhatIsAppendedAfterItsStartUntilInterrupted)
{
    // This message is in the log before the stream starts and must not come out of it.
    ASSERT_EQ(run({"standin-log", kPhone, "before the stream"}).exitCode, 0);
    auto stream = startStream();

    // The words left after the options form one message, "Sync failed".
    const StandinRun logged = run({"standin-log", kPhone, "--type", "Error", "--app", "com.example.Notes",
                                   "--subsystem", "com.example.notes", "--category", "sync", "Sync", "failed"});
    EXPECT_EQ(logged.exitCode, 0) << describe(logged);
    // This part ends without a line feed, so the stream has to hold it back until the rest
    // arrives.
    appendToLog("{\"eventMessage\":\"writ");
    // The stream holds no lock: changes go on meanwhile.
    const StandinRun launched = run({"launch", kPhone, "com.example.Shop"});
    EXPECT_EQ(launched.exitCode, 0) << describe(launched);
    appendToLog("ten in two parts\"}\n");

    const QList<QByteArray> lines = readLines(*stream, 2);
    ASSERT_EQ(lines.size(), 2);
    const auto event = nlohmann::ordered_json::parse(lines[0].toStdString());
    EXPECT_GE(event.size(), 20u);
    // As this is the first line out, the message logged before the start was passed over.
    EXPECT_EQ(event["eventMessage"], "Sync failed");
    EXPECT_EQ(event["messageType"], "Error");
    EXPECT_EQ(event["subsystem"], "com.example.notes");
    EXPECT_EQ(event["category"], "sync");
    EXPECT_TRUE(event["processID"].is_number_integer());
    EXPECT_TRUE(QString::fromStdString(event["processImagePath"]).endsWith("/Notes.app/Notes"));
    // The fraction has six digits and the offset has no colon, as in +0200.
    static const QRegularExpression timestamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}[+-]\d{4}$)"));
    EXPECT_TRUE(timestamp.match(QString::fromStdString(event["timestamp"])).hasMatch()) << event["timestamp"];
    // Lines of the file come out byte for byte, a line cut across writes once and whole.
    EXPECT_EQ(lines[1], "{\"eventMessage\":\"written in two parts\"}");

    ::kill(static_cast<pid_t>(stream->processId()), SIGINT);
    const StandinRun ended = finish(*stream);
    EXPECT_FALSE(ended.crashed);
    EXPECT_EQ(ended.exitCode, 0) << describe(ended);
    EXPECT_FALSE(ended.out.contains("before the stream"));
}

TEST_F(LogStream, RefusesShutDownDevicesAndOtherArguments)
{
    // The environment has a default, so only the row with the fault switch gives one. That row's
    // arguments are the accepted ones, which leaves the unreadable "burst:many" as the reason for
    // its 64.
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        Environment environment = {};
    } cases[] = {
        {"stream on a shut-down device", streamArguments(kSE), 149},
        {"stream with another level", {"spawn", kPhone, "log", "stream", "--style", "ndjson", "--level", "info"}, 64},
        {"stream with a predicate", streamArguments() + QStringList {"--predicate", "x"}, 64},
        {"log show", {"spawn", kPhone, "log", "show"}, 64},
        {"another tool", {"spawn", kPhone, "ls"}, 2},
        {"standin-log on a shut-down device", {"standin-log", kSE, "hello"}, 149},
        {"standin-log without a message", {"standin-log", kPhone, "--type", "Info"}, 64},
        {"standin-log with an unknown type", {"standin-log", kPhone, "--type", "Warning", "hello"}, 64},
        {"standin-log for an app not installed", {"standin-log", kPhone, "--app", "com.example.Nope", "hello"}, 3},
        {"unreadable fault switch", streamArguments(), 64, {{"SIMCTL_STANDIN_FAULT_LOG_STREAM", "burst:many"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StandinRun result = run(c.arguments, c.environment);
        // A stream that was wrongly accepted would run on instead of ending, and this check tells
        // that apart from a wrong exit code.
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.out.isEmpty()) << describe(result);
    }
    EXPECT_FALSE(QFile::exists(home() + "/devices/" + kPhone + "/services/log.ndjson"));
}

TEST_F(LogStream, FaultSwitchesShapeWhatItPrintsAndHowItEnds)
{
    // With false as its last argument, parse returns a discarded value for bad JSON instead of
    // throwing, and is_object is false for that value. The key is looked up only after contains,
    // because operator[] on a const object requires the key to exist.
    const auto isEvent = [](const QByteArray& line) {
        const auto json = nlohmann::json::parse(line.toStdString(), nullptr, false);
        return json.is_object() && json.contains("eventMessage") && json["eventMessage"].is_string()
               && !json["eventMessage"].get<std::string>().empty();
    };
    // The switches combine: with "burst:10,end-after:4" the end comes within the burst, and 4
    // lines are printed instead of 10.
    const struct {
        const char* faults;
        int lines;
        int events;       // lines that are log events
        qsizetype longest; // 0: at most 1,000 bytes each
    } cases[] = {
        {"burst:2500,end-after:2500", 2500, 2500, 0},
        {"burst:10,end-after:4", 4, 4, 0},
        {"non-json,end-after:3", 3, 0, 0},
        {"oversized-line:1000001,end-after:1", 1, 1, 1000001},
        {"end-after:0", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        // No signal is sent here. Each case has an end-after, so the stream ends by itself and run
        // can wait for it.
        const StandinRun result = run(streamArguments(), {{"SIMCTL_STANDIN_FAULT_LOG_STREAM", c.faults}});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        QList<QByteArray> lines = result.out.split('\n');
        // Output that ends with a line feed leaves an empty last piece, and output cut within a
        // line would not. For end-after:0 the empty output splits into one empty piece, so no
        // lines remain to be counted.
        EXPECT_TRUE(lines.takeLast().isEmpty());
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isEvent), c.events);
        qsizetype longest = 0;
        for (const QByteArray& line : lines)
            longest = std::max(longest, line.size());
        // The length is that of the line without its line feed. With no lines it stays 0, which
        // the limit of 1,000 admits.
        if (c.longest)
            EXPECT_EQ(longest, c.longest);
        else
            EXPECT_LE(longest, 1000);
    }
}

TEST_F(LogStream, IgnoringSigintItRunsOnUntilTerminated)
{
    // The stream has printed its start marker by the time this returns, so the signal reaches a
    // stream that is already running.
    auto stream = startStream({{"SIMCTL_STANDIN_FAULT_LOG_STREAM", "ignore-sigint"}});
    ::kill(static_cast<pid_t>(stream->processId()), SIGINT);
    // Lines logged after the signal still come: it went on streaming past it.
    ASSERT_EQ(run({"standin-log", kPhone, "still here"}).exitCode, 0);
    ASSERT_EQ(run({"standin-log", kPhone, "and here"}).exitCode, 0);
    const QList<QByteArray> lines = readLines(*stream, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("\"eventMessage\":\"still here\""));
    EXPECT_TRUE(lines[1].contains("\"eventMessage\":\"and here\""));
    EXPECT_FALSE(hasEnded(*stream));

    stream->terminate();
    const StandinRun ended = finish(*stream);
    // QProcess reports an end by a signal as a crash, so this shows that SIGTERM ended the process
    // and that it did not exit by itself.
    EXPECT_TRUE(ended.crashed);
}

} // namespace
} // namespace quorvel::test

// io … recordVideo of the simulator stand-in: a real child that records until SIGINT. The movies are
// checked with ffprobe, as a player would read them.

#include "StandinFixture.h"

#include "RunEventsUntil.h"
#include "StandinScreen.h"

#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace quorvel::test {
namespace {

class ScreenRecording : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        if (!IsSkipped())
            layOutDemo();
    }

    QString movie(const QString& name = "movie.mov") const { return home() + "/" + name; }

    static void interrupt(QProcess& process) { ::kill(pid_t(process.processId()), SIGINT); }
};

// What ffprobe reads of a movie: its container, its first video stream and its length.
std::optional<nlohmann::json> probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=codec_name,codec_tag_string,width,height:format=format_name,duration",
                                              "-of", "json", path});
    if (!ffprobe.waitForFinished(hangDeadlineMs()) || ffprobe.exitCode() != 0)
        return std::nullopt;
    auto json = nlohmann::json::parse(ffprobe.readAllStandardOutput().toStdString(), nullptr, false);
    if (json.is_discarded() || json["streams"].empty())
        return std::nullopt;
    return json;
}

TEST_F(ScreenRecording, SigintFinishesAPlayableQuickTimeMovieInEitherCodec)
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "needs ffprobe";
    const struct {
        QStringList options;
        const char* codec;
        const char* tag;
    } cases[] = {
        {{}, "hevc", "hvc1"},
        {{"--codec=h264"}, "h264", "avc1"},
        {{"--codec=hevc", "--force"}, "hevc", "hvc1"}, // replaces the movie before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        if (!c.options.contains("--force"))
            QFile::remove(movie());
        auto recorder = start(QStringList {"io", kPhone, "recordVideo"} + c.options + QStringList {movie()});
        QByteArray err;
        ASSERT_TRUE(waitForStandardError(*recorder, err, "Recording started\n")) << err.toStdString();

        // A recording holds no lock that other invocations wait for, changes included: the change
        // is made while the recording goes on.
        const StandinRun change = run({"ui", kPhone, "appearance", "dark"});
        EXPECT_TRUE(change.finished);
        EXPECT_EQ(change.exitCode, 0) << describe(change);
        EXPECT_FALSE(hasEnded(*recorder));

        // About time itself: the movie's length is the time recorded, checked below.
        QThread::msleep(600);
        interrupt(*recorder);
        StandinRun result = finish(*recorder);
        ASSERT_TRUE(result.finished);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(err + result.err, "Recording started\n");

        const auto movieInfo = probe(movie());
        ASSERT_TRUE(movieInfo.has_value());
        const auto& stream = (*movieInfo)["streams"][0];
        EXPECT_EQ(stream["codec_name"], c.codec);
        EXPECT_EQ(stream["codec_tag_string"], c.tag);
        // The screen's 1179 × 2556 pixels, the width made even for 4:2:0 sampling.
        EXPECT_EQ(stream["width"], 1178);
        EXPECT_EQ(stream["height"], 2556);
        EXPECT_NE((*movieInfo)["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
        const double duration = std::stod((*movieInfo)["format"]["duration"].get<std::string>());
        EXPECT_GT(duration, 0.3);
        EXPECT_LT(duration, 30);
    }
}

TEST_F(ScreenRecording, ASecondRecorderOfTheSameDeviceIsBusy)
{
    // Frames encoded in a moment: what is told here does not depend on the screen's size.
    showSmallStandinScreen(home(), kPhone);
    auto first = start({"io", kPhone, "recordVideo", movie()});
    QByteArray err;
    ASSERT_TRUE(waitForStandardError(*first, err, "Recording started")) << err.toStdString();

    const StandinRun second = run({"io", "booted", "recordVideo", movie("second.mov")});
    EXPECT_NE(second.exitCode, 0) << describe(second);
    EXPECT_TRUE(second.err.contains("Host recording is already in progress")) << describe(second);
    EXPECT_FALSE(second.err.contains("Recording started"));
    EXPECT_FALSE(QFile::exists(movie("second.mov")));

    interrupt(*first);
    EXPECT_EQ(finish(*first).exitCode, 0);
    // Once the first has ended the device records again.
    auto third = start({"io", kPhone, "recordVideo", "--codec=h264", movie("third.mov")});
    QByteArray thirdErr;
    EXPECT_TRUE(waitForStandardError(*third, thirdErr, "Recording started")) << thirdErr.toStdString();
    interrupt(*third);
    EXPECT_EQ(finish(*third).exitCode, 0);
}

TEST_F(ScreenRecording, RefusalsComeBeforeAnyMarker)
{
    writeFile(movie("taken.mov"), "kept");
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {"not booted", {"io", kSE, "recordVideo", movie()}, 149},
        {"unknown codec", {"io", kPhone, "recordVideo", "--codec=vp9", movie()}, 64},
        {"no file", {"io", kPhone, "recordVideo", "--codec=h264"}, 64},
        {"file exists", {"io", kPhone, "recordVideo", movie("taken.mov")}, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StandinRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_FALSE(result.err.contains("Recording started"));
        EXPECT_FALSE(QFile::exists(movie()));
    }
    EXPECT_EQ(readFile(movie("taken.mov")), "kept");
}

// The spans below are ones in which something must not happen (a marker, an end); a busy machine
// only makes them prove less. The ends that come are by the signal of the termination.
TEST_F(ScreenRecording, FaultsNeverStartIgnoreSigintFinishSlowlyOrExitAfterANote)
{
    showSmallStandinScreen(home(), kPhone);
    {
        SCOPED_TRACE("never-starts");
        auto recorder = start({"io", kPhone, "recordVideo", movie()}, {{"SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "never-starts"}});
        // The recording has begun once it holds SIGINT back; before, SIGINT would simply end it.
        ASSERT_TRUE(eventually([&] { return blocksSignal(*recorder, SIGINT) || hasEnded(*recorder); },
                               "the recorder to hold SIGINT back"));
        ASSERT_FALSE(hasEnded(*recorder)) << describe(finish(*recorder));
        QByteArray err;
        EXPECT_FALSE(waitForStandardError(*recorder, err, "Recording started", 1500));
        interrupt(*recorder);
        EXPECT_FALSE(recorder->waitForFinished(700));
        recorder->terminate();
        const StandinRun result = finish(*recorder);
        EXPECT_TRUE(result.finished);
        EXPECT_TRUE(result.crashed) << describe(result);
        EXPECT_FALSE(QFile::exists(movie()));
    }
    {
        SCOPED_TRACE("ignore-sigint");
        auto recorder = start({"io", kPhone, "recordVideo", movie()}, {{"SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "ignore-sigint"}});
        QByteArray err;
        ASSERT_TRUE(waitForStandardError(*recorder, err, "Recording started")) << err.toStdString();
        interrupt(*recorder);
        EXPECT_FALSE(recorder->waitForFinished(1500));
        recorder->terminate();
        const StandinRun result = finish(*recorder);
        EXPECT_TRUE(result.finished);
        EXPECT_TRUE(result.crashed) << describe(result);
    }
    {
        SCOPED_TRACE("slow-finish");
        auto recorder = start({"io", kPhone, "recordVideo", movie("slow.mov")},
                              {{"SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "slow-finish:1.5"}});
        QByteArray err;
        ASSERT_TRUE(waitForStandardError(*recorder, err, "Recording started")) << err.toStdString();
        interrupt(*recorder);
        // Within the fault's own delay of 1.5 s.
        EXPECT_FALSE(recorder->waitForFinished(1000));
        const StandinRun result = finish(*recorder);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        if (!QStandardPaths::findExecutable("ffprobe").isEmpty()) {
            EXPECT_TRUE(probe(movie("slow.mov"))) << "the finished movie does not play";
        }
    }
    {
        SCOPED_TRACE("note-exit");
        const StandinRun result =
            run({"io", kPhone, "recordVideo", movie("noted.mov")}, {{"SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "note-exit"}});
        EXPECT_NE(result.exitCode, 0) << describe(result);
        const QList<QByteArray> lines = result.err.trimmed().split('\n');
        ASSERT_GE(lines.size(), 2) << describe(result);
        EXPECT_TRUE(lines[0].startsWith("Note:"));
        EXPECT_FALSE(lines[1].startsWith("Note:"));
        EXPECT_FALSE(lines[1].trimmed().isEmpty());
        EXPECT_FALSE(result.err.contains("Recording started"));
    }
}

} // namespace
} // namespace quorvel::test

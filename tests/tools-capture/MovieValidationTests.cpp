// Movie validation on real files: the stand-in's movies in both codecs, and what is not a movie.
#include "CaptureTestSupport.h"
#include "StandinScreen.h"
#include "StandinSupport.h"

#include "platform/TruncatedErrorMessage.h"
#include "tools/capture/LibavLibrary.h"
#include "tools/capture/MovieValidation.h"
#include "tools/capture/RecordingArtifact.h"

#include <gtest/gtest.h>

#include <QFile>

namespace quorvel {
namespace {

using namespace test;

std::string outcome(const std::expected<MovieMeasurements, RecordingError>& result)
{
    if (!result)
        return describe(result.error());
    return std::to_string(result->pixelWidth) + "x" + std::to_string(result->pixelHeight);
}

TEST(MovieValidation, NamesWhatIsWrongWithFilesThatAreNoUsableMovie)
{
    TempDir dir;
    writeFile(dir.filePath("empty.mov"), "");
    writeFile(dir.filePath("text.mov"), "this is not a movie at all");
    const bool haveFFmpeg = sampleMovie().size() > 0;
    if (haveFFmpeg) {
        ASSERT_TRUE(
            ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", dir.filePath("audio.mov")}));
        const QByteArray whole = readFile(sampleMovie());
        writeFile(dir.filePath("cut.mov"), whole.left(whole.size() / 2));
        // The movie's index first, so the cut keeps a readable header: it still plays, shorter.
        ASSERT_TRUE(ffmpeg({"-i", sampleMovie(), "-c", "copy", "-movflags", "+faststart", dir.filePath("fast.mov")}));
    }
    const struct {
        const char* file;
        std::string expected;
        bool needsFFmpeg;
    } cases[] = {
        {"missing.mov", "The recording wasn't created.", false},
        {"empty.mov", "invalidMovie(The file is empty.)", false},
        {"text.mov", "invalidMovie(Invalid data found when processing input)", false},
        {"audio.mov", "invalidMovie(The recording has no video track.)", true},
        {"cut.mov", "invalidMovie(Invalid data found when processing input)", true},
        {"fast.mov", "64x48", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.needsFFmpeg && !haveFFmpeg)
            continue;
        EXPECT_EQ(outcome(validateMovie(dir.filePath(c.file))), c.expected);
    }
    if (!haveFFmpeg)
        GTEST_SKIP() << "needs ffmpeg for the movies";
}

// libav is opened when the first movie is checked; a library that is missing or is not the one
// expected makes a recording unreadable, with the loader's reason, never a crash.
TEST(MovieValidation, WithoutLibavARecordingIsUnreadableAndSaysWhy)
{
    TempDir dir;
    writeFile(dir.filePath("text.mov"), "this is not a movie at all");
    LibavLibrary::Names missing;
    missing.codec = "libavcodec.so.1";
    LibavLibrary::Names wrong; // opens, but has none of libavformat's functions
    wrong.format = wrong.util;
    const struct {
        const char* name;
        LibavLibrary::Names names;
        const char* reason;
    } cases[] = {
        {"missing", missing, "libavcodec.so.1: cannot open shared object file"},
        {"wrong", wrong, "undefined symbol: avformat_open_input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto libav = LibavLibrary::open(c.names);
        ASSERT_FALSE(libav);
        EXPECT_TRUE(libav.error().contains(QLatin1String(c.reason))) << libav.error().toStdString();
        const auto result = validateMovie(dir.filePath("text.mov"), libav);
        ASSERT_FALSE(result);
        EXPECT_EQ(describe(result.error()), "invalidMovie(libav: " + libav.error().toStdString() + ")");
        EXPECT_EQ(result.error().message(), QStringLiteral("The recording couldn't be read."));
        EXPECT_EQ(outcome(validateMovie(dir.filePath("missing.mov"), libav)), "The recording wasn't created.");
    }
    // The program's own opens.
    ASSERT_TRUE(LibavLibrary::shared()) << LibavLibrary::shared().error().toStdString();
    EXPECT_EQ(outcome(validateMovie(dir.filePath("text.mov"), LibavLibrary::shared())),
              "invalidMovie(Invalid data found when processing input)");
}

TEST(RecordingValues, DurationTextArgumentsAndCodecs)
{
    const struct {
        double seconds;
        const char* text;
    } durations[] = {{0.4, "0:00"}, {0.5, "0:01"}, {59.5, "1:00"}, {61.5, "1:02"}, {125.4, "2:05"}, {3600, "60:00"}};
    for (const auto& d : durations) {
        RecordingArtifact artifact;
        artifact.duration = d.seconds;
        EXPECT_EQ(artifact.durationText(), d.text) << d.seconds;
    }
    EXPECT_EQ(recordVideoArguments(RecordingCodec::h264, "U", "/tmp/a b.mov"),
              QStringList({"simctl", "io", "U", "recordVideo", "--codec=h264", "/tmp/a b.mov"}));
    EXPECT_EQ(recordingCodecFromRawValue("hevc"), RecordingCodec::hevc);
    EXPECT_EQ(recordingCodecFromRawValue("h264"), RecordingCodec::h264);
    EXPECT_EQ(recordingCodecFromRawValue("HEVC"), std::nullopt);
    EXPECT_EQ(RecordingError(RecordingError::StaleTarget{}).message(),
              QStringLiteral("The simulator or session changed \u2014 recording state is no longer valid."));
}

TEST(TruncatedErrorMessage, CutsAfter200UserPerceivedCharacters)
{
    const QString accented = QStringLiteral("e\u0301"); // one character, two code units
    EXPECT_EQ(truncatedErrorMessage(QString(199, u'a') + accented + "tail"), QString(199, u'a') + accented);
    EXPECT_EQ(truncatedErrorMessage(QString(200, u'a')), QString(200, u'a'));
    EXPECT_EQ(truncatedErrorMessage("short"), "short");
    const QString flags = QString::fromUtf8("\U0001F1E9\U0001F1EA").repeated(201);
    EXPECT_EQ(truncatedErrorMessage(flags), QString::fromUtf8("\U0001F1E9\U0001F1EA").repeated(200));
}

#ifdef QUORVEL_STANDIN_XCRUN

using quorvel::test::demo::phone;

// A movie of the iPhone's screen, recorded by the stand-in for about a second.
std::optional<QString> recordWithStandin(const QString& path, RecordingCodec codec)
{
    auto started = ProcessRunner::startLongRunning(standinXcrun(), recordVideoArguments(codec, phone, path));
    if (!started)
        return std::nullopt;
    const auto child = *started;
    if (!runEventsUntil([&] { return child->currentStandardError().contains("Recording started"); }))
        return std::nullopt;
    // The movie lasts as long as the recording ran.
    runEventsFor(1200);
    child->interrupt();
    const auto ended = await(child->wait());
    if (!ended || !ended->succeeded())
        return std::nullopt;
    return path;
}

TEST(MovieValidation, AcceptsTheStandinsMoviesInEitherCodec)
{
    TempDir dir;
    StandinHome standin(dir.filePath("standin"));
    ASSERT_TRUE(standin.layOutDemo());
    // Frames encoded in a moment, of an odd size that must be rounded to even sizes.
    ASSERT_NO_FATAL_FAILURE(showSmallStandinScreen(dir.filePath("standin"), phone));
    for (const RecordingCodec codec : allRecordingCodecs) {
        SCOPED_TRACE(rawValue(codec).toStdString());
        const auto movie = recordWithStandin(dir.filePath(rawValue(codec) + ".mov"), codec);
        ASSERT_TRUE(movie) << "the stand-in recorded nothing";
        const auto measured = validateMovie(*movie);
        ASSERT_TRUE(measured) << describe(measured.error());
        EXPECT_EQ(measured->pixelWidth, 64) << "the stand-in rounds to even sizes";
        EXPECT_EQ(measured->pixelHeight, 48);
        EXPECT_GT(measured->duration, 0.8);
        // The stand-in stamps frames by the wall clock, so a loaded machine lengthens the movie.
        EXPECT_LT(measured->duration, 60);
        EXPECT_EQ(measured->fileSize, QFileInfo(*movie).size());
    }
}

#endif

} // namespace
} // namespace quorvel

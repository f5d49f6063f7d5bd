// What the stand-in loads: tests run it thousands of times, mostly for verbs that only read and
// write its state, and Qt, the drawing, X and movie libraries took far longer to load than those
// verbs take to run. Only the verbs that draw, read the X clipboard or record load them, and only a
// recording loads the movie encoders, which alone bring some hundred libraries.

#include "MappedFiles.h"
#include "StandinFixture.h"

#include <QDir>

#include <csignal>

namespace quorvel::test {
namespace {

using Footprint = StandinFixture;

TEST_F(Footprint, AVerbThatNeitherDrawsNorRecordsLoadsNoQtXOrMovieLibrary)
{
    layOutDemo();
    // A log stream runs until it is interrupted: what it has mapped can be read meanwhile.
    auto stream = start({"spawn", kPhone, "log", "stream", "--style", "ndjson", "--level", "debug"});
    QByteArray err;
    ASSERT_TRUE(waitForStandardError(*stream, err, "Streaming the log")) << err.toStdString();
    const QStringList mapped = mappedFiles(stream->processId());
    // The property-list library, which the executable links, shows that the list was read.
    ASSERT_TRUE(mapped.filter(QStringLiteral("libplist")).size() == 1) << mapped.join(' ').toStdString();
    for (const char* library : {"libQt6Core", "libQt6Gui", "libxcb", "libavcodec", "libavformat", "xcrun-media"})
        EXPECT_TRUE(mapped.filter(QLatin1String(library)).isEmpty()) << library << " is loaded";
    ::kill(pid_t(stream->processId()), SIGINT);
    EXPECT_EQ(finish(*stream).exitCode, 0);
}

TEST_F(Footprint, AScreenshotDrawsWithoutLoadingTheMovieEncoders)
{
    layOutDemo();
    // The loader names each library it opens in a file of its own for the process.
    const QString trace = home() + "/loader";
    const StandinRun shot = run({"io", kPhone, "screenshot", home() + "/shot.png"},
                                {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", trace}});
    ASSERT_EQ(shot.exitCode, 0) << describe(shot);
    QByteArray opened;
    for (const QString& name : QDir(home()).entryList({"loader.*"}, QDir::Files)) {
        QFile file(home() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        opened += file.readAll();
    }
    ASSERT_TRUE(opened.contains("xcrun-media")) << opened.toStdString();
    for (const char* library : {"libavcodec", "libavformat", "libswscale", "xcrun-movie"})
        EXPECT_FALSE(opened.contains(library)) << library << " is loaded";
}

} // namespace
} // namespace quorvel::test

// The screenshot capture service, over a scripted simctl and against the stand-in.
#include "CaptureTestSupport.h"
#include "StandinSupport.h"

#include "tools/capture/ScreenshotCaptureService.h"

#include "platform/StandardFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace quorvel {
namespace {

using namespace test;

// simctl as a capture sees it: each `io … screenshot <file>` runs `child` with the file's path.
class ScriptedScreenshots : public FakeRunClosure {
public:
    // Reruns on each screenshot command. The default plays a simctl that writes a picture and
    // exits with 0, and a test can swap in another child at any time, even after the service was
    // built from the closure.
    std::function<ProcessRunner::Result(const QString& file)> child = [](const QString& file) {
        writePNG(file);
        return ProcessRunner::Result(exitWith(0));
    };

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        // The output path is the last argument of the screenshot command, so the child gets just
        // that. An argument added after the file would break every script here.
        return child(arguments.last());
    }
};

class ScreenshotCaptureFixture : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedScreenshots simctl;
    QString folder() const { return dir.filePath("shots"); }
    // Members are initialised in the order they are declared, so `dir` and `simctl` must stay
    // above this line: the initialiser calls `folder()`, which reads `dir`, and takes the closure
    // from `simctl`.
    ScreenshotCaptureService service{simctl.closure(), folder()};

    std::expected<ScreenshotCapture, ScreenshotError> capture(bool booted = true)
    {
        return await(service.capture("UDID-1", "iPhone 15", booted));
    }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files); }
};

TEST_F(ScreenshotCaptureFixture, CapturesIntoAFreshPNGWithItsSizeAndRunsExactlyTheScreenshotCommand)
{
    const QDateTime before = QDateTime::currentDateTime();
    const auto first = capture();
    ASSERT_TRUE(first) << first.error().message().toStdString();
    ASSERT_EQ(simctl.calls.size(), 1u);
    const QString file = first->temporaryURL.toLocalFile();
    // The whole list is compared, so an extra flag or another order fails the test. The file has
    // to come from the result because its name differs for each capture.
    EXPECT_EQ(simctl.calls[0].arguments, QStringList({"simctl", "io", "UDID-1", "screenshot", file}));
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder());
    // 36 characters are 32 hexadecimal digits and 4 hyphens, a UUID without braces. The pattern
    // takes upper case only, so a lower-case name would not match.
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression("^[0-9A-F-]{36}\\.png$")));
    EXPECT_EQ(first->simulatorUDID, "UDID-1");
    EXPECT_EQ(first->simulatorName, "iPhone 15");
    EXPECT_EQ(first->pixelWidth, 30);
    EXPECT_EQ(first->pixelHeight, 60);
    EXPECT_EQ(first->fileSize, QFileInfo(file).size());
    // This capture is stamped by the real clock, so only a lower bound can be checked.
    EXPECT_GE(first->capturedAt, before);

    const auto second = capture();
    ASSERT_TRUE(second);
    EXPECT_NE(second->id, first->id);
    EXPECT_NE(second->temporaryURL, first->temporaryURL);
    // The service leaves the earlier file in place when it captures again. Dropping a superseded
    // capture is left to its caller.
    EXPECT_EQ(files().size(), 2);
}

TEST_F(ScreenshotCaptureFixture, EachFailureIsItsOwnError)
{
    using E = ScreenshotError;
    const struct {
        const char* name;
        std::function<ProcessRunner::Result(const QString&)> child;
        // Compared with its payload, so the rows also pin how the text is chosen. Error output is
        // trimmed, "   Invalid device: X  \n" becoming "Invalid device: X". When it is empty or
        // not UTF-8, the exit status is named instead, as in "simctl exited with status 2."
        ScreenshotError expected;
        // Files in the capture folder after the failure. It is 1 only where the child wrote a
        // picture and then exited with 1. After an exit with 0, a file that cannot be read as an
        // image is deleted, which gives 0.
        int filesLeft;
    } cases[] = {
        {"exit 3, silent", [](const QString&) { return ProcessRunner::Result(exitWith(3)); },
         E::SimctlFailed{"simctl exited with status 3."}, 0},
        {"exit 1 with a line between blanks",
         [](const QString&) { return ProcessRunner::Result(exitWith(1, {}, "   Invalid device: X  \n")); },
         E::SimctlFailed{"Invalid device: X"}, 0},
        {"not UTF-8", [](const QString&) { return ProcessRunner::Result(exitWith(2, {}, "\xff\xfe")); },
         E::SimctlFailed{"simctl exited with status 2."}, 0},
        {"killed", [](const QString&) { return ProcessRunner::Result(exitWith(9, {}, {}, true)); },
         E::SimctlFailed{"simctl was terminated by signal 9."}, 0},
        {"the runner fails",
         [](const QString&) {
             // Here the runner itself fails, so there is no exit status to report. Its own
             // message, with the 120 s limit in it, becomes the detail of the same SimctlFailed
             // error.
             return ProcessRunner::Result(std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{120})));
         },
         E::SimctlFailed{"The command timed out after 120 s."}, 0},
        {"a file left by a failing child stays",
         [](const QString& file) {
             writePNG(file);
             return ProcessRunner::Result(exitWith(1, {}, "boom"));
         },
         E::SimctlFailed{"boom"}, 1},
        {"success without a file", [](const QString&) { return ProcessRunner::Result(exitWith(0)); },
         E::OutputMissing{}, 0},
        {"an empty file",
         [](const QString& file) {
             // The file exists but holds no bytes, which counts as an invalid image and not as
             // missing output.
             writeFile(file, "");
             return ProcessRunner::Result(exitWith(0));
         },
         E::InvalidImage{}, 0},
        {"not an image",
         [](const QString& file) {
             writeFile(file, "this is no picture");
             return ProcessRunner::Result(exitWith(0));
         },
         E::InvalidImage{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row counts files, so it must start without those of the row before. The picture
        // kept in the "boom" case would otherwise make the next row find 1 file where it expects
        // 0.
        QDir(folder()).removeRecursively();
        simctl.child = c.child;
        const auto result = capture();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(files().size(), c.filesLeft);
    }
    // The message is the same fixed sentence whatever simctl said, so the details have to be
    // checked through the payload, as the loop does.
    EXPECT_EQ(ScreenshotError(E::SimctlFailed{"details"}).message(), "Screenshot capture failed.");
}

TEST_F(ScreenshotCaptureFixture, RefusesBeforeRunningAnythingWhenNotBootedOrTheFolderCannotBeMade)
{
    const auto notBooted = capture(false);
    EXPECT_EQ(notBooted.error(), ScreenshotError(ScreenshotError::SimulatorNotBooted{}));
    // The booted check comes before the folder is prepared, and building the service has not made
    // the folder either.
    EXPECT_FALSE(QFile::exists(folder())) << "no folder is made";

    writeFile(folder(), "a file where the folder goes");
    const auto blocked = capture();
    EXPECT_EQ(blocked.error(),
              ScreenshotError(ScreenshotError::TemporaryLocationUnavailable{"“" + folder() + "” is not a folder."}));
    // Covers both refusals: neither the simulator that is not booted nor the blocked folder got as
    // far as a simctl call.
    EXPECT_TRUE(simctl.calls.empty());
}

// A temporary folder that cannot be used is named, with what is wrong with it, below the message.
TEST(ScreenshotTemporaryFolder, AnUnusableOneIsNamedWithTheReason)
{
    TempDir dir;
    writeFile(dir.filePath("tmp"), "a file where the temporary folder goes");
    ScopedVariable tmp("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
    ScriptedScreenshots simctl;
    // With no folder given, the service picks one below the temporary root. Building it on an
    // unusable root still succeeds, and the problem comes out as the result of the capture.
    const ScreenshotCaptureService service(simctl.closure());
    const auto result = await(service.capture("UDID-1", "iPhone 15", true));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Couldn't prepare a temporary location for the screenshot.");
    // Looking up a path beneath a regular file fails with ENOTDIR, not with "no such file", so
    // that is the reason expected. The user id is part of the folder name, hence `getuid()`.
    EXPECT_EQ(result.error().detail(), QStringLiteral("The folder “%1/quorvel-%2” could not be checked: %3.")
                                           .arg(dir.filePath("tmp"))
                                           .arg(::getuid())
                                           .arg(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    EXPECT_TRUE(simctl.calls.empty());
}

TEST_F(ScreenshotCaptureFixture, AFolderOfItsOwnIsNewPerRunEmptiedAtBuildAndRemovedAtQuitOnlyWhenOwned)
{
    ScopedVariable tmp("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
    QDir().mkpath(dir.filePath("tmp"));
    const ScreenshotCaptureService first(simctl.closure());
    const ScreenshotCaptureService second(simctl.closure());
    EXPECT_TRUE(first.ownsTemporaryDirectory());
    // Two services in one process already get different folders, so one can remove its own without
    // touching the other's files.
    EXPECT_NE(first.temporaryDirectory(), second.temporaryDirectory());
    EXPECT_EQ(QFileInfo(first.temporaryDirectory()).absolutePath(), *StandardFolders::temporaryRoot() + "/Screenshots");
    // Puts a file into the folder first, so the removal below has to deal with a folder that is
    // not empty.
    ASSERT_TRUE(await(first.capture("U", "N", true)));
    first.removeTemporaryDirectory();
    EXPECT_FALSE(QFile::exists(first.temporaryDirectory()));

    // A folder handed in is emptied, hidden entries and sub-folders too, but never removed.
    writeFile(folder() + "/old.png", "x");
    writeFile(folder() + "/.hidden", "x");
    writeFile(folder() + "/sub/deep.png", "x");
    // Building the service is what empties the folder. No capture runs between here and the check
    // below.
    const ScreenshotCaptureService given(simctl.closure(), folder());
    EXPECT_FALSE(given.ownsTemporaryDirectory());
    // `Hidden` is needed for `.hidden` to count, and `NoDotAndDotDot` because the two dot entries
    // would otherwise make every folder look filled.
    EXPECT_TRUE(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    given.removeTemporaryDirectory();
    EXPECT_TRUE(QFileInfo(folder()).isDir());
}

TEST(ScreenshotImageSize, ReadsThePixelSizeFromTheFile)
{
    TempDir dir;
    writePNG(dir.filePath("a.png"), 1179, 2556);
    EXPECT_EQ(ScreenshotCaptureService::imagePixelSize(dir.filePath("a.png")), QSize(1179, 2556));
    writeFile(dir.filePath("b.png"), "nope");
    // A file that is no image and a path with no file both give an empty optional, so a caller
    // cannot tell them apart by this result.
    EXPECT_EQ(ScreenshotCaptureService::imagePixelSize(dir.filePath("b.png")), std::nullopt);
    EXPECT_EQ(ScreenshotCaptureService::imagePixelSize(dir.filePath("none.png")), std::nullopt);
}

#ifdef QUORVEL_STANDIN_XCRUN

using quorvel::test::demo::phone;

class StandinScreenshot : public ::testing::Test {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};

    void SetUp() override { ASSERT_TRUE(standin.layOutDemo()); }
};

TEST_F(StandinScreenshot, CapturesTheDeviceScreenAndReportsTheStandinsFaults)
{
    // Unlike the scripted tests above, this runs a real simctl runner, so arguments, exit status
    // and error output pass through an actual child process.
    const ScreenshotCaptureService service(makeSimctlRunner(), dir.filePath("shots"));
    const auto shot = await(service.capture(phone, "iPhone 15 Pro", true));
    ASSERT_TRUE(shot) << shot.error().message().toStdString();
    EXPECT_EQ(QSize(shot->pixelWidth, shot->pixelHeight), QSize(1179, 2556));

    const struct {
        const char* fault;
        ScreenshotError expected;
    } cases[] = {
        {"no-file", ScreenshotError::OutputMissing{}},
        {"not-image", ScreenshotError::InvalidImage{}},
        {"exit:1:Unable to capture", ScreenshotError::SimctlFailed{"Unable to capture"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Set for one pass of the loop only, so each fault is on its own and the unknown device
        // below is tried without one. In "exit:1:Unable to capture" the last part comes back as
        // the error text.
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", c.fault);
        const auto failed = await(service.capture(phone, "iPhone 15 Pro", true));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.expected);
    }
    EXPECT_EQ(QDir(dir.filePath("shots")).entryList(QDir::Files).size(), 1) << "only the good capture is kept";

    const auto unknown = await(service.capture("00000000-0000-0000-0000-000000000000", "Gone", true));
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error().is<ScreenshotError::SimctlFailed>());
}

#endif

} // namespace
} // namespace quorvel

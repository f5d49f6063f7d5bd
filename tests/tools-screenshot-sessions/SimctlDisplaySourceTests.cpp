/*
 * Runs the simctl display source against a scripted command runner, so the exact arguments,
 * timeouts and files of each command can be checked without a simulator. The source calls the
 * runner's closure, the closure records the call, and the current `answer` writes the output file
 * or returns a failure, which the source turns into a frame, a mask or an error. Because the
 * source and the test share one recorder, a test can swap `answer` between calls. The last two
 * tests cover the folders themselves: the clean-up of stale ones and the place of the default one.
 */
#include "tools/screenshot-sessions/AutoCaptureDetector.h"
#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/SimctlDisplaySource.h"

#include "simulator/Simctl.h"

#include "SelectionTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace quorvel {
namespace {

using test::await;
using test::exitWith;
using test::TempDir;
using test::writeFile;

const QString udid = QStringLiteral("UDID-1");

// A screen picture: a light background with a dark block, so that frames have something to show.
QImage screenPicture(int width, int height, QColor block = Qt::darkBlue)
{
    // At 390 × 844 the block starts at (97, 281) and measures 195 × 211, well below the top rows
    // that frame comparisons skip.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(235, 235, 240));
    QPainter painter(&picture);
    painter.fillRect(width / 4, height / 3, width / 2, height / 4, block);
    return picture;
}

// A scripted simctl for the display source: every call is recorded, and `answer` decides what
// the command does (write its file, fail) and returns.
struct ScriptedSimctl {
    struct Call {
        QString executable;
        QStringList arguments;
        double timeout = 0;
    };
    QList<Call> calls;
    std::function<ProcessRunner::Result(const QStringList& arguments)> answer;

    // The recorder is a by-value parameter, so the coroutine's frame holds its own reference. A
    // capture of the calling lambda would not be kept alive by the coroutine.
    static QCoro::Task<ProcessRunner::Result> run(std::shared_ptr<ScriptedSimctl> self, QString executable,
                                                  QStringList arguments, double timeout)
    {
        // Recorded before the answer is asked, so commands that fail are counted as well.
        self->calls.append({executable, arguments, timeout});
        co_return self->answer(arguments);
    }
    static SimctlRunner closure(const std::shared_ptr<ScriptedSimctl>& self)
    {
        // The stop token is ignored: a stopped caller still gets whatever `answer` returns, and it
        // is up to the source to notice the stop.
        return [self](ProcessRequest request, std::stop_token) {
            // None: the runner's default, which no command of the source may rely on.
            return run(self, request.executable, request.arguments, request.timeout.value_or(-1));
        };
    }
    // Matches whole arguments, so "--mask=alpha" does not count calls with "--mask=black".
    int count(const QString& option) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.arguments.contains(option); }));
    }
};

// Members are initialised in the order of declaration, and `source` needs `simctl` and `folder`,
// which in turn needs `temp`. SetUp can fill in `answer` later because the source's closure shares
// the recorder.
class DisplaySourceFixture : public ::testing::Test {
protected:
    TempDir temp;
    std::shared_ptr<ScriptedSimctl> simctl = std::make_shared<ScriptedSimctl>();
    // Just a path at this point; the folder is not made here, so a test can see the source make it
    // with its own permissions.
    QString folder = temp.filePath("observation/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    SimctlDisplaySource source{ScriptedSimctl::closure(simctl), folder};
    QImage screen = screenPicture(390, 844);

    void SetUp() override
    {
        // Writes the screen as the real tool would: JPEG or PNG, the shape in the alpha channel.
        simctl->answer = [this](const QStringList& arguments) -> ProcessRunner::Result {
            // Each screenshot command ends with its output path, so the fake needs no further
            // parsing.
            const QString file = arguments.last();
            QImage picture = screen;
            // One clear pixel in the corner stands for the area outside the screen's shape. The
            // mask test finds it again as index 0. Without the conversion the RGB32 picture would
            // have no alpha to store.
            if (arguments.contains("--mask=alpha")) {
                picture = picture.convertToFormat(QImage::Format_ARGB32);
                picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
            }
            picture.save(file, arguments.contains("--type=jpeg") ? "JPEG" : "PNG");
            return exitWith(0);
        };
    }
};

TEST_F(DisplaySourceFixture, observationsRunTheMaskedJPEGCommandIntoAPrivateFolder)
{
    const auto frame = await(source.observeFrame(udid, {}));
    ASSERT_TRUE(frame);
    // The longer side becomes 160, and 390 × 160 / 844 = 73.9 ends as 73.
    EXPECT_EQ(frame->width, 73);
    EXPECT_EQ(frame->height, 160);
    ASSERT_EQ(simctl->calls.size(), 1);
    EXPECT_EQ(simctl->calls[0].executable, simctlExecutable());
    EXPECT_EQ(simctl->calls[0].arguments, (QStringList{"simctl", "io", udid, "screenshot", "--type=jpeg",
                                                       "--mask=black", folder + "/observation.jpg"}));
    EXPECT_EQ(simctl->calls[0].timeout, 15.0);
    // Owner access alone, as the folder holds pictures of the screen.
    EXPECT_EQ(test::modeOf(folder), 0700u);
    EXPECT_TRUE(QFileInfo::exists(folder + "/observation.jpg")); // kept for the next one to overwrite

    source.removeObservationDirectory();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(DisplaySourceFixture, failedCommandsAreCaptureFailuresAndAStopIsACancellation)
{
    struct Case {
        const char* name;
        std::function<ProcessRunner::Result(const QStringList&)> answer;
        DisplaySourceError expected;
    };
    const Case cases[] = {
        {"nonZeroExit", [](const QStringList&) { return ProcessRunner::Result(exitWith(149)); },
         DisplaySourceError::CaptureFailed{}},
        {"noFile", [](const QStringList&) { return ProcessRunner::Result(exitWith(0)); }, DisplaySourceError::CaptureFailed{}},
        {"timedOut",
         [](const QStringList&) { return ProcessRunner::Result(std::unexpected(ProcessRunnerError::TimedOut{.after = 15})); },
         DisplaySourceError::CaptureFailed{}},
        {"notAPicture",
         [](const QStringList& arguments) {
             // The exit code is 0 here, so the failure has to come from reading the file.
             writeFile(arguments.last(), "garbage");
             return ProcessRunner::Result(exitWith(0));
         },
         DisplaySourceError::CaptureFailed{}},
        {"cancelled",
         [](const QStringList&) { return ProcessRunner::Result(std::unexpected(ProcessRunnerError::Cancelled{})); },
         DisplaySourceError::Cancelled{}},
    };
    for (const Case& c : cases) {
        // Each case starts without an observation file, so a picture left by an earlier one cannot
        // pass for the output of this command.
        QFile::remove(folder + "/observation.jpg");
        simctl->answer = c.answer;
        const auto frame = await(source.observeFrame(udid, {}));
        ASSERT_FALSE(frame) << c.name;
        EXPECT_EQ(frame.error(), c.expected) << c.name;
    }

    // Any failure of a stopped caller is a cancellation.
    std::stop_source stop;
    // The runner reports a timeout, which the table above maps to CaptureFailed; with the stop
    // requested beforehand the same error has to become Cancelled.
    stop.request_stop();
    simctl->answer = [](const QStringList&) { return ProcessRunner::Result(std::unexpected(ProcessRunnerError::TimedOut{})); };
    EXPECT_EQ(await(source.captureScreenshot(udid, temp.filePath("x.png"), stop.get_token())).error(),
              DisplaySourceError(DisplaySourceError::Cancelled{}));
    // The observation folder cannot be made: the file system's error, not a capture failure.
    writeFile(temp.filePath("blocked"), "x");
    // The parent of this folder is a regular file, so making the folder fails whatever the user's
    // rights are.
    SimctlDisplaySource blocked(ScriptedSimctl::closure(simctl), temp.filePath("blocked/folder"));
    const auto frame = await(blocked.observeFrame(udid, {}));
    ASSERT_FALSE(frame);
    EXPECT_TRUE(frame.error().is<DisplaySourceError::FolderUnavailable>());
}

TEST_F(DisplaySourceFixture, capturesArePlainPNGsAtTheCallersPath)
{
    const QString file = temp.filePath("incoming/capture.png");
    // The scripted tool saves with QImage, which does not make missing folders.
    QDir().mkpath(temp.filePath("incoming"));
    ASSERT_TRUE(await(source.captureScreenshot(udid, file, {})));
    EXPECT_EQ(simctl->calls.last().arguments, (QStringList{"simctl", "io", udid, "screenshot", "--type=png", file}));
    EXPECT_EQ(simctl->calls.last().timeout, 15.0);
    EXPECT_EQ(imagePixelSize(file), QSize(390, 844));
}

TEST_F(DisplaySourceFixture, theMaskIsFetchedOncePerSizeAndItsFileNeverStays)
{
    const QString capture = temp.filePath("capture.png");
    ASSERT_TRUE(screen.save(capture));
    // The first comparison at this size finds no mask in the cache, so it runs one extra command
    // and deletes the file after reading it.
    const auto first = await(source.comparisonFrame(capture, udid, {}));
    ASSERT_TRUE(first);
    EXPECT_EQ(simctl->count("--mask=alpha"), 1);
    EXPECT_EQ(simctl->calls.last().arguments,
              (QStringList{"simctl", "io", udid, "screenshot", "--type=png", "--mask=alpha", folder + "/mask.png"}));
    EXPECT_FALSE(QFileInfo::exists(folder + "/mask.png"));
    const auto cached = source.cachedMask("390x844");
    ASSERT_TRUE(cached);
    // Index 0 is the corner pixel that SetUp's answer made transparent.
    EXPECT_EQ(cached->outside, std::vector<int>{0});

    EXPECT_EQ(await(source.comparisonFrame(capture, udid, {})), first);
    EXPECT_EQ(simctl->count("--mask=alpha"), 1); // served from the cache

    // A failed fetch is retried next time; a shape of another size is neither kept nor used.
    const QString small = temp.filePath("small.png");
    ASSERT_TRUE(screenPicture(200, 400).save(small));
    // The mask command succeeds but its file is unreadable. The capture still gives a frame,
    // without a mask, and nothing is cached that would stop the next attempt.
    simctl->answer = [](const QStringList& arguments) {
        writeFile(arguments.last(), "not a picture");
        return ProcessRunner::Result(exitWith(0));
    };
    EXPECT_TRUE(await(source.comparisonFrame(small, udid, {})));
    EXPECT_FALSE(QFileInfo::exists(folder + "/mask.png"));
    // Now the file is a good picture, but of 390 × 844 for a capture of 200 × 400. The frame is
    // made without it.
    simctl->answer = [](const QStringList& arguments) {
        screenPicture(390, 844).save(arguments.last());
        return ProcessRunner::Result(exitWith(0));
    };
    EXPECT_TRUE(await(source.comparisonFrame(small, udid, {})));
    // One fetch for the large size and two for the small one, as neither of those two left a mask
    // in the cache.
    EXPECT_EQ(simctl->count("--mask=alpha"), 3);
    EXPECT_FALSE(source.cachedMask("200x400"));

    // A capture that is no picture gives no frame and runs nothing.
    writeFile(temp.filePath("bad.png"), "x");
    EXPECT_FALSE(await(source.comparisonFrame(temp.filePath("bad.png"), udid, {})));
    EXPECT_EQ(simctl->calls.size(), 3);
}

// The two frames take different routes: one from a JPEG that the tool masked in black, the other
// from a PNG with the mask applied afterwards. JPEG loss and scaling may change some pixels, so
// the test allows the fraction that the detector itself accepts.
TEST_F(DisplaySourceFixture, aComparisonFrameMatchesTheObservationOfTheSameScreen)
{
    const auto observed = await(source.observeFrame(udid, {}));
    const QString capture = temp.filePath("capture.png");
    ASSERT_TRUE(screen.save(capture));
    const auto compared = await(source.comparisonFrame(capture, udid, {}));
    ASSERT_TRUE(observed && compared);
    const FrameDifference difference = observed->difference(*compared);
    // Checked before the division, because frames that cannot be compared have a compared count of
    // 0.
    ASSERT_TRUE(difference.isComparable);
    EXPECT_LE(double(difference.changedCount) / double(difference.comparedCount),
              AutoCaptureConfiguration::standard().captureMatchFraction);
}

TEST(ObservationCleanupTest, removesOnlyUUIDNamedEntriesOlderThanADay)
{
    TempDir temp;
    const QString root = temp.filePath("SessionObservation");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Sets the age on the folder after writing the file into it, as adding an entry renews the
    // folder's modification time.
    auto aged = [&](const QString& name, qint64 secondsOld) {
        const QString path = root + u'/' + name;
        writeFile(path + "/observation.jpg", "x");
        const qint64 when = now.toSecsSinceEpoch() - secondsOld;
        struct timeval times[2] = {{when, 0}, {when, 0}};
        ::utimes(QFile::encodeName(path).constData(), times);
        return path;
    };
    // One second past the limit of 86400, in upper and lower case; the entry at exactly 86400 has
    // to stay. "notes" is far older but has no UUID name.
    const QString stale = aged("0D9F6C2E-5B1A-4C3D-8E7F-112233445566", 86401);
    const QString lowerStale = aged("0d9f6c2e-5b1a-4c3d-8e7f-112233445567", 86401);
    const QString exactlyADay = aged("0D9F6C2E-5B1A-4C3D-8E7F-112233445568", 86400);
    const QString notes = aged("notes", 900000);
    // A link under a UUID name is removed itself; what it points to stays.
    const QString target = temp.filePath("kept");
    writeFile(target + "/file", "x");
    const QString link = root + "/0D9F6C2E-5B1A-4C3D-8E7F-112233445569";
    QFile::link(target, link);
    const qint64 when = now.toSecsSinceEpoch() - 90000;
    // lutimes sets the time of the link itself; utimes would follow it and age the target instead.
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ::lutimes(QFile::encodeName(link).constData(), times);

    // The time is cut to whole seconds like the ages above. A leftover fraction would make the
    // entry of exactly a day a little older than a day, and it would be removed.
    SimctlDisplaySource::removeStaleObservationDirectories(QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch()), root);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(lowerStale));
    EXPECT_TRUE(QFileInfo::exists(exactlyADay));
    EXPECT_TRUE(QFileInfo::exists(notes));
    // Asks about the link itself, since exists() would follow it to the target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + "/file"));

    // A root that is missing, or a link to a folder, is left alone.
    SimctlDisplaySource::removeStaleObservationDirectories(now, temp.filePath("missing"));
    QFile::link(root, temp.filePath("linked-root"));
    // Thirty days on, the remaining UUID folder is well past the limit, so its survival shows that
    // the linked root was not entered.
    SimctlDisplaySource::removeStaleObservationDirectories(now.addDays(30), temp.filePath("linked-root"));
    EXPECT_TRUE(QFileInfo::exists(exactlyADay));
}

TEST(ObservationFolderTest, theDefaultFolderLiesBelowThePrivateTemporaryRoot)
{
    TempDir temp;
    // Has to be set before the source is made, which picks its default folder on construction.
    test::ScopedVariable tmp("TMPDIR", QFile::encodeName(temp.path()));
    // This recorder has no answer, so running a command would throw; construction alone must not
    // run one.
    SimctlDisplaySource source(ScriptedSimctl::closure(std::make_shared<ScriptedSimctl>()));
    EXPECT_TRUE(source.observationDirectory().startsWith(SimctlDisplaySource::observationRoot() + u'/'));
    EXPECT_TRUE(uuidFromCanonicalText(QFileInfo(source.observationDirectory()).fileName()));
    EXPECT_FALSE(QFileInfo::exists(source.observationDirectory())); // made by the first observation
}

} // namespace
} // namespace quorvel

// The updater against the loopback HTTPS server: feed checks, verified downloads, the reminder and
// the schedule.

#include "LoopbackHTTPSServer.h"

#include "platform/UserDefaults.h"
#include "telemetry/FeedSoftwareUpdater.h"
#include "telemetry/SoftwareUpdateWindow.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Model = SoftwareUpdateModel;

// How long this thread has waited for a processor, in milliseconds (the kernel's scheduler
// statistics); 0 where the kernel does not say.
qint64 waitedForProcessorMs()
{
    QFile statistics(QStringLiteral("/proc/thread-self/schedstat"));
    if (!statistics.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the time spent runnable but not running, in nanoseconds: "5000000
    // 12000000 40" gives 12.
    const QList<QByteArray> fields = statistics.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() / 1'000'000 : 0;
}

// A feed of one release and its download, signed by a key made for the test.
class SoftwareUpdaterTest : public ::testing::Test {
protected:
    // One server serves a whole suite, since each start costs a certificate and a process. The
    // folder comes first because the server is given its path.
    static void SetUpTestSuite()
    {
        files = new TempDir;
        server = new LoopbackHTTPSServer(files->path());
    }
    static void TearDownTestSuite()
    {
        // The server goes before the folder it serves from. Resetting both pointers to null lets
        // the suite of the derived fixture, which shares these statics, set them up again.
        delete std::exchange(server, nullptr);
        delete std::exchange(files, nullptr);
    }

    static inline TempDir* files = nullptr;
    static inline LoopbackHTTPSServer* server = nullptr;
    // Each test gets a fresh key, so a feed signed with it verifies only against options() of the
    // same test.
    Ed25519TestKey key;
    TempDir downloads;
    QStringList revealed;
    // 30 bytes repeated 200 times make 6000 bytes, the size that the length and trickle tests
    // count on.
    const QByteArray release = QByteArray("Quorvel 0.2.0 release archive\n").repeated(200);

    // Publishes a feed whose one item has the given build and enclosure details.
    QUrl publish(const QByteArray& build, qint64 length = -1, std::optional<QByteArray> signature = std::nullopt,
                 const QByteArray& enclosureName = "Quorvel-0.2.0.tar.gz", const QString& served = "/files/")
    {
        // The counter gives each feed a name of its own, so a test can publish several and check
        // them later without one overwriting another.
        static int feeds = 0;
        // The archive is written under this fixed name whatever enclosureName says. A feed that
        // names another file therefore points at one that this method never wrote.
        writeFile(files->filePath("Quorvel-0.2.0.tar.gz"), release);
        const QByteArray url = server->url(served + enclosureName).toEncoded();
        // A negative length stands for the archive's true size and a missing signature for a valid
        // one by this test's key, so a caller spoils just the detail it wants to see rejected.
        const QByteArray feed =
            R"(<?xml version="1.0" encoding="utf-8"?><rss version="2.0" xmlns:quorvel="urn:quorvel:update-feed">)"
            "<channel><title>Quorvel</title><item><title>Quorvel 0.2.0</title>"
            "<quorvel:version>0.2.0</quorvel:version><quorvel:build>"
            + build + "</quorvel:build><link>https://updates.example/notes/0.2.0</link><enclosure url=\"" + url
            + "\" length=\"" + QByteArray::number(length < 0 ? release.size() : length)
            + "\" type=\"application/gzip\" quorvel:edSignature=\"" + signature.value_or(key.sign(release)).toBase64()
            + "\"/></item></channel></rss>";
        const QString name = "feed-" + QString::number(++feeds) + ".xml";
        writeFile(files->filePath(name), feed);
        return server->url("/files/" + name);
    }

    Model::Options options(const QUrl& feed)
    {
        // The callbacks capture the fixture, so a model must not outlive its test. Revealing a
        // file only records its path, which lets tests check that nothing was revealed. Build "1"
        // is the baseline that published builds are compared with.
        return {
            .configuration = {feed, QString::fromLatin1(key.publicKey().toBase64())},
            .currentVersion = "0.1.0",
            .currentBuild = "1",
            .trustedCertificatesFile = server->trustedCertificatesFile(),
            .downloadsFolder = [this] { return downloads.filePath("Downloads"); },
            .reveal = [this](const QString& path) { revealed << path; },
        };
    }

    // Hidden files are listed too, so a partial download left under a dotted name would be
    // noticed. A folder that does not exist gives an empty list.
    QStringList downloaded() const { return QDir(downloads.filePath("Downloads")).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(SoftwareUpdaterTest, onlyANewerBuildIsOffered)
{
    ASSERT_TRUE(server->isRunning());
    // Builds compare by their numeric parts, with a missing part counting as zero: "1.1" is newer
    // than the current "1", while "1.0" equals it and is not offered.
    const std::pair<QByteArray, bool> rows[]{{"2", true}, {"1", false}, {"0", false}, {"1.1", true}, {"1.0", false}};
    for (const auto& [build, offered] : rows) {
        SCOPED_TRACE(build.toStdString());
        Model model(options(publish(build)));
        await(model.check());
        if (offered) {
            const auto* available = std::get_if<Model::Available>(&model.state());
            ASSERT_NE(available, nullptr);
            EXPECT_EQ(available->item.version, "0.2.0");
            EXPECT_EQ(available->item.build, build);
        } else {
            EXPECT_TRUE(std::holds_alternative<Model::UpToDate>(model.state()));
        }
    }
}

TEST_F(SoftwareUpdaterTest, aVerifiedDownloadIsMovedToDownloadsWithoutReplacingAndRevealed)
{
    ASSERT_TRUE(server->isRunning());
    // The name is already taken, so the download has to be saved under another one. The number
    // goes before the whole ".tar.gz", not just before ".gz", which gives "Quorvel-0.2.0
    // 2.tar.gz".
    writeFile(downloads.filePath("Downloads/Quorvel-0.2.0.tar.gz"), "the user's own file");
    Model model(options(publish("2")));
    await(model.check());
    ASSERT_TRUE(std::holds_alternative<Model::Available>(model.state()));
    std::vector<qint64> progress;
    // Connected after the check and before the download, so that no progress is missed. The state
    // is read while the signal is being emitted, because a later change would replace it.
    QObject::connect(&model, &Model::stateChanged, [&] {
        if (const auto* downloading = std::get_if<Model::Downloading>(&model.state()))
            progress.push_back(downloading->received);
    });
    await(model.download());

    const auto* saved = std::get_if<Model::Saved>(&model.state());
    ASSERT_NE(saved, nullptr) << (std::holds_alternative<Model::Failed>(model.state())
                                      ? std::get<Model::Failed>(model.state()).error.message().toStdString()
                                      : "");
    EXPECT_EQ(saved->path, downloads.filePath("Downloads/Quorvel-0.2.0 2.tar.gz"));
    EXPECT_EQ(readFile(saved->path), release);
    EXPECT_EQ(readFile(downloads.filePath("Downloads/Quorvel-0.2.0.tar.gz")), "the user's own file");
    EXPECT_EQ(revealed, QStringList{saved->path});
    ASSERT_FALSE(progress.empty());
    // The last progress report must be the full 6000 bytes, not the last one that happened to fall
    // on some interval.
    EXPECT_EQ(progress.back(), release.size());
    EXPECT_EQ(downloaded().size(), 2); // nothing else was left there
}

TEST_F(SoftwareUpdaterTest, aDownloadThatFailsACheckIsNotKept)
{
    ASSERT_TRUE(server->isRunning());
    // A valid key pair whose public half is not in the options: its signatures are well formed but
    // must not verify.
    const Ed25519TestKey stranger;
    struct Row {
        const char* name;
        QUrl feed;
        SoftwareUpdateError::Code code;
    };
    // All the feeds are published before the first is checked. That works because each call
    // rewrites the archive with the same 6000 bytes. The first two rows announce 6001 and 5999
    // bytes, so a difference of one byte either way must be noticed.
    const Row rows[]{
        {"announced longer", publish("2", release.size() + 1), SoftwareUpdateError::Code::wrongLength},
        {"announced shorter", publish("2", release.size() - 1), SoftwareUpdateError::Code::wrongLength},
        {"signed by another key", publish("2", -1, stranger.sign(release)), SoftwareUpdateError::Code::badSignature},
        {"signature of other bytes", publish("2", -1, key.sign("something else")),
         SoftwareUpdateError::Code::badSignature},
        {"missing on the server", publish("2", -1, std::nullopt, "Gone.tar.gz"),
         SoftwareUpdateError::Code::downloadStatus},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Model model(options(row.feed));
        await(model.check());
        // The check has to succeed in each row: these faults lie in the download, and a feed
        // refused earlier would leave the download's own checks untested.
        ASSERT_TRUE(std::holds_alternative<Model::Available>(model.state()));
        await(model.download());
        const auto* failed = std::get_if<Model::Failed>(&model.state());
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->error.code, row.code);
        EXPECT_TRUE(failed->error.message().endsWith("Nothing was kept, nothing was opened.")
                    || failed->error.message().endsWith("Nothing was kept."));
        // The rows share one downloads folder, so a file kept by an earlier row would show up here
        // too.
        EXPECT_TRUE(downloaded().isEmpty());
        EXPECT_TRUE(revealed.isEmpty());
    }
}

TEST_F(SoftwareUpdaterTest, anUnreadableFeedSaysWhy)
{
    ASSERT_TRUE(server->isRunning());
    writeFile(files->filePath("broken.xml"), "<rss><channel><item>");
    // The redirect row expects status 302 itself as the error, which shows that the updater does
    // not follow the redirect to another address.
    const std::tuple<const char*, QUrl, SoftwareUpdateError::Code, QString> rows[]{
        {"malformed XML", server->url("/files/broken.xml"), SoftwareUpdateError::Code::malformedFeed,
         "The update feed can't be read: it is not well-formed XML"},
        {"a server error", server->url("/status/500/feed.xml"), SoftwareUpdateError::Code::feedStatus,
         "The update server answered with status 500."},
        {"a redirect", server->url("/redirect/feed.xml"), SoftwareUpdateError::Code::feedStatus,
         "The update server answered with status 302."},
    };
    for (const auto& [name, feed, code, message] : rows) {
        SCOPED_TRACE(name);
        Model model(options(feed));
        await(model.check());
        const auto* failed = std::get_if<Model::Failed>(&model.state());
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->error.code, code);
        // Only the start is compared, since the text for malformed XML may go on with details from
        // the parser.
        EXPECT_TRUE(failed->error.message().startsWith(message)) << failed->error.message().toStdString();
    }
}

// Whoever serves the feed decides what it holds: 80,000 attributes on an item (849 KiB) kept the
// event loop from running for many seconds while they were parsed.
TEST_F(SoftwareUpdaterTest, aHostileFeedNeverStallsTheEventLoop)
{
    ASSERT_TRUE(server->isRunning());
    QByteArray attributes;
    // The names a0 to a79999 all differ. A repeated attribute would make the XML malformed and end
    // the parse for another reason than the one tested.
    for (int i = 0; i < 80'000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    writeFile(files->filePath("crowded.xml"),
              R"(<?xml version="1.0"?><rss version="2.0"><channel><item)" + attributes + "></item></channel></rss>");
    Model model(options(server->url("/files/crowded.xml")));

    // A pause counts the time this thread could have run: what it spent waiting for a processor on
    // a busy machine is left out.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    // The kernel's count runs from the start of the thread, so only differences between two
    // readings mean anything. It is kept per thread, so the readings must be taken on the thread
    // that runs the event loop.
    qint64 lastWaited = waitedForProcessorMs();
    qint64 longestPause = 0;
    const auto tick = [&] {
        const qint64 now = clock.elapsed();
        const qint64 waited = waitedForProcessorMs();
        // A gap of 50 ms between ticks with 30 ms of it spent waiting for a processor counts as a
        // pause of 20 ms.
        longestPause = std::max(longestPause, (now - lastTick) - (waited - lastWaited));
        lastTick = now;
        lastWaited = waited;
    };
    // The timer can fire only when the event loop gets to run, so a parse that blocks the loop
    // shows up as a long gap between two ticks.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, tick);
    probe.start(20);
    await(model.check());
    // One more tick by hand takes in the stretch since the timer last fired, so that a stall right
    // at the end of the check is counted.
    tick();

    EXPECT_LT(longestPause, 1000);
    const auto* failed = std::get_if<Model::Failed>(&model.state());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->error.message(),
              "The update feed can't be read: it has an element with more than 64 attributes.");
}

// A server that sends one byte now and then never trips the idle limit; the time limit ends it.
TEST_F(SoftwareUpdaterTest, aTrickledDownloadEndsAtTheTimeLimit)
{
    ASSERT_TRUE(server->isRunning());
    // The feed itself is served normally and only its enclosure goes through the trickling path,
    // so the check is quick and the limit applies to the download alone.
    Model::Options trickled = options(publish("2", -1, std::nullopt, "Quorvel-0.2.0.tar.gz", "/trickle/100/"));
    trickled.downloadTimeLimit = std::chrono::milliseconds(1500);
    Model model(trickled);
    await(model.check());
    ASSERT_TRUE(std::holds_alternative<Model::Available>(model.state()));

    // At one byte a tenth of a second the whole download would take ten minutes.
    QElapsedTimer clock;
    clock.start();
    // The task is held rather than awaited at once, so that the wait for the model to become idle
    // is a separate step with its own condition.
    auto downloading = model.download();
    WAIT_UNTIL(!model.isBusy());
    // A coarse Qt timer may be off by 5 percent, which is 75 ms of the 1500 set above, so 1400
    // leaves room for it and still shows that the download was not ended early.
    EXPECT_GE(clock.elapsed(), 1400); // the limit's own length, less the coarse timer's slack
    const auto* failed = std::get_if<Model::Failed>(&model.state());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->error.code, SoftwareUpdateError::Code::downloadFailed);
    EXPECT_EQ(failed->error.message(), "The update couldn't be downloaded (Operation canceled). Nothing was kept.");
    EXPECT_TRUE(downloaded().isEmpty());
    // Awaiting the held task lets its coroutine finish while the model it works on still exists.
    await(std::move(downloading));
}

// Adds stored settings and a clock the test controls, so that reminders and due dates can be
// checked without real time passing.
class FeedSoftwareUpdaterTest : public SoftwareUpdaterTest {
protected:
    TempDir settings;
    // Declared after its folder, so it is built once the folder exists and destroyed before the
    // folder is.
    UserDefaults defaults{settings.filePath("Quorvel.plist")};
    // This clock stands still, so dates computed from it can be compared for equality. It holds
    // whole seconds.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);

    std::unique_ptr<FeedSoftwareUpdater> make(const QUrl& feed)
    {
        // The updater gets a pointer to the defaults and callbacks into the fixture, so it must be
        // destroyed before the test ends. The clock is read at each call rather than copied once.
        return std::make_unique<FeedSoftwareUpdater>(FeedSoftwareUpdater::Options{
            .model = options(feed),
            .defaults = &defaults,
            .now = [this] { return now; },
        });
    }
};

TEST_F(FeedSoftwareUpdaterTest, aScheduledFindSetsAQuietReminderThatTheUsersCheckClears)
{
    ASSERT_TRUE(server->isRunning());
    const auto updater = make(publish("2"));
    int calls = 0;
    updater->setOnUpdateReminderChange([&] { ++calls; });

    await(updater->runScheduledCheck());
    EXPECT_TRUE(updater->hasUpdateReminder());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(updater->window(), nullptr); // nothing was shown
    // The same update is found again. The reminder is already set, and the callback reports
    // changes, not finds.
    await(updater->runScheduledCheck());
    EXPECT_EQ(calls, 1); // no change, no call

    // The user's check shows the window and clears the reminder; it never sets it.
    updater->checkForUpdates();
    // The reminder is gone as soon as the call returns, while the check it started is still
    // running, as canCheckForUpdates() shows below.
    EXPECT_FALSE(updater->hasUpdateReminder());
    EXPECT_EQ(calls, 2);
    ASSERT_NE(updater->window(), nullptr);
    EXPECT_TRUE(updater->window()->isVisible());
    EXPECT_FALSE(updater->canCheckForUpdates()); // the check runs
    ASSERT_TRUE(runEventsUntil([&] { return updater->canCheckForUpdates(); }));
    // The user's check did find the update, yet the reminder stays off and the count stays at 2,
    // because the window already shows the result.
    EXPECT_TRUE(std::holds_alternative<Model::Available>(updater->model().state()));
    EXPECT_FALSE(updater->hasUpdateReminder());
    EXPECT_EQ(calls, 2);

    // A scheduled find while the window is open waits; closing the window ends the session.
    await(updater->runScheduledCheck());
    // The open window holds the reminder back, even though the scheduled check ran to its end.
    EXPECT_FALSE(updater->hasUpdateReminder());
    updater->window()->close();
    EXPECT_EQ(calls, 2); // no reminder: closing changes nothing
}

TEST_F(FeedSoftwareUpdaterTest, closingTheWindowClearsAReminder)
{
    ASSERT_TRUE(server->isRunning());
    const auto updater = make(publish("2"));
    int calls = 0;
    updater->setOnUpdateReminderChange([&] { ++calls; });
    updater->checkForUpdates();
    ASSERT_TRUE(runEventsUntil([&] { return updater->canCheckForUpdates(); }));
    // Hiding sends no close event, so the session does not end the way it does with close(). With
    // the window out of sight, a scheduled find sets the reminder again.
    updater->window()->hide();
    await(updater->runScheduledCheck());
    EXPECT_TRUE(updater->hasUpdateReminder());
    updater->checkForUpdates();
    EXPECT_FALSE(updater->hasUpdateReminder());
    ASSERT_TRUE(runEventsUntil([&] { return updater->canCheckForUpdates(); }));
    updater->window()->hide();
    await(updater->runScheduledCheck());
    ASSERT_TRUE(updater->hasUpdateReminder());
    // The window is shown directly because checkForUpdates() would clear the reminder itself, and
    // this part is about what closing does.
    updater->window()->show();
    updater->window()->close();
    EXPECT_FALSE(updater->hasUpdateReminder());

    // An up-to-date check leaves no reminder.
    const auto current = make(publish("1"));
    // Build "1" equals the current build, so the check succeeds but has nothing to remind of.
    await(current->runScheduledCheck());
    EXPECT_FALSE(current->hasUpdateReminder());
}

TEST_F(FeedSoftwareUpdaterTest, checksAreDueADayAfterTheLastOneAndNeverAtLaunch)
{
    // No check is run here, only the due date is read. Each make() builds a new updater that takes
    // the standing clock as its launch time.
    const QUrl feed("https://updates.example/feed.xml");
    const qint64 hour = 3600;
    // Nothing stored: a day after launch.
    EXPECT_EQ(make(feed)->nextScheduledCheck(), now.addSecs(24 * hour));
    // A recent check: a day after it.
    defaults.setDate(FeedSoftwareUpdater::lastCheckKey, now.addSecs(-3 * hour));
    // The last check was 3 hours ago, so 24 - 3 = 21 hours remain.
    EXPECT_EQ(make(feed)->nextScheduledCheck(), now.addSecs(21 * hour));
    // Overdue: an hour after launch, not at once.
    defaults.setDate(FeedSoftwareUpdater::lastCheckKey, now.addSecs(-72 * hour));
    // A day after the last check was 48 hours ago. A date in the past is moved to an hour from
    // now.
    EXPECT_EQ(make(feed)->nextScheduledCheck(), now.addSecs(hour));
}

TEST_F(FeedSoftwareUpdaterTest, aCheckIsStoredAndTheNextOneCountedFromIt)
{
    ASSERT_TRUE(server->isRunning());
    const auto updater = make(publish("1"));
    await(updater->runScheduledCheck());
    // The date is stored even though the check found nothing newer, so an up-to-date result also
    // puts off the next check by a day.
    EXPECT_EQ(**defaults.date(FeedSoftwareUpdater::lastCheckKey), now);
    EXPECT_EQ(updater->nextScheduledCheck(), now.addSecs(24 * 3600));
}

TEST_F(SoftwareUpdaterTest, theWindowFollowsTheModel)
{
    ASSERT_TRUE(server->isRunning());
    Model model(options(publish("2")));
    // The window refers to the model, so it is declared after it and destroyed first.
    SoftwareUpdateWindow window(model);
    // Qt reports a child as visible only when its window is shown, so the visibility checks below
    // would mean nothing without this.
    window.show();
    EXPECT_EQ(window.windowTitle(), "Software Update");
    // No check has started yet: the window shows this headline for a model in its initial state.
    EXPECT_EQ(window.headline()->text(), "Checking for Updates\u2026");
    EXPECT_FALSE(window.downloadButton()->isVisible());

    await(model.check());
    EXPECT_EQ(window.headline()->text(), "Quorvel 0.2.0 is available");
    EXPECT_TRUE(window.message()->text().startsWith("You have Quorvel 0.1.0 (1)."));
    EXPECT_TRUE(window.downloadButton()->isVisible());
    EXPECT_TRUE(window.releaseNotesButton()->isVisible());
    // In a dialog, Enter presses an auto-default button. With it off, Enter cannot start a
    // download by accident.
    EXPECT_FALSE(window.downloadButton()->autoDefault());

    window.downloadButton()->click();
    // The click is handled before click() returns, so the progress bar must be visible without the
    // event loop having run.
    EXPECT_TRUE(window.progress()->isVisible());
    EXPECT_TRUE(window.headline()->text().startsWith("Downloading Quorvel 0.2.0"));
    ASSERT_TRUE(runEventsUntil([&] { return std::holds_alternative<Model::Saved>(model.state()); }));
    EXPECT_EQ(window.headline()->text(), "Quorvel 0.2.0 was downloaded");
    // The downloads folder is empty in this test, so the file keeps its plain name without an
    // added number.
    EXPECT_TRUE(window.message()->text().contains("\u201CQuorvel-0.2.0.tar.gz\u201D"));
    EXPECT_FALSE(window.downloadButton()->isVisible());
    EXPECT_FALSE(window.progress()->isVisible());
}

} // namespace
} // namespace quorvel

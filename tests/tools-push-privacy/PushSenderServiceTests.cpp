// Delivering a payload through a private temporary file and `simctl push`, with a scripted child.
#include "PushPrivacyTestSupport.h"

#include "tools/push-privacy/PushSenderService.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace quorvel::test {
namespace {

const QString pushUDID = demo::phone;
const QString pushBundle = QStringLiteral("com.example.Notes");
// The leading spaces, the final newline and the plain slash are there to be lost: trimming or
// writing the JSON anew would change the bytes.
const QString payload = QStringLiteral("  {\"aps\":{\"alert\":\"Hi/there\"}}\n");

// simctl push, answered as scripted; it reads the file it is handed while it runs, as simctl would.
class FakePush : public FakeRunClosure {
public:
    std::optional<ProcessRunner::Result> reply = exitWith(0); // nothing: wait for a stop
    // Stays empty when the file could not be opened, so a missing file differs from an empty one.
    std::optional<QByteArray> fileBytes;
    QString folder;
    unsigned folderMode = 0;

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        // The arguments are simctl, push, device, app and file path, so the path is at index 4. A
        // shorter list gives an empty path and no bytes.
        QFile file(arguments.value(4));
        if (file.open(QIODevice::ReadOnly))
            fileBytes = file.readAll();
        folder = QFileInfo(arguments.value(4)).absolutePath();
        folderMode = modeOf(folder);
        return reply;
    }
};

// Makes writes of regular files fail past a few bytes while it lives (SIGXFSZ ignored, so a write
// fails with EFBIG instead of ending the test).
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // The signal is ignored before the limit drops, because SIGXFSZ would otherwise end the
        // whole process at the first write that is too long.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        // The payload is 31 bytes, so it cannot fit in 8. Lowering just the soft limit lets the
        // destructor raise it again without special rights.
        small.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undone in reverse: the limit goes back up before the old handler returns, so no write can
    // meet the small limit with the signal active.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

struct SendFixture {
    // Declared first, so TMPDIR is redirected before the other members exist and restored after
    // they are gone.
    PrivateTemporaryRoot temporary;
    FakePush push;
    std::stop_source stop;
    bool stopBeforeSending = false;
    bool stopWhileRunning = false;
    bool limitFileSize = false;

    // Runs one send with the disturbances chosen by the flags and waits for its result. A stop
    // requested here stays requested, so a fixture serves one stopped send.
    std::expected<void, PushError> send(const QString& text = payload, const QString& target = pushUDID,
                                        const QString& app = pushBundle)
    {
        PushSenderService service(push.closure());
        if (stopBeforeSending)
            stop.request_stop();
        std::optional<FileSizeLimit> limit;
        // The limit applies to the whole process, so it covers just the call to send(), which
        // writes the file before it returns, and is lifted before anything else is awaited.
        if (limitFileSize)
            limit.emplace();
        auto sending = service.send(text, target, app, stop.get_token());
        limit.reset();
        // By now send() has returned with the command already started, so this stop reaches a
        // running child and not the checks before it.
        if (stopWhileRunning)
            stop.request_stop();
        return await(std::move(sending));
    }
};

struct FailureCase {
    const char* name;
    std::function<void(SendFixture&)> arrange;
    // After "Could not send notification: "; "<root>" stands for the temporary root; a reason that
    // begins with "~" is a part the real one contains.
    QString reason;
    // Whether the command was reached at all. It counts calls to the fake, so it is true even when
    // the runner then reports that it could not start anything.
    bool childRuns;
};

// The listed test names show the row's name, never its bytes.
void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class PushSendFailureTest : public ::testing::TestWithParam<FailureCase> { };

TEST_P(PushSendFailureTest, endsAsSendFailedAndLeavesNoFolder)
{
    const FailureCase& row = GetParam();
    SendFixture fixture;
    row.arrange(fixture);
    const auto sent = fixture.send();
    ASSERT_FALSE(sent);
    QString reason = row.reason;
    // The root holds a folder made for this run, so its path can be filled in here but not in the
    // table.
    reason.replace(QStringLiteral("<root>"), fixture.temporary.root());
    const auto* failed = sent.error().as<PushError::SendFailed>();
    ASSERT_NE(failed, nullptr) << sent.error().message().toStdString();
    if (reason.startsWith(u'~')) {
        EXPECT_TRUE(failed->reason.contains(reason.mid(1))) << failed->reason.toStdString();
    } else {
        EXPECT_EQ(failed->reason, reason);
    }
    EXPECT_EQ(sent.error().message(), QStringLiteral("Could not send notification: ") + failed->reason);
    // Also guards against a second attempt: a failed command is not run again.
    EXPECT_EQ(fixture.push.calls.size(), row.childRuns ? 1u : 0u);
    if (row.childRuns) {
        // Even a run that fails or is cancelled must have been given the complete file.
        EXPECT_EQ(fixture.push.fileBytes, payload.toUtf8());
    }
    EXPECT_EQ(fixture.temporary.pushFolders(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    FailurePoints, PushSendFailureTest,
    ::testing::Values(
        FailureCase{"folderCannotBeMade", [](SendFixture& f) { writeFile(f.temporary.root(), "in the way"); },
                    QStringLiteral("“<root>” is not a folder."), false},
        FailureCase{"writeFails", [](SendFixture& f) { f.limitFileSize = true; }, QStringLiteral("~payload.apns"),
                    false},
        FailureCase{"cancelledBeforeTheChild", [](SendFixture& f) { f.stopBeforeSending = true; },
                    QStringLiteral("The command was cancelled."), false},
        FailureCase{"cancelledWhileTheChildRuns",
                    [](SendFixture& f) {
                        // Without a reply the run stays pending, so the stop is what ends it.
                        f.push.reply = std::nullopt;
                        f.stopWhileRunning = true;
                    },
                    QStringLiteral("The command was cancelled."), true},
        FailureCase{"runnerFails",
                    [](SendFixture& f) {
                        // The runner's own message becomes the reason unchanged.
                        f.push.reply = std::unexpected(ProcessRunnerError(
                            ProcessRunnerError::ExecutableNotFound{QStringLiteral("/usr/bin/xcrun")}));
                    },
                    QStringLiteral("Executable not found at /usr/bin/xcrun."), true},
        FailureCase{"nonZeroWithStandardError",
                    [](SendFixture& f) {
                        // Standard output plays no part in the reason, and standard error loses
                        // its leading space and final newline. The next row has blank lines alone,
                        // which count as no text, so the status is named instead.
                        f.push.reply = exitWith(3, "ignored", " No app with that identifier is installed.\n");
                    },
                    QStringLiteral("No app with that identifier is installed."), true},
        FailureCase{"nonZeroWithoutStandardError", [](SendFixture& f) { f.push.reply = exitWith(2, {}, "\n  \n"); },
                    QStringLiteral("simctl exited with status 2."), true},
        FailureCase{"negativeStatus", [](SendFixture& f) { f.push.reply = exitWith(-1); },
                    QStringLiteral("simctl exited with status -1."), true},
        FailureCase{"endedBySignal", [](SendFixture& f) { f.push.reply = exitWith(9, {}, {}, true); },
                    QStringLiteral("simctl was terminated by signal 9"), true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(PushSendTest, handsSimctlThePayloadByteForByteInAPrivateFolder)
{
    SendFixture fixture;
    // The outer spaces must reach simctl as they are. Trimming serves to decide whether an
    // identifier is blank, not to change it.
    const QString app = QStringLiteral(" com.example.Notes ");
    ASSERT_TRUE(fixture.send(payload, pushUDID, app));
    ASSERT_EQ(fixture.push.calls.size(), 1u);
    const QStringList arguments = fixture.push.lastArguments();
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4), QStringList({"simctl", "push", pushUDID, app})) << "the identifier as received";
    EXPECT_EQ(QFileInfo(arguments[4]).fileName(), QStringLiteral("payload.apns"));
    EXPECT_EQ(fixture.push.fileBytes, payload.toUtf8()) << "untrimmed, not re-serialised";
    // Directly below the private root, owner-only, named with an upper-case UUID.
    EXPECT_EQ(QFileInfo(fixture.push.folder).absolutePath(), fixture.temporary.root());
    // Recorded while the command ran, because the folder no longer exists once send() has
    // finished.
    EXPECT_EQ(fixture.push.folderMode, 0700u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quorvel-Push-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(QFileInfo(fixture.push.folder).fileName())
                    .hasMatch())
        << fixture.push.folder.toStdString();
    EXPECT_EQ(fixture.temporary.pushFolders(), QStringList());
    // The root itself stays after the send, owner-only like the folder that was in it.
    EXPECT_EQ(modeOf(fixture.temporary.root()), 0700u);
}

TEST(PushSendTest, refusesBeforeTouchingTheDiskInItsOrder)
{
    struct Row {
        const char* name;
        QString payload;
        QString udid;
        QString bundle;
        std::optional<PushError> error; // nothing: simctl runs
    };
    // The first row is wrong in all three values, so its payload error shows that the payload is
    // checked first. The device keyword is matched by exact case: "booted" is refused, while
    // "Booted" goes on to simctl.
    const std::vector<Row> rows{
        {"invalidPayloadComesFirst", "[1]", "booted", "",
         PushError::InvalidPayload{"Payload must be a JSON object containing an aps object."}},
        {"emptyUDID", payload, "", pushBundle, PushError::NoSimulator{}},
        {"bootedKeyword", payload, "booted", pushBundle, PushError::NoSimulator{}},
        {"bootedCapitalisedIsLeftToSimctl", payload, "Booted", pushBundle, std::nullopt},
        {"bundleOnlySpaces", payload, pushUDID, "  \t", PushError::NoApp{}},
        {"bundleEmpty", payload, pushUDID, "", PushError::NoApp{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SendFixture fixture;
        const auto sent = fixture.send(row.payload, row.udid, row.bundle);
        if (row.error) {
            ASSERT_FALSE(sent);
            EXPECT_EQ(sent.error(), *row.error);
            EXPECT_TRUE(fixture.push.calls.empty());
            // Checking before any folder is made means that a refusal has nothing to clean up.
            EXPECT_FALSE(QFileInfo::exists(fixture.temporary.root())) << "not even the root is made";
        } else {
            EXPECT_TRUE(sent);
            EXPECT_EQ(fixture.push.calls.size(), 1u);
        }
        EXPECT_EQ(fixture.temporary.pushFolders(), QStringList());
    }
}

TEST(PushSendTest, concurrentSendsUseFoldersOfTheirOwn)
{
    SendFixture fixture;
    // With no reply both commands stay pending, so the two sends really overlap.
    fixture.push.reply = std::nullopt;
    PushSenderService service(fixture.push.closure());
    auto first = service.send(payload, pushUDID, pushBundle);
    auto second = service.send(payload, pushUDID, pushBundle);
    ASSERT_EQ(fixture.push.pending.size(), 2u);
    EXPECT_NE(fixture.push.pending[0]->arguments[4], fixture.push.pending[1]->arguments[4]);
    EXPECT_EQ(fixture.temporary.pushFolders().size(), 2);
    // Answered in reverse order: the second send succeeds and the first fails with "busy". Each
    // result must reach its own send, and each send must remove its own folder.
    fixture.push.pending[1]->complete(exitWith(0));
    fixture.push.pending[0]->complete(exitWith(1, {}, "busy"));
    EXPECT_TRUE(await(std::move(second)));
    EXPECT_EQ(await(std::move(first)), std::unexpected(PushError(PushError::SendFailed{"busy"})));
    EXPECT_EQ(fixture.temporary.pushFolders(), QStringList());
}

} // namespace
} // namespace quorvel::test

/*
 * Runs the app service against a fake simctl that returns queued results and records each call, so
 * no simulator is needed. A request passes through argument checks, then the command, then the
 * reading of its exit status and output, and the tests follow that path in the same order. Results
 * are flattened by describe into "ok" or "error: ..." strings, which lets one table cover
 * operations with different result types. Counting the recorded calls shows whether a check
 * stopped the request before a process was run.
 */
#include "AppResultText.h"
#include "FakeSimctl.h"
#include "TestSupport.h"

#include "simulator/Simctl.h"
#include "simulator/SimulatorAppService.h"
#include "simulator/SimulatorContainerService.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;
using quorvel::test::describe;
using quorvel::test::exitWith;

namespace {

// Contains upper-case letters, so that its lower-case form is a different string and a change of
// case on the way to simctl would show.
const QString udid = QStringLiteral("5A1C0DE0-1234-4ABC-8DEF-0123456789AB");
const QString bundleId = QStringLiteral("com.example.Notes");

// Leaves isRemovable at its default; the uninstall test sets it where it matters.
SimulatorApp userApp(QString id = bundleId)
{
    SimulatorApp app;
    app.bundleIdentifier = std::move(id);
    app.kind = SimulatorAppKind::user;
    return app;
}

QString writeAppBundle(const test::TempDir& dir, const QString& folderName, const QByteArray& infoPlist)
{
    const QString path = dir.filePath(folderName);
    QDir().mkpath(path);
    // A null byte array means a bundle without Info.plist, while an empty but non-null one would
    // still write a file.
    if (!infoPlist.isNull())
        test::writeFile(path + "/Info.plist", infoPlist);
    return path;
}

// Takes the whole XML element rather than its text, so a test can supply a value of the wrong
// type, such as an integer.
QByteArray infoPlistWithIdentifier(const QByteArray& identifierElement)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
        + identifierElement + "</dict></plist>";
}

} // namespace

// Either letter case is accepted, but only the plain hyphenated form: braces, a trailing space, a
// missing hyphen (the one at index 8) and a non-hex digit are each refused. The alias "booted" is
// refused as well, so a request has to name one particular device.
TEST(AppServiceChecks, UDIDMustBeAUuid)
{
    const struct {
        std::optional<QString> udid;
        bool valid;
    } cases[] = {
        {udid, true},
        {udid.toLower(), true},
        {std::nullopt, false},
        {QString(), false},
        {"{" + udid + "}", false},
        {QString(udid).remove(8, 1), false},
        {QString(udid).replace(0, 1, "G"), false},
        {udid + " ", false},
        {"booted", false},
    };
    for (const auto& c : cases) {
        const auto checked = SimulatorAppService::validatedUDID(c.udid);
        EXPECT_EQ(checked.has_value(), c.valid) << c.udid.value_or("<none>").toStdString();
        if (checked) {
            EXPECT_EQ(*checked, *c.udid); // passed on unchanged
        } else {
            // A missing and a malformed identifier give the same error, so callers need not tell
            // them apart.
            EXPECT_EQ(checked.error(), SimulatorAppError(SimulatorAppError::NoSimulatorSelected{}));
        }
    }
}

// An identifier must be non-empty, must not start with a hyphen and may hold no whitespace,
// control or format characters; other non-ASCII characters, an emoji included, are allowed. The
// limit is 255 bytes of UTF-8, not characters: 127 two-byte letters plus "a" make 255 and pass,
// while 128 of them make 256 and fail.
TEST(AppServiceChecks, BundleIdentifierRules)
{
    const QString e = QString::fromUtf8("\xC3\xA9"); // two bytes in UTF-8
    // The literals are split before "example" because its first letter is a hex digit and would
    // otherwise extend the escape.
    const struct {
        QString identifier;
        bool valid;
    } cases[] = {
        {"com.example.Notes", true},
        {"a-b_c.1", true},
        {QString(255, 'a'), true},
        {QString(256, 'a'), false},
        {e.repeated(127) + "a", true},
        {e.repeated(128), false},
        {QString::fromUtf8("com.example.\xF0\x9F\x98\x80"), true},
        {"", false},
        {"-com.example", false},
        {"com.example\n", false},
        {"com\texample", false},
        {"com example", false},
        {QString::fromUtf8("com\xC2\xA0"
                           "example"),
         false}, // no-break space
        {QString::fromUtf8("com\xE2\x80\xA8"
                           "example"),
         false}, // line separator
        {QString::fromUtf8("com\xE2\x80\x8B"
                           "example"),
         false}, // zero-width space (format)
        {QString::fromUtf8("com\xC2\x85"
                           "example"),
         false},
        {QString("com") + QChar(0x07) + "example", false},
        {"com.example\r", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorAppService::validateBundleIdentifier(c.identifier).has_value(), c.valid)
            << c.identifier.toStdString();
}

TEST(AppServiceChecks, ChecksComeBeforeAnyProcessAndInOrder)
{
    test::FakeSimctl fake;
    const SimulatorAppService service{fake.closure()};
    const SimulatorApp badApp = userApp("-bad");
    const QString none = "error: Choose a booted simulator.";
    const QString invalid = "error: That bundle identifier isn't valid.";
    // Both arguments are bad here, and the error names the simulator: the device is checked before
    // the bundle identifier. The uninstall of the bad app on "nope" and the install of a missing
    // folder below show the same order.
    EXPECT_EQ(describe(test::await(service.isInstalled("-bad", std::nullopt))), none);
    EXPECT_EQ(describe(test::await(service.isInstalled("-bad", udid))), invalid);
    EXPECT_EQ(describe(test::await(service.containerURL("a b", udid, true))), invalid);
    EXPECT_EQ(describe(test::await(service.launch("x\n", udid))), invalid);
    EXPECT_EQ(describe(test::await(service.terminate("\t", udid))), invalid);
    EXPECT_EQ(describe(test::await(service.uninstallCommand(badApp, udid))), invalid);
    EXPECT_EQ(describe(test::await(service.uninstall(badApp, "nope"))), none);
    EXPECT_EQ(describe(test::await(service.listApps(std::nullopt))), none);
    EXPECT_EQ(describe(test::await(service.install("/nowhere.app", std::nullopt))), none);
    // None of the refused requests got as far as starting simctl.
    EXPECT_TRUE(fake.calls.empty());
}

// The results are thrown away; what counts is the argument list each operation leaves as the last
// recorded call.
TEST(AppServiceCommands, ArgumentListsAreExact)
{
    test::TempDir dir;
    // The bundle has to exist with a readable identifier, because install reads it before it runs
    // simctl.
    const QString appPath =
        writeAppBundle(dir, "Notes.app", infoPlistWithIdentifier("<string>com.example.Notes</string>"));
    test::FakeSimctl fake;
    const SimulatorAppService service{fake.closure()};
    const QString lower = udid.toLower();

    fake.answer(exitWith(0, "{}"));
    test::await(service.listApps(lower));
    // The lower-case identifier arrives as given, without being normalised.
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "listapps", lower}));
    test::await(service.isInstalled(bundleId, udid));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "appinfo", udid, bundleId}));
    test::await(service.containerURL(bundleId, udid, true));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "get_app_container", udid, bundleId, "data"}));
    test::await(service.containerURL(bundleId, udid, false));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "get_app_container", udid, bundleId, "app"}));
    test::await(service.install(appPath, udid));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "install", udid, appPath}));
    // The bare command is used here because a full uninstall follows success with an appinfo
    // query, which would then be the last call recorded.
    test::await(service.uninstallCommand(userApp(), udid));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "uninstall", udid, bundleId}));
    test::await(service.launch(bundleId, udid));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "launch", udid, bundleId}));
    test::await(service.terminate(bundleId, udid));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "terminate", udid, bundleId}));
    for (const auto& call : fake.calls)
        EXPECT_EQ(call.executable, simctlExecutable());
}

// The same exit status can mean different things for different operations. Status 3 is a plain
// "not installed" answer from appinfo, "isn't running" for terminate and a general failure for
// launch; status 2 means "not installed" for a container query but a general failure for appinfo.
// Statuses 148 and 149 read as "not booted" wherever they appear in the table.
TEST(AppServiceCommands, ExitStatusTables)
{
    test::TempDir dir;
    const QString appPath =
        writeAppBundle(dir, "Notes.app", infoPlistWithIdentifier("<string>com.example.Notes</string>"));
    const QString container = dir.filePath("Container");
    QDir().mkpath(container);
    // Shaped like simctl's own report. The opening wrapper line and everything from "Underlying
    // error" on are dropped, which leaves the one sentence held in diag, without the path.
    const QByteArray diagnostic =
        "An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=3):\n"
        "Simulator device failed to do it.\n"
        "Underlying error (domain=com.apple.CoreSimulator.SimError, code=405):\n"
        "\tNo such file /Users/dev/Library/x\n";
    const QString diag = "Simulator device failed to do it.";

    using Op = std::function<QString(const SimulatorAppService&)>;
    // The operations are wrapped in one function type so that a single table can hold them all,
    // although their services' results differ in type.
    const Op listApps = [](const SimulatorAppService& s) {
        return describe(test::await(s.listApps(udid)));
    };
    const Op isInstalled = [](const SimulatorAppService& s) {
        return describe(test::await(s.isInstalled(bundleId, udid)));
    };
    const Op dataContainer = [](const SimulatorAppService& s) {
        return describe(test::await(s.containerURL(bundleId, udid, true)));
    };
    // Captures the bundle path by reference, which holds because the table is used up within this
    // test.
    const Op install = [&](const SimulatorAppService& s) {
        return describe(test::await(s.install(appPath, udid)));
    };
    // Without the follow-up query of a full uninstall, this makes one call like the other
    // operations, as the loop below expects.
    const Op uninstallCommand = [](const SimulatorAppService& s) {
        return describe(test::await(s.uninstallCommand(userApp(), udid)));
    };
    const Op launch = [](const SimulatorAppService& s) {
        return describe(test::await(s.launch(bundleId, udid)));
    };
    const Op terminate = [](const SimulatorAppService& s) {
        return describe(test::await(s.terminate(bundleId, udid)));
    };

    // A status of 0 is not enough where output is needed. A container query also fails if the path
    // is "(null)", missing, a file or more than one line, and listapps fails if its output is an
    // array. A launch without a readable process id still succeeds and reports "no pid". The
    // "listapps 148" row has valid output, which shows that the status is judged first.
    const struct {
        const char* name;
        Op op;
        ProcessRunner::Output output;
        QString expected;
    } cases[] = {
        {"listapps 0", listApps, exitWith(0, "{ a = { CFBundleName = A; }; }"), "ok: 1 apps"},
        {"listapps 148", listApps, exitWith(148, "{}"), "error: The selected simulator is not booted."},
        {"listapps 149", listApps, exitWith(149), "error: The selected simulator is not booted."},
        {"listapps 1", listApps, exitWith(1, {}, diagnostic), "error: simctl failed (exit 1): " + diag},
        {"listapps -1", listApps, exitWith(-1), "error: simctl failed (exit -1): no diagnostic"},
        {"listapps array", listApps, exitWith(0, "(a)"),
         "error: Couldn't read the app list: Failed to decode process output: listapps output was not a dictionary"},
        {"appinfo 0", isInstalled, exitWith(0), "ok: true"},
        {"appinfo 3", isInstalled, exitWith(3), "ok: false"},
        {"appinfo 148", isInstalled, exitWith(148), "error: The selected simulator is not booted."},
        {"appinfo 2", isInstalled, exitWith(2, {}, diagnostic), "error: simctl failed (exit 2): " + diag},
        {"container 0", dataContainer, exitWith(0, container.toUtf8() + "\r\n"), "ok: " + container},
        {"container null", dataContainer, exitWith(0, "(null)\n"),
         "error: com.example.Notes has no such container on this simulator."},
        {"container missing", dataContainer, exitWith(0, dir.filePath("gone").toUtf8() + "\n"),
         "error: com.example.Notes has no such container on this simulator."},
        {"container a file", dataContainer, exitWith(0, (appPath + "/Info.plist").toUtf8()),
         "error: com.example.Notes has no such container on this simulator."},
        {"container two lines", dataContainer, exitWith(0, container.toUtf8() + "\n" + container.toUtf8() + "\n"),
         "error: com.example.Notes has no such container on this simulator."},
        {"container 2", dataContainer, exitWith(2), "error: com.example.Notes is not installed on this simulator."},
        {"container 149", dataContainer, exitWith(149), "error: The selected simulator is not booted."},
        {"container 1", dataContainer, exitWith(1, {}, diagnostic), "error: simctl failed (exit 1): " + diag},
        {"install 0", install, exitWith(0), "ok: com.example.Notes"},
        {"install 13", install, exitWith(13), "error: That folder isn't an app bundle: it has no readable Info.plist."},
        {"install 148", install, exitWith(148), "error: The selected simulator is not booted."},
        {"install 1", install, exitWith(1, {}, diagnostic), "error: Install failed: " + diag},
        {"uninstall 0", uninstallCommand, exitWith(0), "ok"},
        {"uninstall 22", uninstallCommand, exitWith(22),
         "error: com.example.Notes is a system app and can't be uninstalled."},
        {"uninstall 149", uninstallCommand, exitWith(149), "error: The selected simulator is not booted."},
        {"uninstall 1", uninstallCommand, exitWith(1, {}, diagnostic),
         "error: Couldn't uninstall com.example.Notes: " + diag},
        {"launch 0", launch, exitWith(0, "com.example.Notes: 4242\n"), "ok: pid 4242"},
        {"launch 0 no pid", launch, exitWith(0, "4242"), "ok: no pid"},
        {"launch 4", launch, exitWith(4),
         "error: Couldn't launch com.example.Notes. It may not be installed or may not be launchable."},
        {"launch 148", launch, exitWith(148), "error: The selected simulator is not booted."},
        {"launch 3", launch, exitWith(3, {}, diagnostic), "error: simctl failed (exit 3): " + diag},
        {"terminate 0", terminate, exitWith(0), "ok"},
        {"terminate 3", terminate, exitWith(3), "error: com.example.Notes isn't running."},
        {"terminate 148", terminate, exitWith(148), "error: The selected simulator is not booted."},
        {"terminate 1", terminate, exitWith(1, {}, diagnostic), "error: Couldn't terminate com.example.Notes: " + diag},
    };
    for (const auto& c : cases) {
        // A new fake for each row keeps queued answers and recorded calls from carrying over into
        // the next.
        test::FakeSimctl fake;
        fake.answer(c.output);
        EXPECT_EQ(c.op(SimulatorAppService{fake.closure()}), c.expected) << c.name;
        EXPECT_EQ(fake.calls.size(), 1u) << c.name;
    }
}

// A full uninstall has three stages: refuse apps that may not be removed, run the command, then
// ask appinfo whether the app is really gone.
TEST(AppServiceCommands, UninstallRefusesAndVerifies)
{
    SimulatorApp system = userApp();
    system.kind = SimulatorAppKind::system;
    SimulatorApp unknown = userApp();
    unknown.kind = SimulatorAppKind::unknown;
    SimulatorApp pinned = userApp();
    // A user app by kind, yet refused because it is marked as not removable. Either property alone
    // is enough to refuse.
    pinned.isRemovable = false;
    const QString refused = "error: com.example.Notes is a system app and can't be uninstalled.";
    for (const SimulatorApp& app : {system, unknown, pinned}) {
        test::FakeSimctl fake;
        EXPECT_EQ(describe(test::await(SimulatorAppService{fake.closure()}.uninstall(app, udid))), refused);
        // The refusal comes from the app's own properties, before any process runs.
        EXPECT_TRUE(fake.calls.empty());
    }

    // After a successful command, appinfo decides: 3 means gone and is the one success, 0 means
    // the app is still there, and 1 leaves the question open and so counts as not removed. A
    // device that is no longer booted keeps its own error. When the command itself fails, appinfo
    // is not asked, hence one call.
    const struct {
        std::vector<ProcessRunner::Output> outputs;
        QString expected;
        std::size_t calls;
    } cases[] = {
        {{exitWith(0), exitWith(3)}, "ok", 2},
        {{exitWith(0), exitWith(0)}, "error: The simulator did not remove com.example.Notes.", 2},
        {{exitWith(0), exitWith(1)}, "error: The simulator did not remove com.example.Notes.", 2},
        {{exitWith(0), exitWith(148)}, "error: The selected simulator is not booted.", 2},
        {{exitWith(22)}, refused, 1},
        {{exitWith(1, {}, "nope")}, "error: Couldn't uninstall com.example.Notes: nope", 1},
    };
    for (const auto& c : cases) {
        test::FakeSimctl fake;
        for (const auto& output : c.outputs)
            fake.answer(output);
        SimulatorApp removable = userApp();
        // Covers both values that let an uninstall go ahead: known to be removable, and not known
        // either way.
        removable.isRemovable = c.calls == 2 ? std::optional<bool>(true) : std::nullopt;
        EXPECT_EQ(describe(test::await(SimulatorAppService{fake.closure()}.uninstall(removable, udid))), c.expected);
        // Has to stop the test on a mismatch, since the second call is indexed just below.
        ASSERT_EQ(fake.calls.size(), c.calls);
        if (c.calls == 2) {
            EXPECT_EQ(fake.calls[1].arguments, QStringList({"simctl", "appinfo", udid, bundleId}));
        }
    }
}

TEST(AppServiceCommands, InstallReadsTheBundleFirst)
{
    test::TempDir dir;
    // The ending is matched without regard to case, and one row adds a trailing slash, which must
    // not hide the ending.
    const QString capitals =
        writeAppBundle(dir, "Caps.APP", infoPlistWithIdentifier("<string>com.example.Caps</string>"));
    const QString noPlist = writeAppBundle(dir, "Empty.app", QByteArray());
    const QString emptyId = writeAppBundle(dir, "EmptyId.app", infoPlistWithIdentifier("<string></string>"));
    const QString numberId = writeAppBundle(dir, "Number.app", infoPlistWithIdentifier("<integer>3</integer>"));
    const QString garbage = writeAppBundle(dir, "Garbage.app", "not a plist at all <<<");
    // Its Info.plist is valid, so the folder's name alone gets it refused.
    const QString notApp = writeAppBundle(dir, "Folder.bundle", infoPlistWithIdentifier("<string>x.y</string>"));
    // The right ending on a plain file: the name alone does not make a bundle.
    test::writeFile(dir.filePath("x.app"), "plain file");

    const QString sourceInvalid = "error: Choose a built .app bundle (a folder ending in .app).";
    const QString notBundle = "error: That folder isn't an app bundle: it has no readable Info.plist.";
    const struct {
        QString path;
        QString expected;
        std::size_t calls;
    } cases[] = {
        {capitals, "ok: com.example.Caps", 1},
        {capitals + "/", "ok: com.example.Caps", 1},
        {dir.filePath("x.app"), sourceInvalid, 0},
        {dir.filePath("missing.app"), sourceInvalid, 0},
        {notApp, sourceInvalid, 0},
        {noPlist, notBundle, 0},
        {emptyId, notBundle, 0},
        {numberId, notBundle, 0},
        {garbage, notBundle, 0},
    };
    for (const auto& c : cases) {
        test::FakeSimctl fake;
        // A success is queued even for rows that should run nothing, so a check that let a bad
        // bundle through would show up as an "ok" and an extra call.
        fake.answer(exitWith(0));
        EXPECT_EQ(describe(test::await(SimulatorAppService{fake.closure()}.install(c.path, udid))), c.expected)
            << c.path.toStdString();
        EXPECT_EQ(fake.calls.size(), c.calls) << c.path.toStdString();
    }
}

// Shows how failures of the runner itself read, as opposed to exit statuses. A requested stop
// takes precedence over whatever error the runner returns: the read failure in the second row
// becomes "Cancelled." A time-out has its own sentence instead of the general "Couldn't run
// simctl".
TEST(AppServiceCommands, RunFailuresAndCancellation)
{
    const struct {
        ProcessRunnerError error;
        bool stopRequested;
        QString expected;
    } cases[] = {
        {ProcessRunnerError(ProcessRunnerError::Cancelled{}), false, "error: Cancelled."},
        {ProcessRunnerError(ProcessRunnerError::IoFailure{"read failed (errno 5)"}), true, "error: Cancelled."},
        {ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"}), false,
         "error: Couldn't run simctl: Executable not found at /usr/bin/xcrun."},
        {ProcessRunnerError(ProcessRunnerError::TimedOut{0.5}), false,
         "error: simctl is not answering: no answer within 0.5 s."},
    };
    for (const auto& c : cases) {
        test::FakeSimctl fake;
        fake.answer(std::unexpected(c.error));
        std::stop_source stop;
        if (c.stopRequested)
            stop.request_stop();
        EXPECT_EQ(describe(test::await(SimulatorAppService{fake.closure()}.launch(bundleId, udid, stop.get_token()))),
                  c.expected);
    }

    // A stop while simctl runs reaches the child and reads as cancelled, not as a failure to run.
    test::FakeSimctl fake;
    // Holds the answer back so that the stop arrives while the command is still under way.
    fake.deferAnswers = true;
    std::stop_source stop;
    // The service is a temporary that is gone after this statement, while the task is still
    // waiting for its answer.
    auto task = SimulatorAppService{fake.closure()}.terminate(bundleId, udid, stop.get_token());
    // The command has already been started when terminate returns, before anything awaits the
    // task; otherwise the stop below would not catch it running.
    ASSERT_EQ(fake.calls.size(), 1u);
    stop.request_stop();
    // The stop reaches the running command at once, before the task is awaited.
    EXPECT_EQ(fake.stopsSeen, 1);
    EXPECT_EQ(describe(test::await(std::move(task))), "error: Cancelled.");
}

// The number is what follows the last colon and space, so "a: b: 7" gives 7 while "Notes:12" and a
// bare "4242" give nothing. Surrounding whitespace is ignored and a sign is allowed, but the rest
// must be all digits and fit 32 bits: 2147483647 passes, and 2147483648 gives no value instead of
// wrapping round. Bytes before the colon need not be valid UTF-8.
TEST(AppServiceReaders, ProcessIdentifierFromLaunchOutput)
{
    const struct {
        QByteArray output;
        std::optional<std::int32_t> pid;
    } cases[] = {
        {"com.example.Notes: 4242\n", 4242},
        {"  com.example.Notes: 4242  \n\n", 4242},
        {"4242", std::nullopt},
        {"a: b: 7", 7},
        {"com.example.Notes: 99999999999", std::nullopt},
        {"com.example.Notes: 2147483647", 2147483647},
        {"com.example.Notes: 2147483648", std::nullopt},
        {"com.example.Notes: -2147483648", std::numeric_limits<std::int32_t>::min()},
        {"com.example.Notes: +12", 12},
        {"com.example.Notes: -", std::nullopt},
        {"com.example.Notes: 12a", std::nullopt},
        {"com.example.Notes: 1 2", std::nullopt},
        {"com.example.Notes: ", std::nullopt},
        {"com.example.Notes:12", std::nullopt},
        {"\xFF\xFE: 31", 31},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorAppService::processIdentifier(c.output), c.pid) << c.output.constData();
}

// Judges the text alone; whether the folder exists is a separate matter, so made-up paths pass
// here. Trailing line breaks of either kind are removed, but no other whitespace: "/a/b\n " ends
// in a space, which leaves the line break inside the text and gets it refused. What remains must
// start with a slash, hold no line break and be valid UTF-8, so the lone byte E9 fails where C3 A9
// passes.
TEST(AppServiceReaders, ContainerURLFromOutput)
{
    const struct {
        QByteArray output;
        std::optional<QString> path;
    } cases[] = {
        {"/Users/dev/Containers/Data/Application/ABC\n", "/Users/dev/Containers/Data/Application/ABC"},
        {"/a/b\r\n", "/a/b"},
        {"/a/b\n\r\n\r", "/a/b"},
        {"/a/b", "/a/b"},
        {"/", "/"},
        {"(null)\n", std::nullopt},
        {"(null)", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {" /a/b\n", std::nullopt},
        {"a/b\n", std::nullopt},
        {"/a\n/b\n", std::nullopt},
        {"/a/b\n ", std::nullopt},
        {"/caf\xC3\xA9\n", QString::fromUtf8("/caf\xC3\xA9")},
        {"/caf\xE9\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorContainerService::containerURL(c.output), c.path) << c.output.constData();
}

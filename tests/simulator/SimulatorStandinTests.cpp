// The simulator services against the stand-in `xcrun` as a real child process.
#ifdef QUORVEL_STANDIN_XCRUN

#include "AppResultText.h"
#include "DeviceNames.h"
#include "FakeSimctl.h"
#include "ReadsCutShort.h"
#include "StandinSupport.h"
#include "TestSupport.h"

#include "simulator/SharedAppListings.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorAppIconCache.h"
#include "simulator/SimulatorAppService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;
using quorvel::test::describe;
using quorvel::test::names;

namespace {

using quorvel::test::demo::phone; // booted
const QString ipad = test::demo::pad; // booted
const QString shutDown = test::demo::shutDownPhone; // shut down
// Well formed but not among the demo devices, so the tool itself refuses it with status 164.
const QString unknown = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000FF");

// Gives each test a temporary home with the demo simulators laid out in it. Tests steer the tool
// through fault variables in the environment, which a child receives when it starts, and learn
// what was run from the log the tool writes into the home. A fault must therefore be set before
// the call that is meant to meet it.
class StandinTest : public ::testing::Test {
protected:
    test::TempDir home;
    test::StandinHome standin{home.path()};
    // Names set by fault(), kept so that TearDown can unset them even when a failed ASSERT left
    // the test before its clearFault().
    std::vector<QByteArray> variables;

    void SetUp() override { ASSERT_TRUE(standin.layOutDemo()); }

    void TearDown() override
    {
        // A name may be listed twice or be cleared already; unsetting it again does no harm. A
        // fault left behind would reach the next test in this process.
        for (const QByteArray& name : variables)
            qunsetenv(name.constData());
    }

    // fault("LIST", "exit:1:simctl is busy") sets SIMCTL_STANDIN_FAULT_LIST to that value. A
    // second fault for the same verb replaces the first, and a child already running keeps the one
    // it started with.
    void fault(const QByteArray& verb, const QByteArray& value)
    {
        const QByteArray name = "SIMCTL_STANDIN_FAULT_" + verb;
        qputenv(name.constData(), value);
        variables.push_back(name);
    }

    void clearFault(const QByteArray& verb) { qunsetenv(("SIMCTL_STANDIN_FAULT_" + verb).constData()); }

    // The stand-in's log of its runs; none before its first run.
    QList<QByteArray> invocationLines() const
    {
        const QString log = home.filePath("invocations.log");
        return QFileInfo::exists(log) ? test::readFile(log).split('\n') : QList<QByteArray>{};
    }

    // How many times the stand-in was run with this subcommand (and this first argument).
    int invocations(const QString& verb, const QString& argument = {}) const
    {
        // The closing quote is part of the pattern, so "list" does not also count the runs of
        // "listapps". The words are looked for as neighbours in the logged JSON array, with no
        // space after the comma.
        QByteArray words = "\"simctl\",\"" + verb.toUtf8() + "\"";
        // Only the word right after the subcommand is compared, which for listapps is the
        // simulator's UDID.
        if (!argument.isEmpty())
            words += ",\"" + argument.toUtf8() + "\"";
        int count = 0;
        for (const QByteArray& line : invocationLines())
            if (line.contains(words))
                ++count;
        return count;
    }

    // The process id of the stand-in run with this subcommand, the first or the one after `skipped`
    // such runs; 0 when there was none.
    pid_t invokedProcess(const QString& verb, int skipped = 0) const
    {
        // The counter goes down on matching lines only, since && stops before it on the others.
        // With skipped = 1 the first match compares 1 with 0 and passes, and the second returns
        // its pid.
        for (const QByteArray& line : invocationLines())
            if (line.contains("\"simctl\",\"" + verb.toUtf8() + "\"") && skipped-- == 0)
                return pid_t(QJsonDocument::fromJson(line).object().value("pid").toInteger());
        return 0;
    }

    // Uninstalling takes a whole SimulatorApp, so tests fetch one here. This starts a listapps
    // child of its own, which a test that counts such runs must allow for.
    SimulatorApp listedApp(const QString& udid, const QString& bundleIdentifier)
    {
        const auto listing = test::await(SimulatorAppService{makeSimctlRunner()}.listApps(udid));
        if (listing)
            for (const SimulatorApp& app : listing->apps)
                if (app.bundleIdentifier == bundleIdentifier)
                    return app;
        // ASSERT can't be used in a function that returns a value, so the failure is recorded and
        // the test goes on with an empty app.
        ADD_FAILURE() << "not listed: " << bundleIdentifier.toStdString();
        return {};
    }
};

} // namespace

TEST_F(StandinTest, DiscoveryReadsTheDeviceListAndKeepsItThroughFailures)
{
    SimulatorDiscoveryService discovery(SimctlClient{makeSimctlRunner()});
    test::await(discovery.refresh());
    ASSERT_EQ(discovery.lastError(), std::nullopt);
    EXPECT_EQ(names(discovery.devices()),
              QStringList({"iPad Air 11-inch (M2)", "iPhone 15 Pro", "iPhone SE (3rd generation)"}));
    EXPECT_EQ(names(discovery.bootedDevices()), QStringList({"iPad Air 11-inch (M2)", "iPhone 15 Pro"}));
    // Index 1 rests on the order checked above.
    const SimulatorDevice& iphone = discovery.devices().at(1);
    EXPECT_EQ(iphone.udid, phone);
    EXPECT_EQ(iphone.runtimeIdentifier, "com.apple.CoreSimulator.SimRuntime.iOS-17-5");
    EXPECT_EQ(iphone.runtimeDisplayName, "iOS 17.5");
    EXPECT_EQ(iphone.deviceTypeIdentifier, QString("com.apple.CoreSimulator.SimDeviceType.iPhone-15-Pro"));

    fault("LIST", "exit:1:simctl is busy");
    test::await(discovery.refresh());
    EXPECT_EQ(discovery.lastError(), QString("Process exited with status 1: simctl is busy"));
    EXPECT_EQ(discovery.devices().size(), 3);

    // Unreadable output counts as a failure just like a bad exit status: the error is set and the
    // three devices stay. Only the start of the message is compared.
    fault("LIST", "garbage");
    test::await(discovery.refresh());
    ASSERT_TRUE(discovery.lastError().has_value());
    EXPECT_TRUE(discovery.lastError()->startsWith("Failed to decode process output: "));
    EXPECT_EQ(discovery.devices().size(), 3);
}

// A read whose child never answers, hung or stopped by SIGSTOP, is ended at its time-out and told
// as simctl not answering, never as a simulator that is not booted.
TEST_F(StandinTest, AReadThatNeverAnswersEndsAtItsTimeOutAndSaysSimctlIsNotAnswering)
{
    const QString notAnswering = "simctl is not answering: no answer within 0.5 s.";
    // Each row pairs a read with a way of never answering. The fault verbs are in capitals, while
    // the log holds the subcommand in lower case.
    const struct {
        const char* name;
        QByteArray verb;
        QByteArray fault;
    } cases[] = {
        {"a hung device list", "LIST", "hang"},
        {"a stopped device list", "LIST", "signal:19"}, // SIGSTOP
        {"a hung app list", "LISTAPPS", "hang"},
        {"a stopped app list", "LISTAPPS", "signal:19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fault(c.verb, c.fault);
        const QString verb = QString::fromLatin1(c.verb).toLower();
        // The log grows over all the cases, so each case looks only at the runs after this count.
        const int before = invocations(verb);
        if (c.verb == "LIST") {
            SimulatorDiscoveryService discovery(SimctlClient{test::readsCutShort(makeSimctlRunner())});
            auto refreshing = discovery.refresh();
            // Waits with a limit instead of awaiting, so a refresh that never ends fails the test
            // and does not hang it.
            ASSERT_TRUE(test::runEventsUntil([&] { return refreshing.isReady(); })) << "never given up on";
            EXPECT_EQ(discovery.listingProblem(), notAnswering);
            // No listing ever succeeded, so both device lists are empty. Without the listing
            // problem, that could be taken for a simulator that is missing or shut down.
            EXPECT_EQ(SimulatorTargetStatus::resolve(phone, discovery.bootedDevices(), discovery.devices(),
                                                     discovery.listingProblem()),
                      SimulatorTargetStatus(SimulatorTargetStatus::Unknown{phone, std::nullopt, notAnswering}));
        } else {
            SimulatorAppDiscoveryService apps(test::readsCutShort(makeSimctlRunner()));
            auto refreshing = apps.refresh(phone);
            ASSERT_TRUE(test::runEventsUntil([&] { return refreshing.isReady(); })) << "never given up on";
            EXPECT_EQ(apps.lastError(), notAnswering);
            // The same read through the other service, which reports a typed error and not just a
            // text. It starts a further child, so an app case has more than one to check below.
            const SimulatorAppService service{test::readsCutShort(makeSimctlRunner())};
            const auto listed = test::awaitUnlessHung(service.listApps(phone));
            ASSERT_TRUE(listed.has_value()) << "never given up on";
            // Two layers: the outer optional says whether the call ended in time, the inner one
            // whether it gave a listing.
            ASSERT_FALSE(listed->has_value());
            EXPECT_EQ(listed->error(), SimulatorAppError(SimulatorAppError::NotAnswering{0.5}));
            EXPECT_EQ(listed->error().message(), notAnswering);
        }
        // Every child it started was ended.
        ASSERT_GT(invocations(verb), before);
        // The run number serves as the count of runs to skip: if one run came before this case,
        // run = 1 picks the second. A process stopped by SIGSTOP does not act on SIGTERM until it
        // is continued, so the signal cases also show that the child is ended for real.
        for (int run = before; run < invocations(verb); ++run)
            EXPECT_TRUE(test::processEnded(invokedProcess(verb, run)));
        clearFault(c.verb);
    }
}

TEST_F(StandinTest, DiscoveryRunsOneListingAtATimeAgainstASlowTool)
{
    SimulatorDiscoveryService discovery(SimctlClient{makeSimctlRunner()});
    // The delay keeps the first listing under way while the other two requests arrive.
    fault("LIST", "delay:0.3");
    auto first = discovery.refresh();
    auto second = discovery.refresh();
    auto third = discovery.refresh();
    test::await(std::move(first));
    test::await(std::move(second));
    test::await(std::move(third));
    EXPECT_EQ(invocations("list"), 2); // the one under way, then one for both later requests
    EXPECT_EQ(discovery.devices().size(), 3);

    // A hung tool holds one child only; dropping the service stops it and frees the waiters.
    fault("LIST", "hang");
    auto hung = std::make_unique<SimulatorDiscoveryService>(SimctlClient{makeSimctlRunner()});
    auto waiting = hung->refresh();
    auto alsoWaiting = hung->refresh();
    // The two listings above are in the log already, so a third line means that the hung child has
    // started. Dropping the service earlier might not meet a running child.
    ASSERT_TRUE(test::runEventsUntil([&] { return invocations("list") == 3; }));
    hung.reset();
    test::await(std::move(waiting));
    test::await(std::move(alsoWaiting));
    // Still three: the request queued behind the hung listing did not start a child when the
    // service went.
    EXPECT_EQ(invocations("list"), 3);
}

// Fixes how exit statuses become messages. The meaning depends on the subcommand: 148 from launch
// is told as a simulator that is not booted, while a status with no known meaning, such as 2 from
// appinfo, is shown with its number.
TEST_F(StandinTest, AppServiceExitStatusTable)
{
    const SimulatorAppService service{makeSimctlRunner()};
    using Op = std::function<QString()>;
    const struct {
        const char* name;
        // Empty for rows that need no fault, because the demo simulators give the wanted answer by
        // themselves.
        QByteArray faultVerb;
        QByteArray faultValue;
        Op op;
        // The result as describe() words it. File paths are taken out of the tool's own text:
        // /Users/dev/Library/x in the terminate row comes out as <path>.
        QString expected;
    } cases[] = {
        {"listapps", {}, {}, [&] { return describe(test::await(service.listApps(phone))); }, "ok: 8 apps"},
        {"listapps shut down",
         {},
         {},
         [&] { return describe(test::await(service.listApps(shutDown))); },
         "error: The selected simulator is not booted."},
        {"listapps unknown device",
         {},
         {},
         [&] { return describe(test::await(service.listApps(unknown))); },
         "error: simctl failed (exit 164): Invalid device: " + unknown},
        {"appinfo installed",
         {},
         {},
         [&] { return describe(test::await(service.isInstalled("com.example.Shop", phone))); },
         "ok: true"},
        {"appinfo missing",
         {},
         {},
         [&] { return describe(test::await(service.isInstalled("com.nope", phone))); },
         "ok: false"},
        {"container missing app",
         {},
         {},
         [&] { return describe(test::await(service.containerURL("com.nope", phone, true))); },
         "error: com.nope is not installed on this simulator."},
        {"launch missing app",
         {},
         {},
         [&] { return describe(test::await(service.launch("com.nope", ipad))); },
         "error: Couldn't launch com.nope. It may not be installed or may not be launchable."},
        {"terminate not running",
         {},
         {},
         [&] { return describe(test::await(service.terminate("com.example.Shop", ipad))); },
         "error: com.example.Shop isn't running."},
        {"uninstall a system app by its identifier",
         {},
         {},
         [&] {
             SimulatorApp app;
             app.bundleIdentifier = "com.apple.Preferences";
             // Claims to be a user app, so the refusal can only come from the identifier.
             app.kind = SimulatorAppKind::user;
             return describe(test::await(service.uninstallCommand(app, phone)));
         },
         "error: com.apple.Preferences is a system app and can't be uninstalled."},
        {"listapps garbage", "LISTAPPS", "garbage",
         [&] { return describe(test::await(service.listApps(phone))).section(':', 0, 2); },
         "error: Couldn't read the app list: Failed to decode process output"},
        {"launch 148", "LAUNCH", "exit:148",
         [&] { return describe(test::await(service.launch("com.example.Notes", phone))); },
         "error: The selected simulator is not booted."},
        {"terminate failing", "TERMINATE", "exit:1:Unable to terminate at /Users/dev/Library/x",
         [&] { return describe(test::await(service.terminate("com.example.Notes", phone))); },
         "error: Couldn't terminate com.example.Notes: Unable to terminate at <path>"},
        {"appinfo odd status", "APPINFO", "exit:2",
         [&] { return describe(test::await(service.isInstalled("com.example.Notes", phone))); },
         "error: simctl failed (exit 2): no diagnostic"},
        {"container killed", "GET_APP_CONTAINER", "signal:9",
         [&] { return describe(test::await(service.containerURL("com.example.Notes", phone, true))); },
         "error: Couldn't run simctl: terminated by signal 9"},
        {"install 13", "INSTALL", "exit:13",
         [&] {
             // Only INSTALL is faulted, so this lookup works as usual. The fallback path keeps a
             // failed lookup from reading a value that isn't there.
             const auto bundle = test::await(service.containerURL("com.example.Notes", phone, false));
             return describe(test::await(service.install(bundle.value_or("/missing.app"), ipad)));
         },
         "error: That folder isn't an app bundle: it has no readable Info.plist."},
    };
    for (const auto& c : cases) {
        if (!c.faultVerb.isEmpty())
            fault(c.faultVerb, c.faultValue);
        // EXPECT and not ASSERT, so a wrong row still gets its fault cleared and the rows after it
        // run.
        EXPECT_EQ(c.op(), c.expected) << c.name;
        if (!c.faultVerb.isEmpty())
            clearFault(c.faultVerb);
    }
}

TEST_F(StandinTest, AppLifecycleThroughTheTool)
{
    const SimulatorAppService service{makeSimctlRunner()};
    // The last argument picks the container: true gives the app's data, false its bundle, as in
    // the copy made further down.
    const auto data = test::await(service.containerURL("com.example.Notes", phone, true));
    ASSERT_TRUE(data.has_value()) << describe(data).toStdString();
    EXPECT_TRUE(QFileInfo(*data + "/Documents/Welcome.txt").isFile());

    const auto launched = test::await(service.launch("com.example.Notes", phone));
    ASSERT_TRUE(launched.has_value() && launched->processIdentifier.has_value()) << describe(launched).toStdString();
    EXPECT_EQ(describe(test::await(service.terminate("com.example.Notes", phone))), "ok");
    // The same call again: the app was ended by the first one, so the second finds nothing to
    // terminate.
    EXPECT_EQ(describe(test::await(service.terminate("com.example.Notes", phone))),
              "error: com.example.Notes isn't running.");

    // Install a copy of an installed build on the other device, over its own copy.
    const auto bundle = test::await(service.containerURL("com.example.Weather", phone, false));
    ASSERT_TRUE(bundle.has_value());
    test::TempDir builds;
    const QString copy = builds.filePath("Weather.app");
    // The bundle is a directory, hence -R. execute() gives a negative number when cp can't be
    // started or crashes, so comparing with 0 covers that too.
    ASSERT_EQ(QProcess::execute("cp", {"-R", *bundle, copy}), 0);
    EXPECT_EQ(describe(test::await(service.install(copy, ipad))), "ok: com.example.Weather");

    const SimulatorApp weather = listedApp(phone, "com.example.Weather");
    EXPECT_EQ(describe(test::await(service.uninstall(weather, phone))), "ok");
    EXPECT_EQ(describe(test::await(service.isInstalled("com.example.Weather", phone))), "ok: false");
    // The uninstall was for the phone alone; the copy installed on the iPad is still there.
    EXPECT_EQ(describe(test::await(service.isInstalled("com.example.Weather", ipad))), "ok: true");

    // A simulator that still reports the app after the uninstall has not removed it.
    const SimulatorApp shop = listedApp(phone, "com.example.Shop");
    // Status 0 from appinfo means installed. The uninstall command itself succeeds, and the check
    // that follows it is made to find the app still present.
    fault("APPINFO", "exit:0");
    EXPECT_EQ(describe(test::await(service.uninstall(shop, phone))),
              "error: The simulator did not remove com.example.Shop.");

    const SimulatorApp safari = listedApp(ipad, "com.apple.mobilesafari");
    // The uninstalls above are in the log already. An unchanged count shows that the system app
    // was refused before any child was started.
    const int before = invocations("uninstall");
    EXPECT_EQ(describe(test::await(service.uninstall(safari, ipad))),
              "error: com.apple.mobilesafari is a system app and can't be uninstalled.");
    EXPECT_EQ(invocations("uninstall"), before);
}

TEST_F(StandinTest, StoppingTheCallerStopsAHungTool)
{
    fault("TERMINATE", "hang");
    std::stop_source stop;
    SimulatorAppService service{makeSimctlRunner()};
    auto terminating = service.terminate("com.example.Notes", phone, stop.get_token());
    // Stopped once the tool has started and hangs.
    WAIT_UNTIL(invocations("terminate") == 1);
    stop.request_stop();
    // The tool would hang for good.
    const auto ended = test::awaitUnlessHung(std::move(terminating));
    // An empty result means that the wait ran out, which is kept apart from a call that ended with
    // an error.
    ASSERT_TRUE(ended.has_value()) << "the stop did not end the hung tool";
    EXPECT_EQ(describe(*ended), "error: Cancelled.");
    // The caller's answer alone would not prove this: the child could have been left running.
    EXPECT_TRUE(test::processEnded(invokedProcess("terminate")));
}

TEST_F(StandinTest, MissingToolIsReportedAsCouldNotRun)
{
    // Nothing exists at this path, so no process can be started. The error must say so, and not
    // blame the app as a launch refused by simctl would.
    qputenv("QUORVEL_XCRUN", home.filePath("no-such-xcrun").toUtf8());
    EXPECT_EQ(describe(test::await(SimulatorAppService{makeSimctlRunner()}.launch("com.example.Notes", phone))),
              "error: Couldn't run simctl: Executable not found at " + home.filePath("no-such-xcrun") + ".");
}

TEST_F(StandinTest, AppDiscoveryListsTheSimulatorsApps)
{
    SimulatorAppDiscoveryService apps(makeSimctlRunner());
    test::await(apps.refresh(phone));
    ASSERT_EQ(apps.lastError(), std::nullopt);
    EXPECT_EQ(apps.loadedForUDID(), phone);
    // All installed apps, system apps among them; visibleApps() below leaves three.
    EXPECT_EQ(apps.apps().size(), 8);
    QStringList visible;
    for (const SimulatorApp& app : apps.visibleApps())
        visible.append(app.bundleIdentifier);
    EXPECT_EQ(visible, QStringList({"com.example.Notes", "com.example.Shop", "com.example.Weather"}));

    // Its icon, drawn from the installed bundle.
    const SimulatorApp notes = apps.visibleApps().first();
    // Guards the dereference two lines down.
    ASSERT_TRUE(notes.bundlePath.has_value());
    SimulatorAppIconCache icons;
    const auto icon = test::await(icons.icon(*notes.bundlePath));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->size(), QSize(128, 128));

    // Unlike the device list, the app list does not survive a failure here: the eight apps belong
    // to the phone and would be wrong for another simulator. The UDID they were loaded for is
    // dropped with them.
    test::await(apps.refresh(shutDown));
    ASSERT_TRUE(apps.lastError().has_value());
    EXPECT_TRUE(apps.lastError()->startsWith("Process exited with status 149: ")) << apps.lastError()->toStdString();
    EXPECT_TRUE(apps.apps().isEmpty());
    EXPECT_EQ(apps.loadedForUDID(), std::nullopt);
    // The failed refresh counts as well, since it emptied the list: one for the phone's listing,
    // one for the failure.
    EXPECT_EQ(apps.listingRevision(), 2);
}

TEST_F(StandinTest, CallersListingOneSimulatorsAppsAtOnceShareOneChild)
{
    // The sharing sits in the runner, so both services must be given this same one to join each
    // other's listings.
    const SimctlRunner run = sharingAppListings(makeSimctlRunner());
    SimulatorAppDiscoveryService discovery(run);
    const SimulatorAppService service(run);
    // All three calls are made before the first await, so the two for the phone overlap.
    auto listing = discovery.refresh(phone);
    auto alsoListing = service.listApps(phone);
    auto otherDevice = service.listApps(ipad);
    test::await(std::move(listing));
    EXPECT_EQ(describe(test::await(std::move(alsoListing))), "ok: 8 apps");
    EXPECT_EQ(describe(test::await(std::move(otherDevice))), "ok: 8 apps");
    EXPECT_EQ(discovery.apps().size(), 8);
    EXPECT_EQ(invocations("listapps", phone), 1);
    // Sharing goes by simulator: the iPad's listing has a child to itself.
    EXPECT_EQ(invocations("listapps", ipad), 1);

    // Once it has ended, a caller starts a new one.
    EXPECT_EQ(describe(test::await(service.listApps(phone))), "ok: 8 apps");
    EXPECT_EQ(invocations("listapps", phone), 2);
}

TEST_F(StandinTest, ASharedListingOutlivesAStoppedCallerAndServesNoOneAfterAChange)
{
    const SimulatorApp weather = listedApp(phone, "com.example.Weather");
    // Taken after listedApp(), whose own listing is in the log by now. The counts below are
    // relative to it.
    const int listedBefore = invocations("listapps", phone);
    const SimulatorAppService service(sharingAppListings(makeSimctlRunner()));
    fault("LISTAPPS", "hang");
    // One source per caller, so that each can be stopped without the other.
    std::stop_source first;
    std::stop_source second;
    auto stopped = service.listApps(phone, first.get_token());
    auto waiting = service.listApps(phone, second.get_token());
    // One new run for two callers: the second has joined the first one's child.
    WAIT_UNTIL(invocations("listapps", phone) == listedBefore + 1);
    // Skips the earlier listings, so this is the child that hangs. The count fits because the
    // listings so far were all for the phone.
    const pid_t hung = invokedProcess("listapps", listedBefore);

    // The first caller's stop answers it, and leaves the child to the second.
    first.request_stop();
    const auto ended = test::awaitUnlessHung(std::move(stopped));
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(describe(*ended), "error: Cancelled.");
    EXPECT_FALSE(test::processEnded(hung));
    EXPECT_FALSE(waiting.isReady());

    // A caller after a change gets a listing of its own, which shows the change.
    clearFault("LISTAPPS");
    // Goes through the same sharing runner, which is how the runner learns that the listing under
    // way may be out of date.
    EXPECT_EQ(describe(test::await(service.uninstallCommand(weather, phone))), "ok");
    const auto afterTheChange = test::awaitUnlessHung(service.listApps(phone));
    ASSERT_TRUE(afterTheChange.has_value()) << "it waits for the hung listing";
    // The eight demo apps less the one just uninstalled. Joining the hung listing would have given
    // no answer at all.
    EXPECT_EQ(describe(*afterTheChange), "ok: 7 apps");
    // The hung listing and the one made after the change.
    EXPECT_EQ(invocations("listapps", phone), listedBefore + 2);

    // The last caller's stop ends the child.
    second.request_stop();
    const auto alsoEnded = test::awaitUnlessHung(std::move(waiting));
    ASSERT_TRUE(alsoEnded.has_value());
    EXPECT_EQ(describe(*alsoEnded), "error: Cancelled.");
    // Polled, because the caller may get its answer a moment before the process is gone.
    EXPECT_TRUE(test::eventually([&] { return test::processEnded(hung); }, "the hung listing ended"));
}

#endif

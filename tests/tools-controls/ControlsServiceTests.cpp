// The controls service: the order of its two children, the booted check and the reading of every
// failure, over a scripted simctl and over the stand-in run as a real child.
#include "SelectionTestSupport.h"
#include "StandinSupport.h"

#include "tools/controls/SimulatorControlsService.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using A = SimulatorControlsAction;
using E = SimulatorControlsError;

using quorvel::test::demo::phone;
const QString tablet = demo::pad;
const QString shutDownPhone = demo::shutDownPhone;

// Flattens a result into one line, so a single comparison covers the simulator's name and both
// outputs, or the error text. A success with nothing printed reads "ok: iPhone 15 Pro |  | ": the
// separators stay, so an empty output still shows in its place.
QString outcome(const SimulatorControlsService::Result& result)
{
    if (!result)
        return "failed: " + result.error().message();
    return "ok: " + result->simulatorName + " | " + result->standardOutput + " | " + result->standardError;
}

// Fixture over the scripted simctl. The simulator is declared before the service because the
// service is initialised from its closure; swapping the two members would use an object not yet
// constructed.
struct ScriptedService : ::testing::Test {
    FakeSimulator simulator;
    SimulatorControlsService service{simulator.closure()};

    // The first device is given no state and the tests rely on it counting as booted; the second
    // is listed but shut down.
    ScriptedService() { simulator.devices = {{phone, "iPhone 15 Pro"}, {shutDownPhone, "iPhone SE", "Shutdown"}}; }

    // Runs the action to its end before returning, so the recorded calls are complete when a test
    // looks at them. Leaving out the UDID means the booted phone, while std::nullopt means that no
    // simulator is chosen.
    QString perform(A action, std::optional<QString> udid = phone)
    {
        return outcome(await(service.perform(std::move(action), std::move(udid))));
    }
    // Skips the leading "simctl" and joins the next two arguments: simctl list devices --json
    // becomes "list devices".
    QStringList verbs() const
    {
        QStringList list;
        for (const auto& call : simulator.calls)
            list << call.arguments.mid(1, 2).join(' ');
        return list;
    }
};

TEST_F(ScriptedService, ListsTheDevicesThenRunsTheActionWithTheSimctlExecutable)
{
    // Only the action's answer is queued; the listing is answered from the fixture's devices.
    simulator.answers["ui"].push_back(exitWith(0, "dark\n", "note\n"));
    EXPECT_EQ(perform(A::QueryAppearance{}), "ok: iPhone 15 Pro | dark\n | note\n") << "outputs are not trimmed";
    ASSERT_EQ(simulator.calls.size(), 2u);
    EXPECT_EQ(simulator.calls[0].arguments, QStringList({"simctl", "list", "devices", "--json"}));
    EXPECT_EQ(simulator.calls[1].arguments, QStringList({"simctl", "ui", phone, "appearance"}));
    // Compares the two executables with each other rather than with a path, so the test holds
    // wherever the service finds the tool.
    EXPECT_EQ(simulator.calls[1].executable, simulator.calls[0].executable);
}

TEST_F(ScriptedService, RefusesWithoutChildrenWhenTheUDIDIsNoUUID)
{
    // No id, a word, and a UUID with one character too many: the last shows that the whole text
    // must match, not just its beginning.
    EXPECT_EQ(perform(A::QueryAppearance{}, std::nullopt), "failed: Choose a booted simulator.");
    EXPECT_EQ(perform(A::QueryAppearance{}, QStringLiteral("abc")), "failed: Choose a booted simulator.");
    EXPECT_EQ(perform(A::QueryAppearance{}, phone + "0"), "failed: Choose a booted simulator.");
    // The shape of the id is checked before the listing, so not even that child may have been
    // started.
    EXPECT_TRUE(simulator.calls.empty());
}

TEST_F(ScriptedService, TheBootedCheckComparesTheUDIDExactlyAndRunsOnlyTheListing)
{
    const QString notBooted = "failed: The selected simulator is no longer booted. Choose a simulator explicitly.";
    // The lower-case id passes the UUID check, or the message would be "Choose a booted
    // simulator.", and is then refused because it differs from the listed spelling. The next two
    // ids are refused for other reasons, one being shut down and the other not listed, with the
    // same message.
    EXPECT_EQ(perform(A::QueryAppearance{}, phone.toLower()), notBooted);
    EXPECT_EQ(perform(A::QueryAppearance{}, shutDownPhone), notBooted);
    EXPECT_EQ(perform(A::QueryAppearance{}, QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-00000000FFFF")), notBooted);
    // One listing for each attempt and no "ui" among them: the refusal comes between the two
    // children.
    EXPECT_EQ(verbs(), QStringList({"list devices", "list devices", "list devices"}));
}

TEST_F(ScriptedService, FailuresOfEitherChild)
{
    // Queued as the runner's own error, so nothing waits here; the 120 in the expected message is
    // taken from this value.
    const ProcessRunner::Result timedOut = std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{120}));
    // Each row scripts one child. A "list" row fails before the action is reached; a "ui" row
    // leaves the listing to succeed first. The rows also fix how standard error is read: trimmed
    // in a failure, replaced by a fixed sentence when only white space is left, ignored after a
    // signal, and with bytes that aren't UTF-8 shown as U+FFFD.
    const struct {
        const char* verb;
        ProcessRunner::Result answer;
        const char* expected;
    } cases[] = {
        {"list", exitWith(1), "failed: Simulator command failed (exit 1): simctl returned no diagnostic."},
        {"list", exitWith(0, "[]"),
         "failed: Simulator command failed: Failed to decode process output: The top level is array, not an object."},
        {"list", timedOut, "failed: Simulator command failed: The command timed out after 120 s."},
        {"ui", exitWith(2, "out", "  Invalid value\n"), "failed: Simulator command failed (exit 2): Invalid value"},
        {"ui", exitWith(3, {}, " \n\t"), "failed: Simulator command failed (exit 3): simctl returned no diagnostic."},
        {"ui", exitWith(9, {}, "died", true), "failed: Simulator command failed: terminated by signal 9"},
        {"ui", exitWith(1, {}, "bad \xff byte"), "failed: Simulator command failed (exit 1): bad \uFFFD byte"},
        {"ui", exitWith(0, "light", "warning \xfe"), "ok: iPhone 15 Pro | light | warning \uFFFD"},
    };
    for (const auto& c : cases) {
        simulator.answers[c.verb].push_back(c.answer);
        EXPECT_EQ(perform(A::SetAppearance{SimulatorAppearance::dark}), QString::fromUtf8(c.expected)) << c.verb;
        // Drops what was queued, so an answer left over from one row can't reach the next.
        simulator.answers.clear();
    }
}

// Answers the listing and then stops the caller, as if the user left while it ran.
QCoro::Task<ProcessRunner::Result> listingThenStop(QStringList* seen, std::stop_source* stop, QByteArray listing,
                                                   QStringList arguments)
{
    // The coroutine takes the listing and the arguments by value, so its frame owns them. The two
    // pointers are only borrowed: the caller's list and stop source must outlive the task.
    seen->append(arguments.value(1));
    // The stop is requested before the answer is returned, so the service receives a successful
    // listing together with a token that is already stopped.
    if (arguments.value(1) == QLatin1String("list"))
        stop->request_stop();
    co_return exitWith(0, listing);
}

// The scripted runner ignores its stop token and reports success, so the cancellation expected
// here can come only from the service looking at the token between its two children.
TEST_F(ScriptedService, AStopSeenAfterTheListingEndsWithoutStartingTheAction)
{
    QStringList seen;
    std::stop_source stop;
    // The fixture's own listing, in which the phone is booted; without it the booted check would
    // end the run and hide what is tested.
    const QByteArray listing = simulator.deviceListJSON();
    const SimulatorControlsService stopping([&](ProcessRequest request, std::stop_token) {
        return listingThenStop(&seen, &stop, listing, request.arguments);
    });
    EXPECT_EQ(outcome(await(stopping.perform(A::ClearStatusBarOverrides{}, phone, stop.get_token()))),
              "failed: Simulator command failed: The command was cancelled.");
    EXPECT_EQ(seen, QStringList({"list"}));
}

TEST_F(ScriptedService, AStopWhileTheListingRunsIsTheRunnersCancellation)
{
    // A deferred listing isn't answered at once, which keeps the first child running when the stop
    // arrives.
    simulator.deferred.insert("list");
    std::stop_source stop;
    // The task runs up to its first suspension as soon as it is called, so the listing is already
    // recorded on the next line, before anything is awaited.
    auto running = service.perform(A::ClearStatusBarOverrides{}, phone, stop.get_token());
    ASSERT_EQ(simulator.calls.size(), 1u);
    stop.request_stop();
    EXPECT_EQ(outcome(await(std::move(running))), "failed: Simulator command failed: The command was cancelled.");
    EXPECT_EQ(verbs(), QStringList({"list devices"}));
}

#ifdef QUORVEL_STANDIN_XCRUN

// The stand-in with its demo set: two booted devices and one shut down.
struct StandinService : ::testing::Test {
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    SimulatorControlsService service{makeSimctlRunner()};

    // Done in SetUp rather than a constructor because ASSERT_TRUE returns from the function it is
    // in, and a fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(standin.layOutDemo()); }

    QString perform(A action, const QString& udid = phone)
    {
        return outcome(await(service.perform(std::move(action), udid)));
    }
};

TEST_F(StandinService, ReadsAndChangesEachSetting)
{
    EXPECT_EQ(perform(A::QueryAppearance{}), "ok: iPhone 15 Pro | light\n | ");
    EXPECT_EQ(perform(A::SetAppearance{SimulatorAppearance::dark}), "ok: iPhone 15 Pro |  | ");
    EXPECT_EQ(perform(A::QueryAppearance{}), "ok: iPhone 15 Pro | dark\n | ");
    EXPECT_EQ(perform(A::QueryAppearance{}, tablet), "ok: iPad Air 11-inch (M2) | light\n | ") << "per device";

    EXPECT_EQ(perform(A::QueryIncreaseContrast{}), "ok: iPhone 15 Pro | disabled\n | ");
    perform(A::SetIncreaseContrast{true});
    EXPECT_EQ(perform(A::QueryIncreaseContrast{}), "ok: iPhone 15 Pro | enabled\n | ");

    EXPECT_EQ(perform(A::QueryContentSize{}), "ok: iPhone 15 Pro | large\n | ");
    // Starts at the largest size, so the increment has nowhere to go. The decrement further down
    // must then land one size lower; a step counted past the end would leave it at the largest.
    perform(A::SetContentSize{SimulatorContentSize::accessibilityExtraExtraExtraLarge});
    perform(A::StepContentSize{SimulatorContentSizeStep::increment});
    EXPECT_EQ(perform(A::QueryContentSize{}), "ok: iPhone 15 Pro | accessibility-extra-extra-extra-large\n | ")
        << "a step stops at the end";
    perform(A::StepContentSize{SimulatorContentSizeStep::decrement});
    EXPECT_EQ(perform(A::QueryContentSize{}), "ok: iPhone 15 Pro | accessibility-extra-extra-large\n | ");
}

TEST_F(StandinService, AppliesListsAndClearsOverrides)
{
    EXPECT_EQ(perform(A::ApplyStatusBarOverride{{.time = "10:09", .operatorName = "", .batteryLevel = 10}}),
              "ok: iPhone 15 Pro |  | ");
    const QString listed = perform(A::QueryStatusBarOverrides{});
    EXPECT_TRUE(listed.startsWith("ok: iPhone 15 Pro | Current Status Bar Overrides:\n")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("10:09")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("10")) << listed.toStdString();
    perform(A::ClearStatusBarOverrides{});
    EXPECT_FALSE(perform(A::QueryStatusBarOverrides{}).contains("10:09"));
}

TEST_F(StandinService, RefusesShutDownAndLowerCaseDevicesAfterOneListing)
{
    const QString notBooted = "failed: The selected simulator is no longer booted. Choose a simulator explicitly.";
    EXPECT_EQ(perform(A::SetAppearance{SimulatorAppearance::dark}, shutDownPhone), notBooted);
    EXPECT_EQ(perform(A::SetAppearance{SimulatorAppearance::dark}, phone.toLower()), notBooted);
}

TEST_F(StandinService, ReadsTheStandinsFaults)
{
    // The variable picks the child that fails, the value says how. Spaces around a message are
    // trimmed in a failure, as in "  Unknown option  ", but kept in a successful output, as in "
    // Dark\n".
    const struct {
        const char* variable;
        const char* value;
        const char* expected;
    } cases[] = {
        {"SIMCTL_STANDIN_FAULT_LIST", "exit:1",
         "failed: Simulator command failed (exit 1): simctl returned no diagnostic."},
        {"SIMCTL_STANDIN_FAULT_LIST", "garbage",
         "failed: Simulator command failed: Failed to decode process output: The data isn't valid JSON."},
        {"SIMCTL_STANDIN_FAULT_UI", "exit:64:  Unknown option  ",
         "failed: Simulator command failed (exit 64): Unknown option"},
        {"SIMCTL_STANDIN_FAULT_UI", "signal:9", "failed: Simulator command failed: terminated by signal 9"},
        {"SIMCTL_STANDIN_FAULT_UI", "stdout: Dark\n", "ok: iPhone 15 Pro |  Dark\n | "},
    };
    for (const auto& c : cases) {
        // Lives for one turn of the loop. A listing fault that stayed set would end the "ui" rows
        // before their own child ran.
        ScopedVariable fault(c.variable, c.value);
        EXPECT_EQ(perform(A::QueryAppearance{}), QString::fromUtf8(c.expected)) << c.variable << "=" << c.value;
    }
}

TEST_F(StandinService, ATimeOutOrAMissingExecutableIsAFailureWithoutStatus)
{
    {
        // Only status_bar hangs, so the listing succeeds and the time-out is the action's. The
        // inner block ends the fault before the second half.
        ScopedVariable hang("SIMCTL_STANDIN_FAULT_STATUS_BAR", "hang");
        const SimulatorControlsService impatient{makeSimctlRunner(0.5)};
        EXPECT_EQ(outcome(await(impatient.perform(A::ClearStatusBarOverrides{}, phone))),
                  "failed: Simulator command failed: The command timed out after 0.5 s.");
    }
    // Set after the fixture's service was built and still obeyed, so the executable is looked up
    // when an action runs, not when the runner is made.
    ScopedVariable missing("QUORVEL_XCRUN", QFile::encodeName(dir.filePath("no-xcrun")));
    EXPECT_EQ(perform(A::QueryAppearance{}),
              "failed: Simulator command failed: Executable not found at " + dir.filePath("no-xcrun") + ".");
}

#endif

} // namespace

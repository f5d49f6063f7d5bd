// SimulatorPrivacyService::perform against scripted appinfo and privacy children.
#include "PushPrivacyTestSupport.h"

#include "simulator/SimulatorPrivacyService.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvel::test {
namespace {

using S = SimulatorPrivacyServiceType;
using A = SimulatorPrivacyAction;
using E = SimulatorPrivacyError;

// Rows below derive refused spellings from this value by adding braces or removing hyphens, so it
// has to be a hyphenated UUID without braces for them to test what they name.
const QString udid = demo::phone;
const QString bundle = QStringLiteral("com.example.Notes");

// appinfo and privacy answered per verb; an absent answer waits for the test (or a stop).
class FakePrivacy : public FakeRunClosure {
public:
    // Both commands exit 0 unless a test replaces a reply, so a test that sets nothing sees a
    // successful change. Storing std::nullopt leaves that command pending.
    std::map<QString, std::optional<ProcessRunner::Result>> replies{{"appinfo", exitWith(0)}, {"privacy", exitWith(0)}};
    // Runs before the reply is handed back, so a test can change something, such as the stop
    // source, while the command is still being answered.
    std::function<void(const QString& verb)> onCall;

    // The verb is argument 1 because each command line starts with the tool name: {"simctl",
    // "appinfo", udid, bundle} gives "appinfo". A shorter list would give an empty string, not an
    // out-of-range access.
    QStringList verbs() const
    {
        QStringList list;
        for (const Call& call : calls)
            list << call.arguments.value(1);
        return list;
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        const QString verb = arguments.value(1);
        if (onCall)
            onCall(verb);
        // A verb without an entry makes at() throw, so an unexpected command cannot pass as a
        // successful one.
        return replies.at(verb);
    }
};

// Builds the case where the runner itself reports an error and there is no exit status to map.
// exitWith covers the other case, a child that ended with a status.
ProcessRunner::Result failed(ProcessRunnerError::Case error)
{
    return std::unexpected(ProcessRunnerError(std::move(error)));
}

// Says when the stop request arrives relative to the two commands. The expected verbs differ for
// each point: none before the start, only appinfo after appinfo, and both while privacy runs.
enum class Stop { never, beforeStart, afterAppinfo, whilePrivacyRuns };

// The defaults describe a grant that succeeds, so a row states only what differs from it.
// Designated initializers must follow the order of declaration, so moving a field here breaks rows
// that name it.
struct PerformCase {
    const char* name;
    A action = A::grant;
    S service = S::photos;
    std::optional<QString> bundleIdentifier = bundle;
    std::optional<QString> simulatorUDID = udid;
    std::optional<ProcessRunner::Result> appinfo = exitWith(0);
    std::optional<ProcessRunner::Result> privacy = exitWith(0);
    Stop stop = Stop::never;
    std::optional<E> error = std::nullopt; // nothing: success
    // The verbs expected to have been run, failures included. Rows where privacy fails keep the
    // default because both commands were started.
    QStringList commands = {"appinfo", "privacy"};
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// PerformCase. It keeps the test listing readable, where the default would dump the row's bytes.
void PrintTo(const PerformCase& row, std::ostream* out)
{
    *out << row.name;
}

class PrivacyPerformTest : public ::testing::TestWithParam<PerformCase> { };

// Each row scripts the two replies and the moment of the stop, runs one change, and then checks
// three things: the result or exact error, the verbs that ran, and whether the stop reached the
// running child.
TEST_P(PrivacyPerformTest, checksInOrderAndMapsEachStatus)
{
    const PerformCase& row = GetParam();
    FakePrivacy simctl;
    simctl.replies["appinfo"] = row.appinfo;
    // With no reply the privacy command stays open until the stop arrives. The row's own privacy
    // value is ignored in that case.
    simctl.replies["privacy"] = row.stop == Stop::whilePrivacyRuns ? std::nullopt : row.privacy;
    std::stop_source stop;
    // Requested before perform is called, so the token it receives is already stopped.
    if (row.stop == Stop::beforeStart)
        stop.request_stop();
    // The stop comes while appinfo is being answered with exit 0. The check itself succeeds, so
    // only a look at the token between the two commands can keep privacy from starting.
    if (row.stop == Stop::afterAppinfo)
        simctl.onCall = [&](const QString& verb) {
            if (verb == "appinfo")
                stop.request_stop();
        };
    SimulatorPrivacyService service(simctl.closure());
    // The result is not awaited yet, which leaves room to request a stop while the operation is
    // under way.
    auto performing =
        service.perform(row.action, row.service, row.bundleIdentifier, row.simulatorUDID, stop.get_token());
    // This row expects both verbs and one stop seen by the fake, so privacy has to be running
    // already when the request is made here.
    if (row.stop == Stop::whilePrivacyRuns)
        stop.request_stop();
    const SimulatorPrivacyService::Result result = await(std::move(performing));

    if (row.error) {
        ASSERT_FALSE(result);
        // Compares the error with its contents, not only its kind: ProcessFailure{7, ...} and
        // ProcessFailure{3, ...} are different results.
        EXPECT_EQ(result.error(), *row.error) << result.error().message().toStdString();
    } else {
        ASSERT_TRUE(result) << result.error().message().toStdString();
        // A success reports the inputs unchanged, so a lower-case UDID comes back in lower case.
        // Rows without an expected error must carry both optionals, since they are dereferenced
        // here.
        EXPECT_EQ(*result,
                  (SimulatorPrivacyChange{row.action, row.service, *row.bundleIdentifier, *row.simulatorUDID}));
    }
    // Checked after failures too. An empty list proves that invalid input was refused before a
    // child was started.
    EXPECT_EQ(simctl.verbs(), row.commands);
    if (row.stop == Stop::whilePrivacyRuns) {
        // Cancelling has to reach the child. Returning OperationCancelled while the command went
        // on would pass the error check above but fail here.
        EXPECT_EQ(simctl.stopsSeen, 1);
    }
}

// Shared by the appinfo and privacy rows. The expected text is "Something broke at <path>": the
// first line with domain and code is dropped, the path is replaced, and the final line break goes.
const ProcessRunner::Output diagnostic = exitWith(
    7, {}, "An error was encountered processing the command (domain=X, code=7):\nSomething broke at /Users/x/y\n");

// Rows run from input checks through appinfo to privacy. The same status can mean different
// things: 3 from appinfo is AppNotInstalled, while 3 from privacy is a plain ProcessFailure. 148
// and 149 mean SimulatorNotBooted from either command. A signal or a runner error becomes
// ProcessLaunchFailure, except a cancelled runner, which becomes OperationCancelled. Row names
// become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivacyPerformTest,
    ::testing::Values(
        PerformCase{
            .name = "absentUDID", .simulatorUDID = std::nullopt, .error = E::SimulatorNotSelected{}, .commands = {}},
        PerformCase{.name = "emptyUDID", .simulatorUDID = "", .error = E::SimulatorNotSelected{}, .commands = {}},
        PerformCase{
            .name = "bootedKeyword", .simulatorUDID = "booted", .error = E::SimulatorNotSelected{}, .commands = {}},
        PerformCase{.name = "bracedUUID",
                    .simulatorUDID = "{" + udid + "}",
                    .error = E::SimulatorNotSelected{},
                    .commands = {}},
        PerformCase{.name = "uuidWithoutHyphens",
                    .simulatorUDID = QString(udid).remove('-'),
                    .error = E::SimulatorNotSelected{},
                    .commands = {}},
        // Checked before the app: an absent app with an absent simulator names the simulator.
        PerformCase{.name = "noSimulatorBeforeNoApp",
                    .bundleIdentifier = std::nullopt,
                    .simulatorUDID = std::nullopt,
                    .error = E::SimulatorNotSelected{},
                    .commands = {}},
        PerformCase{
            .name = "absentBundle", .bundleIdentifier = std::nullopt, .error = E::AppNotSelected{}, .commands = {}},
        PerformCase{.name = "emptyBundle", .bundleIdentifier = "", .error = E::AppNotSelected{}, .commands = {}},
        PerformCase{.name = "bundleStartingWithDash",
                    .bundleIdentifier = "-com.example",
                    .error = E::InvalidBundleIdentifier{},
                    .commands = {}},
        PerformCase{.name = "bundleWithABlank",
                    .bundleIdentifier = "com.example Notes",
                    .error = E::InvalidBundleIdentifier{},
                    .commands = {}},
        PerformCase{
            .name = "grantAll", .service = S::all, .error = E::UnsupportedAction{A::grant, S::all}, .commands = {}},
        PerformCase{.name = "revokeAll",
                    .action = A::revoke,
                    .service = S::all,
                    .error = E::UnsupportedAction{A::revoke, S::all},
                    .commands = {}},
        PerformCase{.name = "resetAll", .action = A::reset, .service = S::all},
        PerformCase{.name = "lowerCaseUDIDIsKeptAsGiven", .simulatorUDID = udid.toLower()},
        PerformCase{
            .name = "appinfo148", .appinfo = exitWith(148), .error = E::SimulatorNotBooted{}, .commands = {"appinfo"}},
        PerformCase{
            .name = "appinfo149", .appinfo = exitWith(149), .error = E::SimulatorNotBooted{}, .commands = {"appinfo"}},
        PerformCase{.name = "appinfo3",
                    .appinfo = exitWith(3, {}, "not installed"),
                    .error = E::AppNotInstalled{bundle},
                    .commands = {"appinfo"}},
        PerformCase{.name = "appinfoOther",
                    .appinfo = diagnostic,
                    .error = E::ProcessFailure{7, "Something broke at <path>"},
                    .commands = {"appinfo"}},
        PerformCase{.name = "appinfoNegative",
                    .appinfo = exitWith(-2),
                    .error = E::ProcessFailure{-2, "no diagnostic"},
                    .commands = {"appinfo"}},
        PerformCase{.name = "appinfoSignal",
                    .appinfo = exitWith(9, {}, {}, true),
                    .error = E::ProcessLaunchFailure{"terminated by signal 9"},
                    .commands = {"appinfo"}},
        PerformCase{.name = "appinfoRunnerFails",
                    .appinfo = failed(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"}),
                    .error = E::ProcessLaunchFailure{"Executable not found at /usr/bin/xcrun."},
                    .commands = {"appinfo"}},
        PerformCase{.name = "appinfoTimesOut",
                    .appinfo = failed(ProcessRunnerError::TimedOut{120}),
                    .error = E::ProcessLaunchFailure{"The command timed out after 120 s."},
                    .commands = {"appinfo"}},
        PerformCase{.name = "privacy148", .privacy = exitWith(148), .error = E::SimulatorNotBooted{}},
        PerformCase{.name = "privacy149", .privacy = exitWith(149), .error = E::SimulatorNotBooted{}},
        PerformCase{
            .name = "privacy3IsNoNotInstalled", .privacy = exitWith(3), .error = E::ProcessFailure{3, "no diagnostic"}},
        PerformCase{
            .name = "privacyOther", .privacy = diagnostic, .error = E::ProcessFailure{7, "Something broke at <path>"}},
        PerformCase{.name = "privacyRunnerCancelled",
                    .privacy = failed(ProcessRunnerError::Cancelled{}),
                    .error = E::OperationCancelled{}},
        PerformCase{.name = "privacyRunnerFails",
                    .privacy = failed(ProcessRunnerError::LaunchFailed{"no memory"}),
                    .error = E::ProcessLaunchFailure{"Failed to launch process: no memory"}},
        PerformCase{.name = "cancelledBeforeAppinfo",
                    .stop = Stop::beforeStart,
                    .error = E::OperationCancelled{},
                    .commands = {}},
        // Input errors still come first: nothing was going to run.
        PerformCase{.name = "cancelledWithInvalidInput",
                    .simulatorUDID = "booted",
                    .stop = Stop::beforeStart,
                    .error = E::SimulatorNotSelected{},
                    .commands = {}},
        PerformCase{.name = "cancelledBeforePrivacy",
                    .stop = Stop::afterAppinfo,
                    .error = E::OperationCancelled{},
                    .commands = {"appinfo"}},
        PerformCase{
            .name = "cancelledWhilePrivacyRuns", .stop = Stop::whilePrivacyRuns, .error = E::OperationCancelled{}}),
    [](const ::testing::TestParamInfo<PerformCase>& info) { return std::string(info.param.name); });

// The table compares only verbs; this test pins the full argument lists, where order matters
// because they go to a command-line tool.
TEST(PrivacyPerformTest, runsTheTwoCommandLines)
{
    FakePrivacy simctl;
    SimulatorPrivacyService service(simctl.closure());
    ASSERT_TRUE(await(service.perform(A::revoke, S::locationAlways, bundle, udid)));
    ASSERT_TRUE(await(service.perform(A::reset, S::all, bundle, udid)));
    // Two changes with two commands each give four calls. Asserting this first keeps the indexing
    // below in range.
    ASSERT_EQ(simctl.calls.size(), 4u);
    EXPECT_EQ(simctl.calls[0].arguments, QStringList({"simctl", "appinfo", udid, bundle}));
    // The enumerator locationAlways is passed as "location-always", and the action stands between
    // the UDID and the service.
    EXPECT_EQ(simctl.calls[1].arguments, QStringList({"simctl", "privacy", udid, "revoke", "location-always", bundle}));
    // Index 3, because index 2 is the appinfo check of the second change. Resetting all services
    // still names the app.
    EXPECT_EQ(simctl.calls[3].arguments, QStringList({"simctl", "privacy", udid, "reset", "all", bundle}));
}

} // namespace
} // namespace quorvel::test

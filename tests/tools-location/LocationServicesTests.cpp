// The simctl location commands over a scripted runner, and the scenario table's parser.
#include "LocationTestSupport.h"

#include "tools/location/AwaitLocationCommand.h"
#include "tools/location/LocationRouteService.h"
#include "tools/location/LocationScenario.h"
#include "tools/location/LocationSimulatorService.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using Code = LocationSimulationError::Code;

namespace {

// Runs the point and route services against a fake simulator that records each child process call
// and hands out scripted answers. A command first lists the devices to confirm that the target is
// booted, and only then sends its location command, so the tests check both the returned value and
// the recorded command lines. Answers are queued per verb, "list" for the device list and
// "location" for the rest; without a scripted answer the fake replies by itself from its device
// table. The parser tests at the end need no simulator.
class LocationServices : public ::testing::Test {
protected:
    // Declared before the services because members are initialised in this order and both services
    // take their closure from it.
    FakeSimulator simulator;
    LocationSimulatorService points{simulator.closure()};
    LocationRouteService routes{simulator.closure()};

    LocationServices() { simulator.devices = {{phoneUDID, "iPhone 15"}, {tabletUDID, "iPad Air", "Shutdown"}}; }

    // Joining with spaces loses the argument boundaries, so a test that cares about them has to
    // look at the argument list itself.
    QStringList commands() const
    {
        QStringList lines;
        for (const auto& call : simulator.calls)
            lines << call.arguments.join(' ');
        return lines;
    }

    std::expected<LocationCommandResult, LocationSimulationError> perform(LocationAction action,
                                                                          std::optional<QString> udid)
    {
        return await(points.perform(std::move(action), std::move(udid)));
    }
};

// The result of make is dereferenced without a check, so pass only coordinates in range.
LocationAction set(double latitude, double longitude)
{
    return LocationAction::set(*SimulatedLocation::make(latitude, longitude));
}

const QString list = "simctl list devices --json";

} // namespace

TEST_F(LocationServices, SetsAndClearsOnAFreshlyCheckedBootedDevice)
{
    // Only the location command is scripted. Its output and diagnostic are expected back untrimmed
    // on success, while a failure trims the diagnostic.
    simulator.answers["location"].push_back(exitWith(0, "done\n", " warning \n"));
    const auto result = perform(set(48.137154, 11.576124), phoneUDID);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result,
              (LocationCommandResult{set(48.137154, 11.576124), phoneUDID, "iPhone 15", "done\n", " warning \n"}));
    EXPECT_EQ(commands(), QStringList({list, "simctl location " + phoneUDID + " set 48.137154,11.576124"}));

    simulator.calls.clear();
    // Negative zero must be written as "0", not "-0". The expected commands also show a new device
    // list before each command: an earlier booted check is not reused.
    ASSERT_TRUE(perform(set(-0.0, 0.0), phoneUDID));
    ASSERT_TRUE(perform(LocationAction::clear(), phoneUDID));
    EXPECT_EQ(commands(),
              QStringList({list, "simctl location " + phoneUDID + " set 0,0", list,
                           "simctl location " + phoneUDID + " clear"}));
    EXPECT_EQ(simulator.calls.back().arguments.size(), 4) << "a clear is exactly four arguments after the program";
}

TEST_F(LocationServices, RefusesTargetsThatCannotTakeALocation)
{
    // The run count tells where a target is refused: 0 means before any child process, 1 means
    // after the device list. The lower-case copy is a well-formed UUID, so it gets as far as the
    // list and fails there because the match is exact.
    const struct {
        const char* name;
        std::optional<QString> udid;
        LocationSimulationError error;
        int runs; // children started
    } cases[] = {
        {"no UDID", std::nullopt, Code::noSimulatorSelected, 0},
        {"not a UUID", "ABC", Code::noSimulatorSelected, 0},
        {"lower-case copy of a listed UDID", phoneUDID.toLower(), Code::simulatorNotBooted, 1},
        {"shut down", tabletUDID, Code::simulatorNotBooted, 1},
        {"not listed", "A1B2C3D4-0000-4000-8000-0000000000FF", Code::simulatorNotBooted, 1},
    };
    for (const auto& c : cases) {
        simulator.calls.clear();
        EXPECT_EQ(perform(set(1, 2), c.udid).error(), c.error) << c.name;
        EXPECT_EQ(int(simulator.calls.size()), c.runs) << c.name;
    }
}

TEST_F(LocationServices, ReadsFailuresOfEitherRun)
{
    // An answer queued for "list" fails the booted check; one queued for "location" lets that
    // check pass and fails the command itself.
    const auto failing = [&](const char* verb, ProcessRunner::Result answer) {
        simulator.answers[verb].push_back(std::move(answer));
        return perform(set(1, 2), phoneUDID);
    };
    // A diagnostic of nothing but white space counts as none and is replaced by a fixed sentence.
    EXPECT_EQ(failing("list", exitWith(1, {}, " \n\t")).error(),
              LocationSimulationError::simctlFailed(1, "simctl returned no diagnostic."));
    EXPECT_EQ(failing("list", exitWith(1, {}, " \n\t")).error().message(),
              "Location command failed (exit 1): simctl returned no diagnostic.");
    // Exit status 0 with undecodable output is a failure too. Only the code is compared, which
    // leaves the decoder's wording free.
    EXPECT_EQ(failing("list", exitWith(0, "not json")).error().code(), Code::simctlFailed);
    // The text comes from standard error with its ends trimmed; standard output is ignored.
    EXPECT_EQ(failing("location", exitWith(2, "ignored", "  Invalid device\n")).error(),
              LocationSimulationError::simctlFailed(2, "Invalid device"));
    // The last argument marks the 9 as a signal, so it appears in the text and the exit status
    // stays empty.
    EXPECT_EQ(failing("location", exitWith(9, {}, {}, true)).error(),
              LocationSimulationError::simctlFailed(std::nullopt, "simctl was terminated by signal 9"))
        << "a signal is no exit status";
    EXPECT_EQ(
        failing("location", std::unexpected(ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/x"}))).error(),
        LocationSimulationError::simctlFailed(std::nullopt, "Executable not found at /x."));
}

TEST_F(LocationServices, StartsARouteWithItsSegmentsJoined)
{
    const LocationRoute route = routeOf("Walk", {{{1, 2}, {3, 4}}, {{5, 6}}});
    const auto started = await(routes.startRoute(phoneUDID, route, 20));
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, (LocationRouteService::StartedRoute{phoneUDID, "iPhone 15", 3, 20}));
    // The "--" ends the options, so a first point with a negative latitude such as -1.5,2 cannot
    // be taken for one. Points of both segments follow in order, with nothing marking the join.
    EXPECT_EQ(commands().last(), "simctl location " + phoneUDID + " start --speed=20 -- 1,2 3,4 5,6");
    // The speed keeps its fraction, and negative zero loses its sign here as in a set.
    EXPECT_EQ(LocationRouteService::startArguments(phoneUDID, routeOf("N", {{{-0.0, 48.1}, {1, 1}}}), 1.25),
              QStringList({"location", phoneUDID, "start", "--speed=1.25", "--", "0,48.1", "1,1"}));

    simulator.answers["location"].push_back(exitWith(64));
    // The route service's error is a variant, and std::get throws if it holds another alternative
    // than the expected one.
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.startRoute(phoneUDID, route, 20)).error()),
              LocationSimulationError::simctlFailed(64, "simctl returned no diagnostic."));
    // A diagnostic of 600 characters is cut to its first 500.
    simulator.answers["location"].push_back(exitWith(1, {}, QByteArray(600, 'x')));
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.startRoute(phoneUDID, route, 20)).error()),
              LocationSimulationError::simctlFailed(1, QString(500, 'x')));

    // A device listed twice, the first copy shut down, the second booted, passes.
    simulator.devices = {{phoneUDID, "Old", "Shutdown"}, {phoneUDID, "iPhone 15"}};
    EXPECT_TRUE(await(routes.startRoute(phoneUDID, route, 20)));
    // With no booted copy left the command stops after the list, so no start is recorded.
    simulator.devices = {{phoneUDID, "iPhone 15", "Shutdown"}};
    simulator.calls.clear();
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.startRoute(phoneUDID, route, 20)).error()),
              Code::simulatorNotBooted);
    EXPECT_EQ(commands(), QStringList({list}));
}

TEST_F(LocationServices, AwaitingACommandReadsItsFailuresForPeople)
{
    const LocationRoute route = routeOf("Walk", {{{1, 2}, {3, 4}}});
    // A cancelled child stays a cancellation and is not reported as a failed command.
    simulator.answers["list"].push_back(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
    EXPECT_TRUE(isCancellation(await(awaitLocationCommand(routes.startRoute(phoneUDID, route, 20))).error()));
    // A launch failure has no exit status, so it becomes a simctl failure carrying only the
    // runner's text.
    simulator.answers["list"].push_back(std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{"no"})));
    EXPECT_EQ(
        std::get<LocationSimulationError>(await(awaitLocationCommand(routes.startRoute(phoneUDID, route, 20))).error()),
        LocationSimulationError::simctlFailed(std::nullopt, "Failed to launch process: no"));
    std::stop_source stop;
    stop.request_stop();
    simulator.calls.clear();
    EXPECT_TRUE(
        isCancellation(await(awaitLocationCommand(routes.startRoute(phoneUDID, route, 20, stop.get_token()))).error()));
    EXPECT_EQ(commands(), QStringList({list})) << "cancelled after the booted check, before the start";
}

TEST_F(LocationServices, ListsAndRunsScenariosThatTheSimulatorKnows)
{
    simulator.answers["location"].push_back(exitWith(0, scenarioTable()));
    const auto listed = await(routes.listScenarios(phoneUDID));
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed,
              (QList<LocationScenario>{{"City Run", "A run through the city"},
                                       {"Freeway Drive", "A drive along a freeway"}}));

    // Running a scenario reads the table again first, hence three commands: devices, scenario
    // list, run. Only the name is used from the scenario passed in.
    simulator.calls.clear();
    script(simulator, "location", {exitWith(0, scenarioTable()), exitWith(0)});
    const auto started = await(routes.runScenario({"City Run", "ignored"}, phoneUDID));
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, (LocationRouteService::StartedScenario{phoneUDID, "iPhone 15", "City Run"}));
    EXPECT_EQ(commands(),
              QStringList(
                  {list, "simctl location " + phoneUDID + " list", "simctl location " + phoneUDID + " run City Run"}));

    // A name starting with a dash could be read as an option by simctl, so it is refused before
    // even the device list is read.
    const LocationSimulationError unavailable = LocationSimulationError::ScenarioUnavailable{"-x"};
    simulator.calls.clear();
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.runScenario({"-x", "-x"}, phoneUDID)).error()),
              unavailable);
    EXPECT_TRUE(simulator.calls.empty()) << "an option-like name runs nothing";
    // The name is missing from the fresh table, so the commands end with the device list and the
    // scenario list.
    script(simulator, "location", {exitWith(0, scenarioTable())});
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.runScenario({"Moon Walk", "?"}, phoneUDID)).error()),
              LocationSimulationError(LocationSimulationError::ScenarioUnavailable{"Moon Walk"}));
    EXPECT_EQ(commands().size(), 2) << "the run command never ran";
    // Here the table still has the name but the run itself fails. The "could not find" diagnostic
    // is reported as an unavailable scenario instead of a general simctl failure.
    script(simulator, "location", {exitWith(0, scenarioTable()), exitWith(1, {}, "Could not find scenario City Run")});
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.runScenario({"City Run", "?"}, phoneUDID)).error()),
              LocationSimulationError(LocationSimulationError::ScenarioUnavailable{"City Run"}));
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.runScenario({"City Run", "?"}, std::nullopt)).error()),
              Code::noSimulatorSelected);
    script(simulator, "location", {exitWith(0, "no table here")});
    EXPECT_EQ(std::get<LocationSimulationError>(await(routes.listScenarios(phoneUDID)).error()),
              LocationSimulationError(
                  LocationSimulationError::ScenariosUnavailable{"the list output was not in the expected format"}));
}

TEST(LocationScenarioList, SplitsRowsAtTheDescriptionColumn)
{
    // Flattens either outcome into strings, so rows and errors can be compared in the same way.
    const auto parsed = [](const QString& text) {
        const auto list = LocationScenario::parseList(text);
        if (!list)
            return QStringList{"error: " + list.error().message()};
        QStringList rows;
        for (const LocationScenario& scenario : *list)
            rows << scenario.name + " | " + scenario.summary;
        return rows;
    };
    // "Description" starts at column 14, and so does the summary in the row below: 8 characters of
    // name and 6 spaces.
    EXPECT_EQ(parsed("Name          Description\nCity Run      A run through the city\n"),
              QStringList({"City Run | A run through the city"}));
    // The description column is 10 here. The 16-character name runs past it, so that row splits at
    // its double space instead. "Solo" has no summary and repeats its name, the rule of equal
    // signs is skipped, and the second "City Run" is dropped.
    EXPECT_EQ(parsed("  Name    Description\r\n=====================\r\n"
                     "LongScenarioName  Reaches into the column\r\nSolo\r\nCity Run  first\r\nCity Run  second\r\n"),
              QStringList({"LongScenarioName | Reaches into the column", "Solo | Solo", "City Run | first"}));
    // A header without rows gives an empty list; only a missing header is an error.
    EXPECT_EQ(parsed("Preamble\nName\tDescription\n"), QStringList());
    EXPECT_EQ(parsed("Scenarios:\nNone here\n"),
              QStringList({"error: Could not read the simulator's scenarios: the list output was not in the "
                           "expected format"}));
    EXPECT_EQ(parsed("name        description\nCity Run    x\n").first().left(6), "error:") << "case-sensitive";
    // Column 11 counts characters: "Café Tour" has 9, plus 2 spaces. Counted in UTF-8 bytes the
    // summary would start at 12.
    EXPECT_EQ(LocationScenario::splitRow(QString::fromUtf8("Caf\u00E9 Tour  Gr\u00FC\u00DFe"), 11),
              std::pair(QString::fromUtf8("Caf\u00E9 Tour"), QString::fromUtf8("Gr\u00FC\u00DFe")));
}

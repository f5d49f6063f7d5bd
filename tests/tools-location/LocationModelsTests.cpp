// Both Location models over the shared selection and a scripted simulator.
#include "LocationTestSupport.h"

#include "platform/BackgroundWork.h"

#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <functional>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;
using Code = LocationSimulationError::Code;
using RouteState = LocationRouteOperationState;

namespace {

// The start time is fixed so that two calls with the same arguments compare equal. The tests rely
// on this when they build the expected list of operations anew.
LocationActiveOperation scenarioOn(const QString& udid, const QString& name = "City Run")
{
    return LocationActiveOperation{LocationActiveOperation::Scenario{name}, udid, "Device",
                                   QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC)};
}

// Turns the state into a short text, so that a failed comparison is readable and one check covers
// both the kind and its content.
QString describe(const LocationOperationState& state)
{
    if (state.is<LocationOperationState::Idle>())
        return "idle";
    if (state.is<LocationOperationState::Setting>())
        return "setting";
    if (state.is<LocationOperationState::Clearing>())
        return "clearing";
    if (const auto* success = state.as<LocationOperationState::Success>())
        return (success->result.action.isClear() ? "cleared on " : "set on ") + success->result.simulatorName;
    // Reached once the other kinds are ruled out; the pointer is used without a check. A new kind
    // of state needs its own branch above this line.
    return "failure: " + state.as<LocationOperationState::Failure>()->error.message();
}

// The same for the routes model, whose success carries a finished message in place of an action
// and a simulator name.
QString describe(const RouteState& state)
{
    if (state.is<RouteState::Idle>())
        return "idle";
    if (state.is<RouteState::Starting>())
        return "starting";
    if (state.is<RouteState::Stopping>())
        return "stopping";
    if (const auto* success = state.as<RouteState::Success>())
        return "success: " + success->message;
    return "failure: " + state.as<RouteState::Failure>()->error.message();
}

// Builds the text that describe() gives for a failure. Since it takes the error type, a bare Code
// can be passed and is converted on the way.
QString failure(LocationSimulationError error)
{
    return "failure: " + error.message();
}

class PointModel : public ::testing::Test, public LocationFixture {
protected:
    void SetUp() override { start(); }
};

// Replaces the reading of files with a scripted loader, so that the tests decide what an import
// yields, how long it takes and whether it fails.
class RoutesModel : public ::testing::Test, public LocationFixture {
protected:
    // What the next import returns: one segment with two points. A test that needs another route
    // changes this before it calls load(), never while an import runs, because the loader reads it
    // on another thread.
    GPXParseResult parsed{routeOf("Walk", {{{48.1, 11.5}, {48.2, 11.6}}}), {}};
    // Atomic because the loader counts on a background thread while the test reads the number on
    // its own.
    std::atomic<int> loads{0};

    void SetUp() override
    {
        loadFile = [this](const QUrl& url, std::stop_token) -> std::expected<GPXParseResult, LocationSimulationError> {
            ++loads;
            // The name alone decides between failure and success. Nothing on disk is touched, so
            // "/walk.gpx" does not have to exist.
            if (url.fileName() == "bad.gpx")
                return std::unexpected(Code::gpxMalformedXML);
            return parsed;
        };
        start();
    }

    // Waits until the import has ended, so the route or the error is in place when the test goes
    // on.
    void load() { await(routes->importRoute(QUrl::fromLocalFile("/walk.gpx"))); }
};

} // namespace

// Neither model calls the other in the test; what changes in the routes model comes from the
// successful set alone.
TEST_F(PointModel, SetsTheTypedCoordinateAndRemembersIt)
{
    // The blanks around the number are there on purpose: the command must carry the trimmed 48.1.
    model->setLatitudeInput(" 48.1 ");
    model->setLongitudeInput("11");
    routes->recordActiveOperation(scenarioOn(phoneUDID));
    routes->recordActiveOperation(scenarioOn(tabletUDID));
    // An outcome left on screen from the route, which the set has just ended. It has to go back to
    // idle, or the page would still announce a route that no longer runs.
    routes->setOperationState({RouteState::Success{"Route started on iPhone 15"}});

    await(model->setLocation());
    EXPECT_EQ(describe(model->state()), "set on iPhone 15");
    EXPECT_EQ(locationCommands(), QStringList({"location " + phoneUDID + " set 48.1,11"}));
    ASSERT_EQ(model->recents().size(), 1);
    EXPECT_EQ(model->recents().first().location, *SimulatedLocation::make(48.1, 11));
    EXPECT_EQ(routes->activeOperations(), QList<LocationActiveOperation>({scenarioOn(tabletUDID)}))
        << "what ran on the phone is replaced, the tablet's stays";
    EXPECT_EQ(describe(routes->operationState()), "idle");

    // The same coordinate is sent again but moves no second entry into the recents.
    await(model->setLocation());
    EXPECT_EQ(model->recents().size(), 1) << "the same coordinate is listed once";
}

// The order of the checks matters to the user, who sees one error at a time: both texts, then the
// ranges, then the target.
TEST_F(PointModel, ReportsInputBeforeTargetAndRunsNothing)
{
    // With "91" and "abc" the unreadable longitude wins over the latitude out of range. With "x"
    // and no simulator the latitude wins over the missing target.
    const struct {
        const char* latitude;
        const char* longitude;
        bool selected;
        LocationSimulationError expected;
    } cases[] = {
        {"", "", true, Code::emptyLatitude},          {"91", "abc", true, Code::invalidLongitude},
        {"91", "0", true, Code::latitudeOutOfRange},  {"x", "0", false, Code::invalidLatitude},
        {"1", "2", false, Code::noSimulatorSelected},
    };
    for (const auto& c : cases) {
        // Set on each round, because the selection carries over from the row before.
        selection->selectSimulator(c.selected ? std::optional(phoneUDID) : std::nullopt);
        model->setLatitudeInput(c.latitude);
        model->setLongitudeInput(c.longitude);
        await(model->setLocation());
        EXPECT_EQ(describe(model->state()), failure(c.expected)) << c.latitude << "," << c.longitude;
    }
    // The last row left no simulator selected, so this clear must fail on the target.
    await(model->clearLocation());
    EXPECT_EQ(describe(model->state()), failure(Code::noSimulatorSelected)) << "clear never reads the fields";
    EXPECT_TRUE(locationCommands().isEmpty());
}

// The target is checked for both commands, and a refusal must come before anything is sent.
TEST_F(PointModel, ATargetThatIsNotBootedIsRefused)
{
    shutDown(tabletUDID);
    // The models work from the device list, so the shutdown has to reach that list before the
    // check can see it.
    refreshDevices();
    selection->selectSimulator(tabletUDID);
    EXPECT_EQ(model->targetError(), LocationSimulationError(Code::simulatorNotBooted));
    EXPECT_FALSE(model->canSetLocation());
    await(model->setLocation());
    EXPECT_EQ(describe(model->state()), failure(Code::simulatorNotBooted));
    // An identifier other than those of the two devices used here gets the same answer as a device
    // that is shut down.
    selection->selectSimulator(QStringLiteral("A1B2C3D4-0000-4000-8000-0000000000FF"));
    await(model->clearLocation());
    EXPECT_EQ(describe(model->state()), failure(Code::simulatorNotBooted));
    EXPECT_TRUE(locationCommands().isEmpty());
}

// While one command is out, the other ways to send one or to change the fields do nothing. They do
// not queue up and they report no error.
TEST_F(PointModel, OneCommandAtATime)
{
    // The scripted simulator now holds back its answer to a location command until completeNext()
    // is called, which keeps the first command in flight for as long as the test needs.
    simulator.deferred = {"location"};
    auto first = model->setLocation();
    processEvents();
    EXPECT_EQ(describe(model->state()), "setting");
    EXPECT_FALSE(model->canSetLocation());
    // These three must return at once. Had one of them sent a command, its answer would be held
    // back as well and the wait would not end.
    await(model->setLocation());
    await(model->clearLocation());
    await(model->apply(1, 2));
    // The fields are locked too, so that they keep showing the coordinate that is being sent.
    model->fillCoordinate(3, 4);
    EXPECT_EQ(model->latitudeInput(), LocationSimulatorViewModel::defaultLatitudeInput);
    EXPECT_EQ(locationCommands().size(), 1);
    simulator.completeNext("location");
    await(std::move(first));
    EXPECT_EQ(describe(model->state()), "set on iPhone 15");
}

TEST_F(PointModel, AFailedCommandRecordsNothingAndTouchesNoRoute)
{
    routes->recordActiveOperation(scenarioOn(phoneUDID));
    routes->setOperationState({RouteState::Success{"x"}});
    // One prepared answer for the next command: exit code 3 with a text on the error output. Both
    // must turn up in the reported error.
    simulator.answers["location"].push_back(exitWith(3, {}, "Simulator refused"));
    await(model->setLocation());
    EXPECT_EQ(describe(model->state()), failure(LocationSimulationError::simctlFailed(3, "Simulator refused")));
    EXPECT_TRUE(model->recents().isEmpty());
    // The old scenario stays listed, since a set that failed did not replace it on the device.
    EXPECT_EQ(routes->activeOperations().size(), 1);
    EXPECT_EQ(describe(routes->operationState()), "success: x");
}

TEST_F(PointModel, AClearEndsWhatRanOnlyAsFarAsTheRoutesModelShowsSuccess)
{
    routes->recordActiveOperation(scenarioOn(phoneUDID));
    // The clear resets a shown success, as the set does, but a failure tells of something the
    // clear has not solved and must stay visible.
    routes->setOperationState({RouteState::Failure{Code::gpxNoPoints}});
    await(model->clearLocation());
    EXPECT_EQ(describe(model->state()), "cleared on iPhone 15");
    EXPECT_EQ(locationCommands(), QStringList({"location " + phoneUDID + " clear"}));
    EXPECT_TRUE(routes->activeOperations().isEmpty());
    EXPECT_EQ(describe(routes->operationState()), failure(Code::gpxNoPoints)) << "a failure stays";
    EXPECT_TRUE(model->recents().isEmpty()) << "a clear records nothing";
}

// The state of the last command and the error of a side action such as copying are held apart: a
// fill resets the first and leaves the second alone.
TEST_F(PointModel, FillsCopiesAndAnnouncesOnlyRealChanges)
{
    model->setLatitudeInput("x");
    // Leaves a failure behind, because the reading of "x" fails. The idle state checked after the
    // fill is then a real change.
    await(model->setLocation());
    model->copyCoordinate(48.137154, 11.576124);
    EXPECT_EQ(copied, QStringList({"48.137154,11.576124"}));
    EXPECT_EQ(model->operationError(), std::nullopt);
    // Makes the scripted clipboard refuse the next copies.
    copyAnswer = false;
    model->copyCoordinate(1, 2);
    EXPECT_EQ(model->operationError(), LocationSimulationError(Code::clipboardFailed));

    // A negative zero is filled in as "0", so that no stray sign shows up in the field.
    model->fillCoordinate(48.1, -0.0);
    EXPECT_EQ(model->latitudeInput(), "48.1");
    EXPECT_EQ(model->longitudeInput(), "0");
    EXPECT_EQ(describe(model->state()), "idle");
    EXPECT_EQ(model->operationError(), LocationSimulationError(Code::clipboardFailed)) << "a fill keeps the error";
    copyAnswer = true;
    model->copyCoordinate(1, 2);
    EXPECT_EQ(model->operationError(), std::nullopt) << "a successful copy clears it";

    int announcements = 0;
    QObject::connect(model.get(), &LocationSimulatorViewModel::latitudeInputChanged, [&] { ++announcements; });
    QObject::connect(model.get(), &LocationSimulatorViewModel::presetsChanged, [&] { ++announcements; });
    // The field holds this text already, and the random id in the next line fits no preset.
    // Neither call changes anything, so neither may emit a signal that would redraw the page.
    model->setLatitudeInput("48.1");
    model->deletePreset(QUuid::createUuid());
    EXPECT_EQ(announcements, 0);
}

TEST_F(PointModel, SavesPresetsReportingTheFirstProblem)
{
    // The rows show the order: both coordinate texts, then the label, then the duplicate check.
    // The label is trimmed to "Home". The last row is a duplicate by its coordinate alone, as its
    // label differs.
    const struct {
        const char* label;
        const char* latitude;
        const char* longitude;
        std::optional<LocationSimulationError> error;
    } cases[] = {
        {"", "abc", "1", Code::invalidLatitude},
        {"", "91", "x", Code::invalidLongitude},
        {"  ", "1", "2", Code::emptyLabel},
        {"  Home ", "48.137154", "11.576124", std::nullopt},
        {"Again", "48.137154", "11.576124", Code::duplicatePreset},
    };
    for (const auto& c : cases) {
        const auto saved = model->savePreset(std::nullopt, c.label, c.latitude, c.longitude);
        // Turns the result into an optional error, so that success and failure can be compared
        // with the same column.
        EXPECT_EQ(saved ? std::nullopt : std::optional(saved.error()), c.error) << c.label << c.latitude;
    }
    ASSERT_EQ(model->presets().size(), 1);
    // A copy, because its id is still needed after the list has changed and the preset is gone.
    const LocationPreset home = model->presets().first();
    EXPECT_EQ(home.label, "Home");
    // Passing the id edits the preset. Its unchanged coordinate must not count as a duplicate of
    // itself, or no preset could ever be renamed.
    ASSERT_TRUE(model->savePreset(home.id, "House", "48.137154", "11.576124"));
    EXPECT_EQ(model->presets().first().label, "House");
    model->deletePreset(home.id);
    EXPECT_TRUE(model->presets().isEmpty());

    await(model->setLocation());
    ASSERT_EQ(model->recents().size(), 1);
    model->clearRecents();
    EXPECT_TRUE(model->recents().isEmpty());
    // Clearing removes the stored entry itself and does not leave an empty list in the settings.
    EXPECT_FALSE(defaults->contains(LocationHistoryStore::key));
}

TEST_F(RoutesModel, ImportsOneFileAtATimeOffTheMainThread)
{
    // Starts at zero, so the loader blocks until the test releases it. This would freeze the test
    // if the loader ran on the main thread.
    QSemaphore gate;
    // Replaces the loader from SetUp after the models were started, so the test counts on each
    // import using the current one.
    loadFile = [&](const QUrl& url, std::stop_token) -> std::expected<GPXParseResult, LocationSimulationError> {
        ++loads;
        gate.acquire();
        if (url.fileName() == "bad.gpx")
            return std::unexpected(Code::gpxMalformedXML);
        return parsed;
    };
    routes->setSpeedInput("7");
    auto first = routes->importRoute(QUrl::fromLocalFile("/walk.gpx"));
    // The state changes within the call itself, before any event is processed. A second import
    // right behind it can therefore see that one is running.
    EXPECT_TRUE(routes->importState().is<LocationRouteImportState::Reading>());
    // Returns at once without reading. If it did reach the loader, it would wait at the gate, and
    // nothing would release it in time.
    await(routes->importRoute(QUrl::fromLocalFile("/other.gpx")));
    EXPECT_FALSE(routes->canStartRoute());
    gate.release();
    await(std::move(first));
    EXPECT_EQ(loads, 1) << "the second file was never read";
    ASSERT_TRUE(routes->loadedRoute());
    EXPECT_EQ(routes->loadedRoute()->route.name, "Walk");
    EXPECT_EQ(routes->speedInput(), "7") << "an import keeps the speed";

    // Released in advance, so that this import passes the gate without stopping.
    gate.release();
    await(routes->importRoute(QUrl::fromLocalFile("/bad.gpx")));
    EXPECT_EQ(routes->importState(),
              (LocationRouteImportState{LocationRouteImportState::Failed{Code::gpxMalformedXML}}));
    EXPECT_EQ(routes->loadedRoute()->route.name, "Walk") << "a failed import keeps the route on screen";
}

// Quit must not wait for a file nobody will see: the model's end stops the reading.
TEST_F(RoutesModel, AnImportStopsWhenTheModelGoes)
{
    TempDir dir;
    writeFile(dir.filePath("slow.gpx"), slowGPX()); // the model goes while it is read
    const QUrl url = QUrl::fromLocalFile(dir.filePath("slow.gpx"));

    QSemaphore started;
    // Both are written on the pool's thread without a lock. The test may read them because
    // waitForDone() has returned by then.
    std::optional<std::expected<GPXParseResult, LocationSimulationError>> outcome;
    bool stopRequested = false;
    // Runs the real parser with the token of the import, so the test covers the whole way from the
    // end of the model to the loop that reads the document.
    loadFile = [&](const QUrl& url, std::stop_token stop) {
        started.release();
        auto parsed = GPXRouteParser::parse(url, stop);
        stopRequested = stop.stop_requested();
        outcome = parsed;
        return parsed;
    };
    auto importing = routes->importRoute(url);
    // The reading must have begun before the model goes. Otherwise the import might end before it
    // ever opened the file, and the test would pass without showing anything.
    ASSERT_TRUE(started.tryAcquire(1, hangDeadlineMs())) << "the import never began";
    model.reset();
    // The pointer refers to an object that went with the model, so it is cleared to keep later
    // code from using it.
    routes = nullptr;
    ASSERT_TRUE(BackgroundWork::discardablePool().waitForDone(hangDeadlineMs())) << "the reading never ended";
    EXPECT_TRUE(stopRequested) << "the model's end did not reach the reading";
    ASSERT_TRUE(outcome.has_value());
    // An error here proves that the reading was cut short; the document itself is fit to be read
    // to its end, given the time.
    ASSERT_FALSE(outcome->has_value()) << "the document was read to its end";
    EXPECT_EQ(outcome->error(), LocationSimulationError(Code::gpxUnreadable));
    // The stopped import comes back to no model.
    WAIT_UNTIL(importing.isReady());
}

// An import may change the route at any time, but a shown "starting" also acts as the lock against
// a second command. Resetting it to idle would open that lock.
TEST_F(RoutesModel, AnImportClearsAShownOutcomeButNeverACommandInFlight)
{
    routes->setOperationState({RouteState::Success{"done"}});
    load();
    EXPECT_EQ(describe(routes->operationState()), "idle");
    routes->setOperationState({RouteState::Failure{Code::gpxNoPoints}});
    load();
    EXPECT_EQ(describe(routes->operationState()), "idle");

    simulator.deferred = {"location"};
    auto starting = routes->startRoute();
    // Lets the start get as far as sending its command, whose answer is held back.
    processEvents();
    ASSERT_EQ(describe(routes->operationState()), "starting");
    load();
    EXPECT_EQ(describe(routes->operationState()), "starting") << "no second command may start beside this one";
    // Refused because the state still reads "starting", so the count of commands stays at one.
    await(routes->startRoute());
    EXPECT_EQ(locationCommands().size(), 1);
    simulator.completeNext("location");
    await(std::move(starting));
    EXPECT_EQ(describe(routes->operationState()), "success: Route started on iPhone 15");
}

TEST_F(RoutesModel, StartsTheLoadedRouteAndRemembersIt)
{
    // Starting without a route is a quiet no-op. It leaves the state idle and reports no failure.
    await(routes->startRoute());
    EXPECT_TRUE(locationCommands().isEmpty()) << "nothing loaded, nothing sent";
    EXPECT_EQ(describe(routes->operationState()), "idle");

    load();
    routes->setSpeedInput("12.5");
    // Placed on the same simulator so that the started route has to replace it: one operation
    // remains, and it is the route.
    routes->recordActiveOperation(scenarioOn(phoneUDID));
    await(routes->startRoute());
    EXPECT_EQ(describe(routes->operationState()), "success: Route started on iPhone 15");
    EXPECT_EQ(locationCommands(),
              QStringList({"location " + phoneUDID + " start --speed=12.5 -- 48.1,11.5 48.2,11.6"}));
    ASSERT_EQ(routes->activeOperations().size(), 1);
    EXPECT_EQ(routes->activeOperations()[0].kind,
              LocationActiveOperation::Kind(LocationActiveOperation::Route{"Walk", 2, 12.5}));
    ASSERT_EQ(routes->recents().size(), 1);
    // The speed is kept with the recent route, so that loading it again can restore it.
    EXPECT_EQ(routes->recents()[0].speedMetersPerSecond, 12.5);
}

// The rounds break the target, the speed and the route in turn, with the other two in order, so
// each error has a single cause.
TEST_F(RoutesModel, ChecksTargetRouteAndSpeedBeforeSending)
{
    load();
    // An error from storing is kept apart from the state of the command and must outlive a start
    // that was refused.
    routes->setOperationError(LocationSimulationError(Code::persistenceFailed));
    selection->selectSimulator(std::nullopt);
    await(routes->startRoute());
    EXPECT_EQ(describe(routes->operationState()), failure(Code::noSimulatorSelected));
    EXPECT_EQ(routes->operationError(), LocationSimulationError(Code::persistenceFailed)) << "a refused start keeps it";

    selection->selectSimulator(phoneUDID);
    routes->setSpeedInput("0.05");
    EXPECT_FALSE(routes->canStartRoute());
    await(routes->startRoute());
    EXPECT_EQ(describe(routes->operationState()), failure(Code::speedOutOfRange));

    routes->setSpeedInput("20");
    // A single point gives no line to move along. The problem is known as soon as the file is
    // loaded, before a start is tried.
    parsed.route = routeOf("Dot", {{{1, 1}}});
    load();
    EXPECT_EQ(routes->routeProblem(), LocationSimulationError(Code::routeNeedsTwoPoints));
    await(routes->startRoute());
    EXPECT_EQ(describe(routes->operationState()), failure(Code::routeNeedsTwoPoints));
    EXPECT_TRUE(locationCommands().isEmpty());
}

// The command and the storing are two steps. Once the simulator runs the route, a failure to store
// it must not be shown as a failed start.
TEST_F(RoutesModel, ARouteThatStartedButCouldNotBeRememberedStillCounts)
{
    load();
    // A plain file in the place of the folder makes storing fail whatever the user's rights are,
    // where taking away write permission would not stop a privileged user.
    writeFile(folder.filePath("support/Routes"), "a file where the folder belongs");
    await(routes->startRoute());
    EXPECT_EQ(describe(routes->operationState()), "success: Route started on iPhone 15");
    EXPECT_EQ(routes->activeOperations().size(), 1);
    EXPECT_EQ(routes->operationError(), LocationSimulationError(Code::persistenceFailed));
    EXPECT_TRUE(routes->recents().isEmpty());


    // Remembered the next time; a failure told after it goes once a change is stored again.
    ASSERT_TRUE(QFile::remove(folder.filePath("support/Routes")));
    await(routes->startRoute());
    ASSERT_EQ(routes->recents().size(), 1);
    ASSERT_TRUE(QDir(folder.filePath("support/Routes")).removeRecursively());
    writeFile(folder.filePath("support/Routes"), "a file where the folder belongs");
    await(routes->startRoute());
    ASSERT_EQ(routes->operationError(), LocationSimulationError(Code::persistenceFailed));
    ASSERT_TRUE(QFile::remove(folder.filePath("support/Routes")));
    // Removing an entry writes to storage too. Its success shows that storing works again, and
    // that is what clears the error.
    routes->removeRecent(routes->recents()[0]);
    EXPECT_EQ(routes->operationError(), std::nullopt);
    EXPECT_TRUE(routes->recents().isEmpty());
}

// An operation carries the identifier of its own simulator. The phone is selected here, yet the
// clear must go to the tablet.
TEST_F(RoutesModel, StopsTheOperationsOwnSimulator)
{
    routes->recordActiveOperation(scenarioOn(tabletUDID));
    routes->recordActiveOperation(scenarioOn(phoneUDID));
    selection->selectSimulator(phoneUDID);
    await(routes->stop(scenarioOn(tabletUDID)));
    EXPECT_EQ(describe(routes->operationState()), "success: Stopped and cleared location on iPad Air");
    EXPECT_EQ(locationCommands(), QStringList({"location " + tabletUDID + " clear"}));
    EXPECT_EQ(routes->activeOperations(), QList<LocationActiveOperation>({scenarioOn(phoneUDID)}));

    // The simulator refused, so the scenario may still be running. The entry has to stay so that
    // the user can try again.
    simulator.answers["location"].push_back(exitWith(1, {}, "busy"));
    await(routes->stop(scenarioOn(phoneUDID)));
    EXPECT_EQ(describe(routes->operationState()), failure(LocationSimulationError::simctlFailed(1, "busy")));
    EXPECT_EQ(routes->activeOperations().size(), 1) << "a failed stop keeps the entry";

    // The test does not refresh the device list itself, and the stop still has to notice. The
    // entry goes despite the error, because nothing can be running on a device that is off.
    shutDown(phoneUDID);
    await(routes->stop(scenarioOn(phoneUDID)));
    EXPECT_EQ(describe(routes->operationState()), failure(Code::simulatorNotBooted));
    EXPECT_TRUE(routes->activeOperations().isEmpty());
}

TEST_F(RoutesModel, CommandsWaitForTheOneInFlight)
{
    load();
    simulator.deferred = {"location"};
    // Holds the one place for a command while the calls below try to start a route, run a scenario
    // and stop another device.
    auto stopping = routes->stop(scenarioOn(phoneUDID));
    processEvents();
    ASSERT_EQ(describe(routes->operationState()), "stopping");
    await(routes->startRoute());
    await(routes->runScenario({"City Run", "City Run"}));
    await(routes->stop(scenarioOn(tabletUDID)));
    routes->setSpeedInput("9");
    // Stored with speed 3, so that a load which slipped through would show: the field would then
    // read 3 and not 9.
    const auto recent = routes->library().record(routeOf("Saved", {{{1, 1}, {2, 2}}}), 3);
    ASSERT_TRUE(recent);
    await(routes->loadRecent(*recent));
    EXPECT_EQ(routes->speedInput(), "9") << "a recent route is not loaded during a command";
    EXPECT_EQ(locationCommands().size(), 1);
    simulator.completeNext("location");
    await(std::move(stopping));
}

TEST_F(RoutesModel, OffersTheGPXAverageSpeedWithinRange)
{
    // Builds a route with a chosen length and duration, imports it and returns the speed the model
    // offers.
    const auto timed = [&](double meters, double seconds) {
        LocationRoute route = routeOf("Timed", {{{0, 0}, {0, 0}}});
        // Two points on the equator that far apart, that many seconds between them.
        route.segments[0].points[1].longitude = meters / (6371008.8 * 0.017453292519943295);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        route.segments[0].points[0].timestamp = start;
        route.segments[0].points[1].timestamp = start.addMSecs(qint64(seconds * 1000));
        parsed.route = route;
        load();
        return routes->timestampSpeed();
    };
    // 1000 m in 100 s make 10 m/s. The -1 stands in for a missing speed, so that the comparison
    // fails instead of reading an empty optional.
    EXPECT_NEAR(timed(1000, 100).value_or(-1), 10, 1e-4);
    // 0.01 m/s lies below the accepted range, so no speed is offered at all, not one raised to the
    // lower bound.
    EXPECT_EQ(timed(1, 100), std::nullopt);
    // A millimetre less than 100 km in 100 s gives 999.99999 m/s, a speed just under 1000 that
    // must still be offered.
    EXPECT_NEAR(timed(100000 - 1e-3, 100).value_or(-1), 1000, 1e-3);
    parsed.route = routeOf("Untimed", {{{0, 0}, {0, 1}}});
    load();
    EXPECT_EQ(routes->timestampSpeed(), std::nullopt);
}

TEST_F(RoutesModel, LoadsAndRemovesRecentRoutes)
{
    const auto saved = routes->library().record(routeOf("Saved", {{{1, 1}, {2, 2}}}), 12.5);
    ASSERT_TRUE(saved);
    routes->setOperationState({RouteState::Success{"x"}});
    await(routes->loadRecent(*saved));
    EXPECT_EQ(routes->loadedRoute()->route.name, "Saved");
    // A stored route did not come from a fresh parse, so it must not show the counts of the file
    // imported before it.
    EXPECT_EQ(routes->loadedRoute()->notes, GPXParseNotes{});
    EXPECT_EQ(routes->speedInput(), "12.5");
    EXPECT_EQ(describe(routes->operationState()), "idle");

    // The entry stays in the list while its file is gone, as happens when the folder is changed
    // from outside.
    QFile::remove(routes->library().routeFilePath(saved->id));
    routes->setSpeedInput("3");
    await(routes->loadRecent(*saved));
    EXPECT_EQ(routes->importState(),
              (LocationRouteImportState{LocationRouteImportState::Failed{Code::routeDataUnavailable}}));
    // The speed belongs to the route on screen. A load that fails must change neither of them.
    EXPECT_EQ(routes->speedInput(), "3");
    EXPECT_EQ(routes->loadedRoute()->route.name, "Saved");

    // The route was recorded through the library directly, so the model's own list has to be
    // brought up to date before the removal can show.
    routes->setRecents(routes->library().recents());
    routes->removeRecent(*saved);
    EXPECT_TRUE(routes->recents().isEmpty());
}

TEST_F(RoutesModel, ARecentRouteWhoseFileIsNoFileFailsWithoutHoldingTheWindow)
{
    const auto saved = routes->library().record(routeOf("Saved", {{{1, 1}, {2, 2}}}), 12.5);
    ASSERT_TRUE(saved);
    const QString file = routes->library().routeFilePath(saved->id);
    // Opening a named pipe that has no writer normally blocks, and /dev/zero has no end. The kind
    // of the file must be known before its content is read, or the load would not come back.
    const struct {
        const char* name;
        // A function and not a finished file, because both rows use the same path and each may
        // create its own only after the previous one was removed.
        std::function<bool()> make;
    } cases[] = {
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        ASSERT_TRUE(c.make());
        routes->setSpeedInput("3");
        await(routes->loadRecent(*saved));
        EXPECT_EQ(routes->importState(),
                  (LocationRouteImportState{LocationRouteImportState::Failed{Code::routeDataUnavailable}}));
        EXPECT_EQ(routes->speedInput(), "3");
        EXPECT_FALSE(routes->loadedRoute());
    }
}

// The answer to a listing counts only if the simulator it was asked for is still the selected one.
TEST_F(RoutesModel, ListsScenariosOfTheSelectedSimulatorOnly)
{
    simulator.answers["location"].push_back(exitWith(0, scenarioTable()));
    await(routes->loadScenarios());
    ASSERT_TRUE(routes->scenarioState().is<LocationScenarioListState::Loaded>());
    EXPECT_EQ(routes->scenarioState().as<LocationScenarioListState::Loaded>()->scenarios.size(), 2);

    // A listing for the phone arrives after the tablet was chosen: dropped.
    simulator.deferred = {"location"};
    auto forPhone = routes->loadScenarios();
    processEvents();
    selection->selectSimulator(tabletUDID);
    auto forTablet = routes->loadScenarios();
    processEvents();
    // Answers go out in the order of the requests, so this one belongs to the phone. It arrives
    // while the tablet is selected and must leave the tablet's loading state as it is.
    simulator.completeNext("location", exitWith(0, "Name  Description\nPhone Only  x\n"));
    await(std::move(forPhone));
    EXPECT_TRUE(routes->scenarioState().is<LocationScenarioListState::Loading>());
    simulator.completeNext("location", exitWith(0, "Name  Description\nTablet Only  x\n"));
    await(std::move(forTablet));
    EXPECT_EQ(routes->scenarioState().as<LocationScenarioListState::Loaded>()->scenarios.first().name, "Tablet Only");

    selection->selectSimulator(std::nullopt);
    await(routes->loadScenarios());
    EXPECT_EQ(routes->scenarioState(),
              (LocationScenarioListState{LocationScenarioListState::Failed{Code::noSimulatorSelected}}));
}

TEST_F(RoutesModel, ACancelledListingGoesIdleOnlyForItsOwnSimulator)
{
    simulator.deferred = {"location"};
    // Stands for the caller that gives up, such as a page that is left while the list still loads.
    std::stop_source phoneListing;
    auto forPhone = routes->loadScenarios(phoneListing.get_token());
    processEvents();
    phoneListing.request_stop();
    // Ends although the simulator has sent no answer, so the stop request alone must finish the
    // listing.
    await(std::move(forPhone));
    EXPECT_TRUE(routes->scenarioState().is<LocationScenarioListState::Idle>());

    std::stop_source again;
    auto cancelled = routes->loadScenarios(again.get_token());
    processEvents();
    selection->selectSimulator(tabletUDID);
    auto forTablet = routes->loadScenarios();
    processEvents();
    // The phone's listing is cancelled after the tablet's has begun. Going idle now would hide a
    // listing that is still running.
    again.request_stop();
    await(std::move(cancelled));
    EXPECT_TRUE(routes->scenarioState().is<LocationScenarioListState::Loading>())
        << "the tablet's listing is still under way";
    // This answer is meant for the tablet, so the two cancelled requests must no longer wait in
    // line before it.
    simulator.completeNext("location", exitWith(0, scenarioTable()));
    await(std::move(forTablet));
    EXPECT_TRUE(routes->scenarioState().is<LocationScenarioListState::Loaded>());
}

TEST_F(RoutesModel, RunsScenariosAndRefreshesTheListWhenOneIsGone)
{
    // Two answers for one run: the model first lists the scenarios and then starts the chosen one.
    script(simulator, "location", {exitWith(0, scenarioTable()), exitWith(0)});
    await(routes->runScenario({"City Run", "A run through the city"}));
    EXPECT_EQ(describe(routes->operationState()), "success: Scenario “City Run” started on iPhone 15");
    EXPECT_EQ(routes->activeOperations().first().kind,
              LocationActiveOperation::Kind(LocationActiveOperation::Scenario{"City Run"}));

    // Three answers this time. The first list still holds the scenario and the start then reports
    // it missing, so it vanished in between; the third answer is the list the model fetches again
    // by itself.
    script(simulator, "location",
           {exitWith(0, scenarioTable()), exitWith(1, {}, "Could not find scenario City Run"),
            exitWith(0, "Name  Description\nFreeway Drive  x\n")});
    await(routes->runScenario({"City Run", "A run through the city"}));
    // The text from the simulator is recognised and turned into an error that names the scenario,
    // not passed on as a plain exit code.
    EXPECT_EQ(describe(routes->operationState()), failure(LocationSimulationError::ScenarioUnavailable{"City Run"}));
    ASSERT_TRUE(routes->scenarioState().is<LocationScenarioListState::Loaded>());
    EXPECT_EQ(routes->scenarioState().as<LocationScenarioListState::Loaded>()->scenarios.first().name, "Freeway Drive");
}

TEST_F(RoutesModel, KeepsOneActiveOperationPerBootedSimulator)
{
    int changes = 0;
    QObject::connect(routes, &LocationRoutesViewModel::activeOperationsChanged, [&] { ++changes; });
    routes->recordActiveOperation(scenarioOn(phoneUDID));
    routes->recordActiveOperation(scenarioOn(tabletUDID));
    // The new scenario replaces the old one on the phone and goes to the end, so the tablet now
    // comes first.
    routes->recordActiveOperation(scenarioOn(phoneUDID, "Freeway Drive"));
    EXPECT_EQ(routes->activeOperations(),
              QList<LocationActiveOperation>({scenarioOn(tabletUDID), scenarioOn(phoneUDID, "Freeway Drive")}));
    // No entry has this identifier. Three records and this call make the four announcements
    // expected below.
    routes->removeActiveOperations("A1B2C3D4-0000-4000-8000-0000000000FF");
    EXPECT_EQ(changes, 4) << "an edit announces itself even when nothing goes";
    routes->pruneActiveOperations();
    EXPECT_EQ(routes->activeOperations().size(), 2);
    // Pruning goes by the device list, so the shutdown has to be followed by a refresh before the
    // tablet's entry can go.
    shutDown(tabletUDID);
    refreshDevices();
    routes->pruneActiveOperations();
    EXPECT_EQ(routes->activeOperations(), QList<LocationActiveOperation>({scenarioOn(phoneUDID, "Freeway Drive")}));
}

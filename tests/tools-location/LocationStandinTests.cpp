// Both Location models against the simulator stand-in, run as a real child process.
#include "LocationTestSupport.h"
#include "SelectionParts.h"
#include "StandinSupport.h"

#include "simulator/SimulatorSelectionStore.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using quorvel::test::demo::phone;
const QString tablet = demo::pad;
const QString shutDownPhone = demo::shutDownPhone;

class LocationStandin : public ::testing::Test, protected SelectionParts {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    std::unique_ptr<LocationSimulatorViewModel> model;
    // Not owned: the point model holds the route model, so this pointer is valid only until
    // TearDown.
    LocationRoutesViewModel* routes = nullptr;

    void SetUp() override
    {
        // A fatal failure here returns from SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(standin.layOutDemo());
        // Has to come first, because the models below are built from the selection and the
        // defaults.
        buildSelection(dir.filePath("Quorvel.plist"), makeSimctlRunner());
        auto routesModel = std::make_unique<LocationRoutesViewModel>(
            *selection, LocationRouteService(makeSimctlRunner()),
            LocationRouteLibrary(LocationPersistence(defaults.get(), LocationRouteLibrary::key),
                                 dir.filePath("support/Routes")),
            [](const QUrl& url, std::stop_token stop) { return GPXRouteParser::parse(url, stop); });
        // Taken before the unique pointer is moved into the point model, after which routesModel
        // is null.
        routes = routesModel.get();
        model = std::make_unique<LocationSimulatorViewModel>(
            *selection, LocationSimulatorService(makeSimctlRunner()),
            LocationHistoryStore(LocationPersistence(defaults.get(), LocationHistoryStore::key)),
            LocationPresetStore(LocationPersistence(defaults.get(), LocationPresetStore::key)),
            [](const QString&) { return true; }, std::move(routesModel));
        // The devices are read before one is selected, so the choice is made against a filled
        // list.
        await(discovery->refresh());
        selection->selectSimulator(phone);
    }

    // Drops both models while the selection and the defaults they were built on still exist.
    void TearDown() override { model.reset(); }

    // Gives null JSON if the device has no location file, so "no command ever ran" can be told
    // from a cleared location, which leaves {"mode":"none"}.
    nlohmann::json simulated(const QString& udid) const
    {
        const QString path = dir.filePath("standin/devices/" + udid + "/services/location.json");
        return QFile::exists(path) ? nlohmann::json::parse(readFile(path).toStdString()) : nlohmann::json();
    }

    // Reduces the state to one line: the error text on failure, the action and device name on
    // success. Idle or running states read "other" and so fail a comparison.
    QString status() const
    {
        const LocationOperationState& state = model->state();
        if (const auto* failure = state.as<LocationOperationState::Failure>())
            return failure->error.message();
        if (const auto* success = state.as<LocationOperationState::Success>())
            return (success->result.action.isClear() ? "cleared on " : "set on ") + success->result.simulatorName;
        return "other";
    }

    QString routeStatus() const
    {
        const LocationRouteOperationState& state = routes->operationState();
        if (const auto* failure = state.as<LocationRouteOperationState::Failure>())
            return failure->error.message();
        if (const auto* success = state.as<LocationRouteOperationState::Success>())
            return success->message;
        return "other";
    }
};

} // namespace

TEST_F(LocationStandin, SetsAndClearsTheSimulatedLocation)
{
    model->setLatitudeInput("-33.8688");
    model->setLongitudeInput("151.2093");
    await(model->setLocation());
    EXPECT_EQ(status(), "set on iPhone 15 Pro");
    // Compared as parsed JSON, so key order and spacing in the file do not matter.
    EXPECT_EQ(simulated(phone), nlohmann::json::parse(R"({"mode":"point","latitude":-33.8688,"longitude":151.2093})"));
    await(model->clearLocation());
    EXPECT_EQ(status(), "cleared on iPhone 15 Pro");
    EXPECT_EQ(simulated(phone), nlohmann::json::parse(R"({"mode":"none"})"));

    // Selecting a shut-down device is possible; the command is what refuses it, after its own
    // check.
    selection->selectSimulator(shutDownPhone);
    await(model->setLocation());
    EXPECT_EQ(status(), "The selected simulator is no longer booted. Choose a simulator explicitly.");

    // The simulator shut down after the list was read: its own refusal reaches the user.
    selection->selectSimulator(phone);
    // The fault value carries the exit status and the diagnostic, and both return in the message
    // below. Only the location command is affected, so the booted check still passes. The variable
    // lasts until the end of the test.
    ScopedVariable fault("SIMCTL_STANDIN_FAULT_LOCATION", "exit:149:Unable to lookup in current state: Shutdown");
    await(model->setLocation());
    EXPECT_EQ(status(), "Location command failed (exit 149): Unable to lookup in current state: Shutdown");
}

TEST_F(LocationStandin, AFailingDeviceListStopsTheCommand)
{
    ScopedVariable fault("SIMCTL_STANDIN_FAULT_LIST", "exit:1:CoreSimulator is not running");
    // No coordinates are typed in this test, so it also relies on the model's initial inputs being
    // valid enough to reach the device list.
    await(model->setLocation());
    EXPECT_EQ(status(), "Location command failed (exit 1): CoreSimulator is not running");
    EXPECT_EQ(simulated(phone), nlohmann::json()) << "no location command ran";
    // Takes over the variable from the first fault for the rest of the test. The output is now
    // undecodable but no exit status is reported, so the message has no "(exit ...)" part.
    ScopedVariable garbage("SIMCTL_STANDIN_FAULT_LIST", "garbage");
    await(model->setLocation());
    EXPECT_TRUE(status().startsWith("Location command failed: Failed to decode process output: "))
        << status().toStdString();
}

TEST_F(LocationStandin, StartsAGPXRouteAndStopsIt)
{
    // Two segments, negative coordinates and no name in the file: the route is later expected to
    // be called "Lake Loop", after the file.
    writeFile(dir.filePath("Lake Loop.gpx"),
              "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
              "<trkpt lat=\"-1.5\" lon=\"2\"/><trkpt lat=\"3\" lon=\"-4.25\"/></trkseg><trkseg>"
              "<trkpt lat=\"5\" lon=\"6\"/></trkseg></trk></gpx>");
    await(routes->importRoute(QUrl::fromLocalFile(dir.filePath("Lake Loop.gpx"))));
    ASSERT_TRUE(routes->loadedRoute());
    routes->setSpeedInput("12.5");
    await(routes->startRoute());
    EXPECT_EQ(routeStatus(), "Route started on iPhone 15 Pro");
    // The three points arrive as one list, and the negative first latitude gets through the real
    // argument parsing.
    EXPECT_EQ(simulated(phone),
              nlohmann::json::parse(R"({"mode":"route","speed":12.5,"points":[[-1.5,2],[3,-4.25],[5,6]]})"));
    ASSERT_EQ(routes->recents().size(), 1);
    EXPECT_EQ(routes->recents()[0].name, "Lake Loop");

    // Started again from the recent list, without the file.
    QFile::remove(dir.filePath("Lake Loop.gpx"));
    // Without a loaded route and without the file, the next start can only use the copy the
    // library kept.
    routes->setLoadedRoute(std::nullopt);
    await(routes->loadRecent(routes->recents()[0]));
    await(routes->startRoute());
    // Loading and starting a recent route again adds no second entry.
    EXPECT_EQ(routes->recents().size(), 1);

    // The route was started twice on the same phone, yet one operation is listed: the newer start
    // replaces the older.
    ASSERT_EQ(routes->activeOperations().size(), 1);
    await(routes->stop(routes->activeOperations()[0]));
    EXPECT_EQ(routeStatus(), "Stopped and cleared location on iPhone 15 Pro");
    // Stopping a route clears the simulated location, so the file ends up as after a plain clear.
    EXPECT_EQ(simulated(phone), nlohmann::json::parse(R"({"mode":"none"})"));
    EXPECT_TRUE(routes->activeOperations().isEmpty());
}

TEST_F(LocationStandin, ListsAndRunsTheBuiltInScenarios)
{
    await(routes->loadScenarios());
    const auto* loaded = routes->scenarioState().as<LocationScenarioListState::Loaded>();
    ASSERT_TRUE(loaded);
    QStringList names;
    for (const LocationScenario& scenario : loaded->scenarios)
        names << scenario.name + ": " + scenario.summary;
    EXPECT_EQ(names,
              QStringList({"City Run: A run through the city", "City Bicycle Ride: A bicycle ride through the city",
                           "Freeway Drive: A drive along a freeway"}));

    // The table was read from the phone but the scenario runs on the tablet: the target is
    // whatever is selected at that moment.
    selection->selectSimulator(tablet);
    await(routes->runScenario(loaded->scenarios[2]));
    EXPECT_EQ(routeStatus(), "Scenario “Freeway Drive” started on iPad Air 11-inch (M2)");
    EXPECT_EQ(simulated(tablet), nlohmann::json::parse(R"({"mode":"scenario","scenario":"Freeway Drive"})"));

    await(routes->runScenario({"Moon Walk", "Moon Walk"}));
    EXPECT_EQ(routeStatus(),
              "The scenario “Moon Walk” is no longer available on this simulator. The list has been refreshed.");

    // A set on the tablet ends the scenario listed for it.
    await(model->setLocation());
    // The set went through the point model while the operations belong to the route model, so the
    // one has to inform the other.
    EXPECT_TRUE(routes->activeOperations().isEmpty());
}

#endif

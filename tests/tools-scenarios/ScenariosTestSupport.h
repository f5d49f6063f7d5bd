/*
 * Sets up what the scenario tests run against, in two forms. ScenarioPanelFixture builds a
 * ScenariosViewModel over a scripted simulator whose answers a test can hold back, while
 * ScenarioStandin, compiled only with QUORVEL_STANDIN_XCRUN, hands out a preflight and an executor
 * that start children through makeSimctlRunner. Both keep routes and staging below the fixture's
 * own folder. In the panel fixture a test calls store first and makeModel after it, because the
 * model reads the library file when it is built.
 */
#pragma once

#include "platform/UserDefaults.h"
#include "tools/app-data/AppDataResetPlan.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioExecutor.h"
#include "tools/scenarios/ScenarioPreflight.h"
#include "tools/scenarios/ScenariosViewModel.h"

#include "../support/SelectionTestSupport.h"
#include "../support/StandinSupport.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

namespace quorvel::test {

inline const QString standinPhone = demo::phone;
inline const QString standinShutDownPhone = demo::shutDownPhone;

inline LocationRoutePoint routePoint(double latitude, double longitude)
{
    LocationRoutePoint point;
    point.latitude = latitude;
    point.longitude = longitude;
    return point;
}

// Puts all points, given as latitude then longitude, into one segment and makes up the source name
// from the route's name: "Walk" gives "Walk.gpx". No such file is written here.
inline LocationRoute routeOf(const QString& name, QList<std::pair<double, double>> points)
{
    LocationRouteSegment segment;
    for (const auto& [latitude, longitude] : points)
        segment.points.append(routePoint(latitude, longitude));
    return LocationRoute{QUuid::createUuid(), name, LocationRouteSource{name + ".gpx"}, {segment}};
}

inline SimulatorApp appNamed(const QString& bundleIdentifier, std::optional<QString> displayName,
                             SimulatorAppKind kind = SimulatorAppKind::user, std::optional<bool> removable = std::nullopt)
{
    SimulatorApp app;
    app.bundleIdentifier = bundleIdentifier;
    app.displayName = std::move(displayName);
    app.kind = kind;
    app.isRemovable = removable;
    return app;
}

// Fills in only the id and the app; the remaining fields keep their defaults.
inline AppDataResetPlan resetPlanFor(const SimulatorApp& app)
{
    AppDataResetPlan plan;
    plan.id = QUuid::createUuid();
    plan.app = app;
    return plan;
}


// The model over a scripted simulator with one booted phone and the Shop app selected, its
// library in a file of its own: for the panel's tests, which need no real child.
class ScenarioPanelFixture : public ::testing::Test, public SelectionFixture {
protected:
    // The model works on these same gate objects, so a test can acquire an entry here to play
    // another tool or run, and read the holders to see what the model took.
    SimulatorMutationGate runGate;
    SimulatorMutationGate sharedGate;
    std::unique_ptr<ScenariosViewModel> model;

    QString libraryPath() const { return folder.filePath("support/Scenarios/scenarios.json"); }

    // The phone and its app list are scripted before launch and refreshDevices can ask for them,
    // and the apps are loaded before one is selected by its identifier.
    void SetUp() override
    {
        boot(standinPhone, "iPhone 15 Pro");
        simulator.appsByUDID[standinPhone] = QStringList{QStringLiteral("com.example.Shop")};
        launch();
        refreshDevices();
        selection->selectSimulator(standinPhone);
        await(selection->refreshApps(standinPhone));
        selection->selectApp(QStringLiteral("com.example.Shop"));
    }

    void TearDown() override { model.reset(); }

    // Builds the model anew on each call, replacing the one before. The library is read at this
    // point, so definitions stored later do not reach it.
    ScenariosViewModel& makeModel()
    {
        LocationRouteLibrary routes(LocationPersistence(defaults.get(), LocationRouteLibrary::key),
                                    folder.filePath("support/Routes"));
        model = std::make_unique<ScenariosViewModel>(
            *selection, ScenarioLibrary(libraryPath()),
            ScenarioPreflight(simulator.closure(), SimulatorAppService(simulator.closure()), routes),
            ScenarioExecutor(simulator.closure(), AppDataFileOperations::inRoot(folder.filePath("staging"))), runGate,
            sharedGate);
        return *model;
    }

    // Each step gets an id of its own, so the same kind can appear twice in a scenario and still
    // be told apart.
    static ScenarioDefinition definitionOf(const QString& name, QList<ScenarioStepKind> kinds)
    {
        ScenarioDefinition definition = ScenarioDefinition::makeNew();
        definition.name = name;
        for (const ScenarioStepKind& kind : kinds)
            definition.steps.append(ScenarioStep{QUuid::createUuid(), kind});
        return definition;
    }

    // Stores the definitions in the library file before the model reads it.
    void store(const QList<ScenarioDefinition>& definitions)
    {
        // A separate library object writes the file. A failed add marks the test as failed and
        // leaves this helper, but the test body still goes on.
        ScenarioLibrary library(libraryPath());
        for (const ScenarioDefinition& definition : definitions)
            ASSERT_TRUE(library.add(definition));
    }
};

#ifdef QUORVEL_STANDIN_XCRUN

// The stand-in's demo set in a home of its own, a route library with one saved route, and the
// scenario services on the production closure.
class ScenarioStandin : public ::testing::Test {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    std::unique_ptr<UserDefaults> defaults;
    std::optional<LocationRouteLibrary> routes;
    QUuid walkRoute;

    // The defaults come before the route library, whose persistence is given a pointer to them.
    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        defaults = std::make_unique<UserDefaults>(dir.filePath("Quorvel.plist"));
        routes.emplace(LocationPersistence(defaults.get(), LocationRouteLibrary::key), dir.filePath("support/Routes"));
        const LocationRoute walk = routeOf("Walk", {{48.1, 11.5}, {48.2, 11.6}});
        auto recorded = routes->record(walk, 5);
        ASSERT_TRUE(recorded);
        // Taken from what record returned rather than from the route passed in, so that tests
        // refer to the route as it was stored.
        walkRoute = recorded->id;
    }

    // Usable only after SetUp, which fills the optional route library read here.
    ScenarioPreflight preflight() const
    {
        return ScenarioPreflight(makeSimctlRunner(), SimulatorAppService(makeSimctlRunner()), *routes);
    }

    ScenarioExecutor executor() const
    {
        return ScenarioExecutor(makeSimctlRunner(), AppDataFileOperations::inRoot(dir.filePath("staging")));
    }

    QString servicesFile(const QString& name, const QString& udid = standinPhone) const
    {
        return dir.filePath("standin/devices/" + udid + "/services/" + name);
    }

    // A service file that does not exist gives null JSON instead of a parse error, so a lookup
    // such as ["appearance"] then simply compares unequal to the expected text.
    nlohmann::json serviceJSON(const QString& name, const QString& udid = standinPhone) const
    {
        const QString path = servicesFile(name, udid);
        return QFile::exists(path) ? nlohmann::json::parse(readFile(path).toStdString()) : nlohmann::json();
    }

    static SimulatorApp shop()
    {
        return appNamed("com.example.Shop", "Shop");
    }
};

#endif

} // namespace quorvel::test

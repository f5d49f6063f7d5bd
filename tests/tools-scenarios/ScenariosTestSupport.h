#pragma once

#include "platform/UserDefaults.h"
#include "tools/app-data/AppDataResetPlan.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioExecutor.h"
#include "tools/scenarios/ScenarioPreflight.h"

#include "../support/SelectionTestSupport.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

namespace quorvel::test {

inline const QString standinPhone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A1");
inline const QString standinShutDownPhone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A3");

inline LocationRoutePoint routePoint(double latitude, double longitude)
{
    LocationRoutePoint point;
    point.latitude = latitude;
    point.longitude = longitude;
    return point;
}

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

inline AppDataResetPlan resetPlanFor(const SimulatorApp& app)
{
    AppDataResetPlan plan;
    plan.id = QUuid::createUuid();
    plan.app = app;
    return plan;
}

#ifdef QUORVEL_STANDIN_XCRUN

// The stand-in's demo set in a home of its own, a route library with one saved route, and the
// scenario services on the production closure.
class ScenarioStandin : public ::testing::Test {
protected:
    TempDir dir;
    ScopedVariable home{"SIMCTL_STANDIN_HOME", QFile::encodeName(dir.filePath("standin"))};
    ScopedVariable xcrun{"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN};
    std::unique_ptr<UserDefaults> defaults;
    std::optional<LocationRouteLibrary> routes;
    QUuid walkRoute;

    void SetUp() override
    {
        auto demo = await(ProcessRunner::run(QStringLiteral(QUORVEL_STANDIN_XCRUN), {"simctl", "standin-demo"}));
        ASSERT_TRUE(demo && demo->terminationStatus == 0);
        defaults = std::make_unique<UserDefaults>(dir.filePath("Quorvel.plist"));
        routes.emplace(LocationPersistence(defaults.get(), LocationRouteLibrary::key), dir.filePath("support/Routes"));
        const LocationRoute walk = routeOf("Walk", {{48.1, 11.5}, {48.2, 11.6}});
        auto recorded = routes->record(walk, 5);
        ASSERT_TRUE(recorded);
        walkRoute = recorded->id;
    }

    ScenarioPreflight preflight() const
    {
        return ScenarioPreflight(makeProcessRunClosure(), SimulatorAppService(makeProcessRunClosure()), *routes);
    }

    ScenarioExecutor executor() const
    {
        return ScenarioExecutor(makeProcessRunClosure(), AppDataFileOperations::inRoot(dir.filePath("staging")));
    }

    QString servicesFile(const QString& name, const QString& udid = standinPhone) const
    {
        return dir.filePath("standin/devices/" + udid + "/services/" + name);
    }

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

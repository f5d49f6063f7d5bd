// Each store removes what its own cut-short saves left behind when it next loads, and nothing else.
#include "AppFakes.h"

#include "platform/UUIDText.h"
#include "platform/UserDefaults.h"
#include "telemetry/CrashReportLocalStore.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioLibrary.h"
#include "tools/workspaces/WorkspaceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace quorvel::test {
namespace {

QString newUUID()
{
    // Each call gives a new id, so several names built from it can stand in one folder without
    // clashing.
    return uuidText(QUuid::createUuid());
}

// Makes the parent folder first, so names such as "pending/..." need no setup of their own. A
// failed ASSERT leaves only this helper: the caller runs on, with the test marked as failed.
void makeFile(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
}

// Each row runs as prepare, clutter, load, check. The row supplies what differs between stores,
// and the loop at the end does the rest alike for all of them.
TEST(StoreLeftoversTest, EachStoreRemovesItsOwnLeftoversWhenItLoads)
{
    // One key serves a leftover and a foreign name under "pending/", so those two differ only in
    // the leading dot.
    const QString reportKey = CrashReportLocalStore::reportKey(QDateTime::currentDateTimeUtc(), "signature");
    struct Case {
        const char* name;
        QString folder; // below the test's folder
        // Lays out the store's own files; answers their names, which must stay.
        std::function<QStringList(const QString& folder)> prepare;
        QStringList leftovers; // made as files: must go
        // Near misses: "workspaces.json.AbC12" has five characters after the last dot where a
        // leftover has six, and "scenarios.json.Ab-123" has a hyphen among its six.
        QStringList foreign; // made as files: not the store's pattern, so they stay
        QString leftoverName; // one more name of the pattern, made as a link and then as a folder
        std::function<void(const QString& folder)> load;
    };
    // The route library's list lives in the settings, beside its folder.
    TempDir settings;
    // Declared before the rows because the route lambdas hold a reference to it. It outlives both
    // passes, while the route folder is new in each.
    UserDefaults defaults(settings.filePath("Quorvel.plist"));
    const Case cases[] = {
        {"workspaces", "Workspaces", [](const QString&) { return QStringList(); },
         {"workspaces.json.AbC123", "workspaces.json.x9Y8z7"},
         {"workspaces.json.old", "workspaces.json.AbC12", "other.json.AbC123", "notes.txt"},
         "workspaces.json.LnK123",
         [](const QString& folder) { (void)WorkspaceStore::load(folder + "/workspaces.json"); }},
        {"scenarios", "Scenarios", [](const QString&) { return QStringList(); },
         {"scenarios.json.AbC123", "scenarios.json.QwErTy"},
         {"scenarios.json.Ab-123", "workspaces.json.AbC123"},
         "scenarios.json.LnK123",
         [](const QString& folder) { (void)ScenarioLibrary(folder + "/scenarios.json"); }},
        {"crash reports", "CrashReports",
         [](const QString& folder) {
             makeFile(folder + "/handled.json");
             return QStringList{"handled.json"};
         },
         {".handled.json." + newUUID(), ".session.json." + newUUID(), "pending/." + reportKey + ".json." + newUUID()},
         {".handled.json.not-a-uuid", ".other.json." + newUUID(), "pending/.nokey.json." + newUUID(),
          "pending/" + reportKey + ".json." + newUUID()},
         ".handled.json." + newUUID(),
         [](const QString& folder) { (void)CrashReportLocalStore(folder).startSession("1.0", "1", QDateTime::currentDateTimeUtc()); }},
        {"recent routes", "Routes",
         [&defaults](const QString& folder) {
             // This library is gone before load builds another over the same settings and folder.
             // The recorded route's file and a leftover both have the form <uuid>.json, so the
             // name alone cannot tell which must stay.
             LocationRouteLibrary library(LocationPersistence(&defaults, LocationRouteLibrary::key), folder);
             const LocationRoute route{QUuid::createUuid(), "Loop", {"loop.gpx"},
                                       {LocationRouteSegment{{{1, 2, std::nullopt, std::nullopt},
                                                              {1.1, 2.1, std::nullopt, std::nullopt}}}}};
             const auto recorded = library.record(route, 10);
             // EXPECT, since ASSERT returns without a value and cannot be used in a lambda that
             // returns a list.
             EXPECT_TRUE(recorded);
             return recorded ? QStringList{uuidText(recorded->id) + ".json"} : QStringList();
         },
         {newUUID() + ".json", newUUID() + ".json", newUUID() + ".json.AbC123"},
         {"routes.json", newUUID() + ".gpx", "not-a-uuid.json"},
         newUUID() + ".json",
         [&defaults](const QString& folder) {
             (void)LocationRouteLibrary(LocationPersistence(&defaults, LocationRouteLibrary::key), folder);
         }},
        {"settings", "Config", [](const QString&) { return QStringList(); },
         {"Quorvel.plist.AbC123"},
         {"Quorvel.plist.bak", "Other.plist.AbC123"},
         "Quorvel.plist.LnK123",
         [](const QString& folder) { UserDefaults(folder + "/Quorvel.plist"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool asFolder : {false, true}) {
            SCOPED_TRACE(asFolder ? "a folder of the pattern" : "a link of the pattern");
            // New for each pass: the row's names are fixed when the table is built, so the link
            // and the folder would otherwise claim the same path.
            TempDir dir;
            const QString folder = dir.filePath(c.folder);
            ASSERT_TRUE(QDir().mkpath(folder));
            // Runs before the clutter is made, so a store opened in here cannot clear it early;
            // whatever goes must go in load.
            const QStringList own = c.prepare(folder);
            for (const QString& name : c.leftovers + c.foreign)
                makeFile(folder + "/" + name);
            // Never followed: the link goes, or stays, as itself; what it names is untouched.
            const QString outside = dir.filePath("outside.json");
            // Lies beside the store's folder, not in it, so it could be harmed only through the
            // link.
            makeFile(outside);
            const QString patterned = folder + "/" + c.leftoverName;
            if (asFolder)
                ASSERT_TRUE(QDir().mkpath(patterned + "/inside"));
            else
                ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(patterned).constData()), 0);

            c.load(folder);

            for (const QString& name : c.leftovers)
                EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
            for (const QString& name : c.foreign + own)
                EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
            // Both tests are false for a missing path, so the entry must still be there after the
            // load, although its name fits the pattern.
            EXPECT_TRUE(QFileInfo(patterned).isSymLink() || QFileInfo(patterned).isDir());
            EXPECT_TRUE(QFileInfo::exists(outside));
        }
    }
}

} // namespace
} // namespace quorvel::test

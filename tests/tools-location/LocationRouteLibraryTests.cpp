// The recently started routes: their list in the defaults and their files in a temporary folder.
#include "tools/location/LocationRouteLibrary.h"

#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quorvel;
using namespace quorvel::test;
using Code = LocationSimulationError::Code;

namespace {

// Two calls with the same name and offset give equal content under different random ids, which is
// how the tests start "the same" route again. The offset is added to both latitudes in degrees, so
// a different offset gives a different path.
LocationRoute walk(const QString& name, double offset = 0)
{
    LocationRoute route{QUuid::createUuid(), name, {name + ".gpx"}, {}};
    // One point has an elevation and no time, the other a time and no elevation, so both kinds of
    // absent value pass through the saved file.
    route.segments.append(
        LocationRouteSegment{{LocationRoutePoint{48.137154 + offset, 11.576124, 519.5, std::nullopt},
                              LocationRoutePoint{48.1372 + offset, 11.5762, std::nullopt,
                                                 QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC)}}});
    // The empty segment must survive saving and loading: it adds to the segment count (2) but not
    // to the point count (2).
    route.segments.append(LocationRouteSegment{});
    return route;
}

class RouteLibrary : public ::testing::Test {
protected:
    // Declaration order matters: the defaults and the library take their paths from the folder,
    // and the library is handed a pointer to the defaults, so each must be built before, and
    // destroyed after, what uses it.
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    LocationRouteLibrary library{LocationPersistence(&defaults, LocationRouteLibrary::key),
                                 dir.filePath("support/Quorvel/Routes")};

    // Reads the disk afresh on every call and sorts by name, so a test can compare whole lists.
    // Subfolders are not listed.
    QStringList files() const { return QDir(library.directory()).entryList(QDir::Files, QDir::Name); }
    QString fileOf(const LocationRouteRecent& recent) const
    {
        return QFileInfo(library.routeFilePath(recent.id)).fileName();
    }
};

} // namespace

TEST(RouteSignature, DigestsNameCountsWholeMetresAndEndPoints)
{
    LocationRoute route{QUuid::createUuid(), "Walk", {"walk.gpx"}, {}};
    route.segments.append(
        LocationRouteSegment{{LocationRoutePoint{48.137154, 11.576124, {}, {}}, LocationRoutePoint{48.15, 11.3, {}, {}},
                              LocationRoutePoint{48.2, 11.0, {}, {}}}});
    LocationRouteMetrics metrics(route);
    // The measured distance is overwritten to pin the rounding to whole metres: 812.5 becomes 813,
    // and 812.4 below becomes 812.
    metrics.distanceMeters = 812.5;
    // The fields are name, points, segments, metres, first point and last point. The middle point
    // shows only in the count of 3, and a whole-number longitude keeps its ".0".
    EXPECT_EQ(routeSignatureText(route, metrics), "Walk|3|1|813|48.137154,11.576124|48.2,11.0");
    metrics.distanceMeters = 812.4;
    EXPECT_EQ(routeSignatureText(route, metrics), "Walk|3|1|812|48.137154,11.576124|48.2,11.0");
    // 64 characters is the length of a 256-bit digest in hex; comparing with the lower-cased text
    // rules out upper-case digits.
    const QString signature = routeSignature(route, metrics);
    EXPECT_EQ(signature.size(), 64);
    EXPECT_EQ(signature, signature.toLower());

    // With no points there are no end points to print, so a dash stands in for each.
    const LocationRoute empty{QUuid::createUuid(), "E", {"e.gpx"}, {}};
    EXPECT_EQ(routeSignatureText(empty, LocationRouteMetrics(empty)), "E|0|0|0|-|-");
}

TEST_F(RouteLibrary, RecordsRoutesWithTheirPointsInAPrivateFolder)
{
    const auto recorded = library.record(walk("Walk"), 12.5);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->name, "Walk");
    EXPECT_EQ(recorded->sourceFilename, "Walk.gpx");
    EXPECT_EQ(recorded->pointCount, 2);
    EXPECT_EQ(recorded->segmentCount, 2);
    EXPECT_EQ(recorded->speedMetersPerSecond, 12.5);
    EXPECT_EQ(library.recents(), QList<LocationRouteRecent>({*recorded}));
    EXPECT_EQ(files(), QStringList({fileOf(*recorded)}));
    EXPECT_EQ(fileOf(*recorded), uuidText(recorded->id) + ".json");
    EXPECT_EQ(modeOf(library.directory()) & 0777, 0700u);
    EXPECT_EQ(modeOf(dir.filePath("support/Quorvel")) & 0777, 0700u) << "missing parents are private too";
    // The comparison is byte for byte. A point is latitude, longitude, elevation, time, with null
    // for what is absent; 10:00:00.250 UTC on 1 May 2024 becomes 1714557600.25 seconds since 1970.
    // The name and source are not in this file, so loading has to take them from the list entry.
    EXPECT_EQ(
        readFile(library.routeFilePath(recorded->id)),
        R"({"segments":[[[48.137154,11.576124,519.5,null],[48.1372,11.5762,null,1714557600.25]],[]],"version":1})");

    const auto loaded = library.loadRoute(*recorded);
    ASSERT_TRUE(loaded);
    // This second call draws its own random id, so the loaded id is copied over before the two
    // routes are compared whole.
    LocationRoute expected = walk("Walk");
    expected.id = loaded->id;
    EXPECT_EQ(*loaded, expected) << "points, the empty segment, the name and the source come back";
    EXPECT_NE(library.loadRoute(*recorded)->id, loaded->id) << "a new id on every load";
    EXPECT_TRUE(library.hasRouteFile(*recorded));
}

TEST_F(RouteLibrary, ARouteStartedAgainMovesToTheFrontAndTheListStopsAtTen)
{
    // The ids and the speeds (5, then 7) differ between the two recordings, yet they count as one
    // route: neither decides whether a route is already listed.
    const auto first = library.record(walk("Walk"), 5);
    const auto again = library.record(walk("Walk"), 7);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(library.recents(), QList<LocationRouteRecent>({*again}));
    EXPECT_EQ(files(), QStringList({fileOf(*again)})) << "the replaced entry's file is gone";

    QList<LocationRouteRecent> recorded{*again};
    // Each pass uses its number as the offset too, so all ten routes differ in path as well as
    // name. With "Walk" already listed that makes eleven, one over the limit, and the oldest has
    // to go.
    for (int i = 1; i <= 10; ++i)
        recorded.prepend(*library.record(walk(QStringLiteral("Route %1").arg(i), i), 5));
    QList<LocationRouteRecent> recents = library.recents();
    ASSERT_EQ(recents.size(), 10);
    EXPECT_EQ(recents.first().name, "Route 10");
    EXPECT_EQ(recents.last().name, "Route 1");
    EXPECT_FALSE(QFile::exists(library.routeFilePath(again->id))) << "the eleventh went with its file";
    EXPECT_EQ(files().size(), 10);

    // Started again from the middle of a full list: it leaves its place and nothing else goes.
    const auto middle = library.record(walk("Route 5", 5), 9);
    // The old "Route 5" entry must not count towards the limit: if the list were cut to ten with
    // both entries in it, "Route 1" would drop off the end.
    recents = library.recents();
    ASSERT_EQ(recents.size(), 10);
    EXPECT_EQ(recents.first().id, middle->id);
    EXPECT_EQ(recents.last().name, "Route 1");
    EXPECT_EQ(files().size(), 10);
}

TEST_F(RouteLibrary, AFailedRecordingLeavesTheListAsItWas)
{
    const auto kept = library.record(walk("Kept"), 5);
    ASSERT_TRUE(kept);
    // The folder has to go first, because a plain file then takes its path and no route file can
    // be created beneath it.
    QDir(library.directory()).removeRecursively();
    writeFile(library.directory(), "a file where the folder belongs");
    EXPECT_EQ(library.record(walk("Lost"), 5).error(), Code::persistenceFailed);
    // The entry is still listed although its route file was deleted above: reading the list does
    // not depend on the files being there.
    EXPECT_EQ(library.recents(), QList<LocationRouteRecent>({*kept}));
}

TEST_F(RouteLibrary, RefusesBadRouteFiles)
{
    const auto recent = library.record(walk("Walk"), 5);
    ASSERT_TRUE(recent);
    const QString path = library.routeFilePath(recent->id);
    const struct {
        const char* name;
        QByteArray contents;
    } bad[] = {
        {"version 2", R"({"version":2,"segments":[[[1,2,null,null]]]})"},
        {"three elements", R"({"version":1,"segments":[[[1,2,null]]]})"},
        {"null latitude", R"({"version":1,"segments":[[[null,2,null,null]]]})"},
        {"latitude 90.5", R"({"version":1,"segments":[[[90.5,2,null,null]]]})"},
        {"only empty segments", R"({"version":1,"segments":[[],[]]})"},
        {"no segments", R"({"version":1,"segments":[]})"},
        {"no version", R"({"segments":[[[1,2,null,null]]]})"},
        {"a string time", R"({"version":1,"segments":[[[1,2,null,"noon"]]]})"},
        {"not JSON", "{"},
    };
    // Only the file on disk changes between rows, while the list entry stays the same, so every
    // load must read and check the file again.
    for (const auto& b : bad) {
        writeFile(path, b.contents);
        EXPECT_EQ(library.loadRoute(*recent).error(), Code::routeDataUnavailable) << b.name;
    }
    writeFile(path, R"({"version":1,"segments":[[[1,2,null,null],[3,4,null,null]]],"extra":true})");
    EXPECT_TRUE(library.loadRoute(*recent)) << "extra keys are ignored";
    // A missing file gives the same error as a malformed one; hasRouteFile tells that the file is
    // gone.
    QFile::remove(path);
    EXPECT_EQ(library.loadRoute(*recent).error(), Code::routeDataUnavailable);
    EXPECT_FALSE(library.hasRouteFile(*recent));
}

TEST_F(RouteLibrary, ABadListReadsEmptyAndIsSetAsideByTheNextRecording)
{
    const auto good = library.record(walk("Walk"), 5);
    ASSERT_TRUE(good);
    nlohmann::json list = nlohmann::json::parse((**defaults.data(LocationRouteLibrary::key)).toStdString());
    // The id names the route file, so text that is not a UUID must never get as far as a path.
    list[0]["id"] = "../../escape";
    const QByteArray badBytes = QByteArray::fromStdString(list.dump());
    defaults.setData(LocationRouteLibrary::key, badBytes);
    EXPECT_TRUE(library.recents().isEmpty()) << "an id that is no UUID: the entry is left out";

    // The valid id is put back first, so that the missing signature is the only thing wrong with
    // the entry.
    list[0]["id"] = uuidText(good->id).toStdString();
    list[0].erase("signature");
    defaults.setData(LocationRouteLibrary::key, QByteArray::fromStdString(list.dump()));
    EXPECT_TRUE(library.recents().isEmpty()) << "a missing key: the entry is left out";

    // The new list holds just this route, as nothing readable was left to carry over; the stored
    // data that could not be read goes under the key with ".unreadable" added.
    const auto next = library.record(walk("Next"), 5);
    ASSERT_TRUE(next);
    EXPECT_EQ(library.recents(), QList<LocationRouteRecent>({*next}));
    EXPECT_TRUE(defaults.contains(LocationRouteLibrary::key + ".unreadable"));
}

// The files of entries that cannot be read stay at launch, for the list kept aside: only a list
// read whole tells which files are leftovers.
TEST_F(RouteLibrary, TheFilesOfEntriesThatCannotBeReadStay)
{
    // The newest entry comes first, so in the stored list index 0 is B and index 1 is A. The edits
    // below rely on that.
    const auto a = library.record(walk("A"), 5);
    const auto b = library.record(walk("B", 1), 5);
    ASSERT_TRUE(a && b);
    const QStringList both = files();
    ASSERT_EQ(both.size(), 2);
    const QByteArray good = **defaults.data(LocationRouteLibrary::key);
    nlohmann::json list = nlohmann::json::parse(good.toStdString());
    list[0].erase("signature");
    // A new library over the same defaults and folder stands for the next start of the program.
    const auto launch = [&] {
        return LocationRouteLibrary(LocationPersistence(&defaults, LocationRouteLibrary::key), library.directory());
    };
    // The first value is an array with B's entry broken, so A alone is read; the second is no list
    // at all, so nothing is. Both files must stay in either case.
    for (const QByteArray& stored : {QByteArray::fromStdString(list.dump()), QByteArray("not JSON")}) {
        ASSERT_TRUE(defaults.setData(LocationRouteLibrary::key, stored));
        EXPECT_EQ(launch().recents().size(), stored.startsWith('[') ? 1 : 0);
        EXPECT_EQ(files(), both) << stored.toStdString();
    }
    // Dropping B's broken entry leaves a list that reads whole and names only A, so now B's file
    // can be removed.
    list.erase(0);
    ASSERT_TRUE(defaults.setData(LocationRouteLibrary::key, QByteArray::fromStdString(list.dump())));
    EXPECT_EQ(launch().recents(), QList<LocationRouteRecent>{*a});
    EXPECT_EQ(files(), QStringList{fileOf(*a)}) << "a file no readable list names is a leftover";
}

TEST_F(RouteLibrary, RemovesEntriesWithTheirFiles)
{
    const auto a = library.record(walk("A"), 5);
    const auto b = library.record(walk("B", 1), 5);
    ASSERT_TRUE(a && b);
    // Removing an id that is not listed succeeds and changes nothing.
    ASSERT_TRUE(library.remove(QUuid::createUuid()));
    EXPECT_EQ(library.recents().size(), 2);
    ASSERT_TRUE(library.remove(a->id));
    EXPECT_EQ(library.recents(), QList<LocationRouteRecent>({*b}));
    EXPECT_EQ(files(), QStringList({fileOf(*b)}));

    // Sets up two mismatches for removeAll: a file that no entry names, and B's entry whose file
    // is already gone. The missing file must not keep the list from being cleared.
    writeFile(library.directory() + "/stray.json", "{}");
    QFile::remove(library.routeFilePath(b->id));
    library.removeAll();
    EXPECT_FALSE(defaults.contains(LocationRouteLibrary::key));
    EXPECT_EQ(files(), QStringList({"stray.json"})) << "unlisted files and the folder stay";
}

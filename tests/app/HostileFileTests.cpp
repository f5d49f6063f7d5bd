// Every file the program reads that someone else can put in its place, replaced in turn by a named
// pipe, a link to a device, a folder and a huge (sparse) file: each read comes back at once with a
// refusal, and what the program keeps afterwards is sane.
#include "platform/ApplicationBundle.h"
#include "platform/FileHelpers.h"
#include "platform/JSONStoreBackup.h"
#include "platform/UserDefaults.h"
#include "simulator/SimulatorAppIconCache.h"
#include "simulator/SimulatorAppService.h"
#include "telemetry/CrashReportLocalStore.h"
#include "telemetry/OperatingSystemVersion.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioLibrary.h"
#include "tools/workspaces/WorkspaceStore.h"

#include "HostileFiles.h"
#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

using namespace test;

// One file the program reads: `place` lays out what the read needs in `dir` and answers the path
// of the file that is then replaced; `read` reads it and tells what the program keeps.
struct Reader {
    // Goes into the trace of a failing pair, as in "os-release as a named pipe".
    const char* name;
    // An empty path means the layout failed; the test stops there before it replaces anything.
    std::function<QString(const QDir& dir)> place;
    std::function<std::string(const QDir& dir, const QString& file)> read;
    // One text for all the kinds of hostile file, compared whole: a pipe, a device, a folder and a
    // huge file must each lead to this same outcome.
    std::string expected;
};

// A route of one segment with two points, (1, 1) and (2, 2), under a new id at each call.
LocationRoute walk()
{
    LocationRouteSegment segment;
    for (const double degrees : {1.0, 2.0}) {
        LocationRoutePoint point;
        point.latitude = point.longitude = degrees;
        segment.points.append(point);
    }
    return LocationRoute{QUuid::createUuid(), "Walk", LocationRouteSource{"walk.gpx"}, {segment}};
}

const QByteArray appInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Demo</string>
<key>CFBundleIconFile</key><string>AppIcon</string>
</dict></plist>
)";

// Expected texts that quote an error are built from the error type's own message, so rewording a
// message doesn't break a case.
const Reader readers[] = {
    {"the settings", [](const QDir& dir) { return dir.filePath("Quorvel.plist"); },
     [](const QDir&, const QString& file) {
         // The hostile file already stands at this path when the settings are opened on it.
         UserDefaults defaults(file);
         // Asked before the save below, which puts "a" there itself.
         const bool empty = !defaults.contains("a");
         const bool saved = defaults.setString("a", "b").has_value();
         // exists() follows a link to its target, so isSymLink() is asked as well: a link set
         // aside counts even where its target can't be found.
         return std::string(QFileInfo::exists(file + ".corrupt") || QFileInfo(file + ".corrupt").isSymLink()
                                ? "set aside"
                                : "left")
             + (empty ? ", starts empty" : "") + (saved ? ", saves afresh" : ", refuses saves");
     },
     "set aside, starts empty, saves afresh"},
    {"the information file", [](const QDir& dir) { return dir.filePath("Info.json"); },
     [](const QDir&, const QString& file) {
         // An empty dictionary is the sign that nothing was taken from the file.
         const ApplicationBundle bundle = ApplicationBundle::load(file, "/opt/quorvel/quorvel");
         return std::string(bundle.infoDictionary().isEmpty() ? "nothing configured" : "configured");
     },
     "nothing configured"},
    {"os-release",
     [](const QDir& dir) {
         // The second file in the list the read is given. It stays readable, and it alone holds a
         // version, so "version 12" can only have come from here.
         writeFile(dir.filePath("usr-os-release"), "NAME=Debian\nVERSION_ID=\"12\"\n");
         return dir.filePath("os-release");
     },
     [](const QDir& dir, const QString& file) {
         const auto version = OperatingSystemVersion::fromOSRelease(
             OperatingSystemVersion::readOSRelease({file, dir.filePath("usr-os-release")}));
         return version ? "version " + std::to_string(version->major) + " from the next file" : std::string("none");
     },
     "version 12 from the next file"},
    {"a saved route",
     [](const QDir& dir) {
         // The route is recorded by the library itself, so the file replaced is the one its list
         // really refers to. The read opens the same two paths with new objects and knows only
         // what was stored.
         UserDefaults defaults(dir.filePath("Quorvel.plist"));
         const LocationRouteLibrary library(LocationPersistence(&defaults, LocationRouteLibrary::key),
                                            dir.filePath("Routes"));
         const auto recorded = library.record(walk(), 3);
         // A route that couldn't be recorded gives an empty path, which the test refuses.
         return recorded ? library.routeFilePath(recorded->id) : QString();
     },
     [](const QDir& dir, const QString&) {
         UserDefaults defaults(dir.filePath("Quorvel.plist"));
         const LocationRouteLibrary library(LocationPersistence(&defaults, LocationRouteLibrary::key),
                                            dir.filePath("Routes"));
         const QList<LocationRouteRecent> recents = library.recents();
         // The list is kept in the settings and only the route's own file is replaced, so the one
         // entry must still be there. The check also guards recents[0] below, and "still listed"
         // rests on it.
         if (recents.size() != 1)
             return std::string("the list was lost");
         const auto route = library.loadRoute(recents[0]);
         return route ? std::string("loaded")
                      : "not loaded: " + route.error().message().toStdString() + ", still listed";
     },
     "not loaded: "
         + LocationSimulationError(LocationSimulationError::Code::routeDataUnavailable).message().toStdString()
         + ", still listed"},
    {"the workspaces", [](const QDir& dir) { return dir.filePath("workspaces.json"); },
     [](const QDir&, const QString& file) {
         const WorkspaceStore store = WorkspaceStore::load(file);
         return std::string(store.loadProblem() == WorkspaceStore::LoadProblem::fileUnreadable ? "unreadable, kept"
                                                                                               : "read");
     },
     "unreadable, kept"},
    {"the scenarios", [](const QDir& dir) { return dir.filePath("scenarios.json"); },
     [](const QDir&, const QString& file) {
         const ScenarioLibrary library(file);
         // The message names the file, whose folder differs for each pair; the path is swapped for
         // a fixed word so that one expected text fits them all. No message at all gives "read".
         return library.loadProblemMessage().value_or("read").replace(file, "<file>").toStdString();
     },
     "Couldn't read <file>, so scenarios can't be saved until it can be read."},
    {"the crash session marker", [](const QDir& dir) { return dir.filePath("CrashReports/session.json"); },
     [](const QDir& dir, const QString&) {
         const auto marker = CrashReportLocalStore(dir.filePath("CrashReports")).readSessionMarker();
         return std::string(marker ? "read" : "none");
     },
     "none"},
    {"a kept copy of a damaged store",
     [](const QDir& dir) { return dir.filePath("store.unreadable-20240101-000000.json"); },
     [](const QDir& dir, const QString&) {
         // The time given, midnight UTC on 1 January 2024, is the one in the name already taken by
         // the hostile file (20240101-000000), so the copy meets it there. The damaged text is
         // handed over directly; no store.json is laid out.
         const auto outcome = JSONStoreBackup::backUpUnreadableFileReporting(
             dir.filePath("store.json"), "{damaged", QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
         return std::string(outcome.disposition == JSONStoreBackup::BackupOutcome::Disposition::written
                                ? "a new copy is written"
                                : "no copy");
     },
     "a new copy is written"},
    {"an app's information list",
     [](const QDir& dir) {
         // Only the folder is made: the information list in it is the file to be replaced.
         QDir().mkpath(dir.filePath("Demo.app"));
         return dir.filePath("Demo.app/Info.plist");
     },
     [](const QDir& dir, const QString&) {
         const auto identifier = SimulatorAppService::bundleIdentifier(dir.filePath("Demo.app"));
         return identifier ? identifier->toStdString() : "refused: " + identifier.error().message().toStdString();
     },
     "refused: " + SimulatorAppError(SimulatorAppError::InstallNotAnAppBundle{}).message().toStdString()},
    {"an app's icon",
     [](const QDir& dir) {
         QDir().mkpath(dir.filePath("Demo.app"));
         writeFile(dir.filePath("Demo.app/Info.plist"), appInfo);
         // A real image under the plain name, left readable for the read to fall back on when the
         // @3x one is refused.
         QImage small(8, 8, QImage::Format_ARGB32);
         small.fill(Qt::red);
         small.save(dir.filePath("Demo.app/AppIcon.png"));
         return dir.filePath("Demo.app/AppIcon@3x.png"); // looked at first
     },
     [](const QDir& dir, const QString&) {
         const auto icon = SimulatorAppIconCache::renderIcon(dir.filePath("Demo.app"));
         return std::string(icon ? "drawn from the readable one" : "none");
     },
     "drawn from the readable one"},
};

// Runs `read` on a thread of its own and waits for it with the shared deadline. A read that hangs
// fails the case; its pipe is then opened for writing and closed, which ends the read.
std::optional<std::string> promptly(std::function<std::string()> read, const QString& file)
{
    // Shared with the thread, which may still be reading after this function has given up and
    // returned.
    auto outcome = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = outcome->get_future();
    // Detached because joining would wait as long as a hung read does, and destroying a thread
    // that is neither joined nor detached ends the whole test program.
    std::thread([outcome, read = std::move(read)] { outcome->set_value(read()); }).detach();
    // Polled with a zero wait, so that events go on being handled here while the read runs.
    if (runEventsUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        return result.get();
    // O_NONBLOCK keeps this open from hanging in its turn: on a pipe nobody reads it fails at
    // once. Without O_CREAT or O_TRUNC it changes nothing where the file is of another kind.
    const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    return std::nullopt;
}

// Ten readers by four hostile files make forty pairs.
TEST(HostileFiles, EveryReadReturnsAtOnceAndLeavesASaneState)
{
    for (const Reader& reader : readers) {
        for (const HostileFile& hostile : hostileFiles()) {
            SCOPED_TRACE(std::string(reader.name) + " as " + hostile.name);
            // A new folder for each pair, so nothing set aside or saved by one read is met by the
            // next.
            TempDir dir;
            const QDir folder(dir.path());
            const QString file = reader.place(folder);
            ASSERT_FALSE(file.isEmpty());
            // Some readers only name a path, such as CrashReports/session.json, and leave its
            // folder to be made here.
            QDir().mkpath(QFileInfo(file).path());
            // Whatever was laid out at the path has to go first: a pipe or a link can't be made
            // over an existing file. Where nothing was laid out this does nothing.
            QFile::remove(file);
            ASSERT_TRUE(hostile.make(file));

            // The folder and path are captured by value, since a read that hangs can outlive this
            // turn of the loop; the reader may be held by reference because the table lasts as
            // long as the program.
            const auto outcome = promptly([&reader, folder, file] { return reader.read(folder, file); }, file);
            // A read that hangs ends the whole test here, while a wrong outcome below is noted and
            // the next pair still runs.
            ASSERT_TRUE(outcome) << "the read did not return";
            EXPECT_EQ(*outcome, reader.expected);
        }
    }
}

} // namespace
} // namespace quorvel

// No leftover outlives a crash: work killed with SIGKILL at a random point leaves its folders and
// partial copies behind (in an app's container and in a folder of the user's), and the program's
// next launch removes them, but nothing that a running copy of the program still holds.
#include "platform/PartialCopyJournal.h"
#include "platform/UUIDText.h"
#include "platform/WorkFolders.h"
#include "simulator/SandboxFileSystemService.h"
#include "simulator/SimctlRunner.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetService.h"
#include "tools/capture/CaptureExportService.h"
#include "tools/capture/ScreenshotCaptureService.h"
#include "tools/capture/SimulatorRecordingSession.h"
#include "tools/data-inspector/ContainerFileResolver.h"
#include "tools/data-inspector/StructuredFile.h"
#include "tools/files/FileBridgeService.h"

#include "ChildProcess.h"
#include "RunEventsUntil.h"
#include "StandinSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <unistd.h>

#ifdef QUORVEL_EXECUTABLE

namespace quorvel {
namespace {

using namespace test;

// Where one round keeps its files: the program's temporary, data and settings folders, the
// simulator stand-in's state, and an app container the copies go into.
struct Home {
    TempDir folder;
    QString temporary() const { return folder.filePath("tmp"); }
    QString temporaryRoot() const { return temporary() + QStringLiteral("/quorvel-%1").arg(::getuid()); }
    QString support() const { return folder.filePath("data/Quorvel"); }
    QString journal() const { return PartialCopyJournal::inSupportFolder(support()).folder(); }
    QString documents() const { return folder.filePath("container/Documents"); }
    // A folder of the user's that exports and saved captures go to.
    QString exports() const { return folder.filePath("exports"); }
    QString source() const { return folder.filePath("source"); }

    QMap<QByteArray, QByteArray> environment() const
    {
        return {
            {"HOME", QFile::encodeName(folder.path())},
            {"XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config"))},
            {"XDG_DATA_HOME", QFile::encodeName(folder.filePath("data"))},
            {"XDG_RUNTIME_DIR", QFile::encodeName(folder.filePath("run"))},
            {"TMPDIR", QFile::encodeName(temporary())},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
            {"SIMCTL_STANDIN_HOME", QFile::encodeName(folder.filePath("standin"))},
        };
    }

    // The folders a round needs and the stand-in's demo set; the environment to run in.
    QMap<QByteArray, QByteArray> layOut() const
    {
        for (const char* name : {"tmp", "run", "container/Documents", "exports"})
            EXPECT_TRUE(QDir().mkpath(folder.filePath(name)));
        QFile::setPermissions(folder.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QMap<QByteArray, QByteArray> all = environment();
        EXPECT_TRUE(layOutStandinDemo(folder.filePath("standin"))) << "the stand-in's demo set";
        return all;
    }

    // Ours and left: every item below the private temporary root, every entry of the copies'
    // journal, and every partial copy in the container and the user's folder.
    QStringList leftovers() const
    {
        QStringList found;
        for (const QString& root : {temporaryRoot(), journal()}) {
            QDirIterator items(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
            while (items.hasNext())
                found << items.next();
        }
        for (const QString& folder : {documents(), exports()})
            for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
                if (name.startsWith(".quorvel-tmp-"))
                    found << folder + u'/' + name;
        return found;
    }
};

// A file of 96 MiB, so that copying it takes a while.
void makeLargeFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray chunk(1 << 20, 'q');
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(file.write(chunk), chunk.size());
}

// An app bundle of many small files, so that staging it takes a while.
void makeBundle(const QString& path)
{
    writeFile(path + "/Info.plist", "<plist version=\"1.0\"><dict/></plist>");
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 400; ++i)
        writeFile(path + QStringLiteral("/Resources/part-%1.bin").arg(i), chunk);
}

// Run by the test below in a process of its own, which the test kills: one kind of work, over and
// over, each round leaving what the work leaves until it is tidied up.
TEST(LeftoverWorker, DoesOneKindOfWorkUntilKilled)
{
    const QByteArray kind = qgetenv("QUORVEL_LEFTOVER_WORK");
    if (kind.isEmpty())
        GTEST_SKIP() << "run by LeftoversAfterACrash";
    const QString source = qEnvironmentVariable("QUORVEL_LEFTOVER_SOURCE");
    const QString container = qEnvironmentVariable("QUORVEL_LEFTOVER_CONTAINER");
    // The container as a panel holds it; for the kinds of work that go into it.
    const auto held = [&] {
        return ContainerRoot::open(container).value();
    };
    const QString exports = qEnvironmentVariable("QUORVEL_LEFTOVER_EXPORTS");
    const PartialCopyJournal journal(qEnvironmentVariable("QUORVEL_LEFTOVER_JOURNAL"));
    const SandboxFileSystemService files{.journal = journal};
    const SimctlRunner run = makeSimctlRunner();
    for (;;) {
        if (kind == "screenshot") {
            ScreenshotCaptureService service(run);
            (void)await(service.capture(demo::phone, "iPhone", true));
        } else if (kind == "recording") {
            SimulatorRecordingService service({.runner = run});
            auto session = std::make_shared<SimulatorRecordingSession>(
                RecordingTarget{demo::phone, "iPhone"}, RecordingConfiguration{RecordingCodec::hevc}, service);
            await(session->start());
            if (session->state().is<SimulatorRecordingSession::State::Recording>())
                await(session->stop());
        } else if (kind == "copy") {
            const auto file = DroppedFile::read(QUrl::fromLocalFile(source));
            ASSERT_TRUE(file);
            const auto outcome = FileBridgeService::copyFile(*file, held(), "Documents",
                                                             &FileBridgeService::fileSizeOnDisk, {}, &journal);
            // A finished copy is the user's, not a leftover: it goes, so the disk does not fill.
            if (const auto* copied = outcome.succeeded(); copied && copied->destination)
                QFile::remove(*copied->destination);
        } else if (kind == "reset") {
            ASSERT_TRUE(AppDataFileOperations::live().stageBundle(QUrl::fromLocalFile(source)));
        } else if (kind == "reset-uninstall") {
            // A reset of the demo's Notes from its installed build, whose uninstall never ends.
            SimulatorApp notes;
            notes.bundleIdentifier = demo::notes;
            notes.kind = SimulatorAppKind::user;
            const auto plan = AppDataResetPlan::prepare(AppDataResetKind::resetAppData,
                                                        AppDataTarget{demo::phone, "iPhone", std::nullopt, notes},
                                                        AppDataInstallSource::installedBuild(), false, false);
            ASSERT_TRUE(plan);
            const AppDataResetService service{SimulatorAppService(run), SimulatorPrivacyService(run),
                                              AppDataFileOperations::live()};
            (void)await(service.run(*plan));
            FAIL() << "the uninstall ended";
        } else if (kind == "import") {
            const auto documents = files.resolveEntry("Documents", held(), SandboxPathExpectation::folder);
            ASSERT_TRUE(documents);
            const auto imported = files.importItemNow(source, *documents, "Documents");
            ASSERT_TRUE(imported.outcome);
            QFile::remove(container + u'/' + imported.outcome->relativePath);
        } else if (kind == "export") {
            const auto item = files.resolveEntry("Documents/large.bin", held(), SandboxPathExpectation::existingItem);
            ASSERT_TRUE(item);
            ASSERT_TRUE(files.exportItemNow(*item, exports + "/large.bin"));
            QFile::remove(exports + "/large.bin");
        } else if (kind == "replace") {
            ASSERT_TRUE(files.replace("Documents/large.bin", source, held()));
        } else if (kind == "inspector") {
            const auto file = resolveContainerFile(held(), "Documents/document.json");
            ASSERT_TRUE(file);
            const auto loaded = StructuredFile::loadJSON(*file);
            ASSERT_TRUE(loaded);
            ASSERT_TRUE(StructuredFile::saveJSON(*file, loaded->fingerprint, loaded->value, &journal));
        } else if (kind == "capture") {
            const ScreenshotExportService service{.journal = journal};
            const auto saved =
                service.save(QUrl::fromLocalFile(source), QUrl::fromLocalFile(exports), QStringLiteral("Shot.png"));
            ASSERT_TRUE(saved);
            QFile::remove(saved->toLocalFile());
        } else {
            FAIL() << "no such work: " << kind.constData();
        }
    }
}

TEST(LeftoversAfterACrash, NoFileOfOursOutlivesAKillAtAnyPointOfAnyWork)
{
    // Random points, told so that a failure can be replayed with QUORVEL_TEST_SEED.
    const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_TEST_SEED")
        ? quint32(qEnvironmentVariableIntValue("QUORVEL_TEST_SEED"))
        : QRandomGenerator::system()->generate();
    std::printf("seed %u\n", seed);
    QRandomGenerator random(seed);

    struct Case {
        const char* kind;
        // Lays out what the work reads.
        std::function<void(const Home&)> prepare;
        // The point to kill at, drawn anew each time: true once the work has come that far.
        std::function<std::function<bool(const Home&)>(QRandomGenerator&)> killPoint;
    };
    const auto filesBelow = [](const QString& folder, const QString& pattern) {
        QStringList files;
        QDirIterator items(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (items.hasNext())
            files << items.next();
        return files;
    };
    const auto afterFiles = [filesBelow](const char* kindFolder, const char* pattern) {
        return [=](QRandomGenerator& random) -> std::function<bool(const Home&)> {
            const int count = random.bounded(1, 4);
            return [=](const Home& home) {
                return filesBelow(home.temporaryRoot() + u'/' + kindFolder, pattern).size() >= count;
            };
        };
    };
    // A document of 10 MB that the inspector writes back as it is.
    const QByteArray document =
        StructuredFile::serializeJSON(
            StructuredValue::array(StructuredValue::Array(200000, StructuredValue::string(QString(40, u'x')))))
            .value();
    // Somewhere in a copy: a partial in the folder holds at least a random share of its bytes.
    const auto partialOfAtLeast = [](QString (Home::*folder)() const, qint64 bytes) {
        return [=](QRandomGenerator& random) -> std::function<bool(const Home&)> {
            const double share = random.bounded(0.9);
            return [=](const Home& home) {
                const QDir in((home.*folder)());
                for (const QFileInfo& item : in.entryInfoList({".quorvel-tmp-*"}, QDir::Files | QDir::Hidden))
                    if (double(item.size()) >= share * double(bytes))
                        return true;
                return false;
            };
        };
    };
    const Case cases[] = {
        {"screenshot", {}, afterFiles("Screenshots", "*.png")},
        {"recording", {}, afterFiles("Recordings", "*.mov")},
        {"copy", [](const Home& home) { makeLargeFile(home.source()); }, partialOfAtLeast(&Home::documents, 96 << 20)},
        {"import", [](const Home& home) { makeLargeFile(home.source()); }, partialOfAtLeast(&Home::documents, 96 << 20)},
        {"export", [](const Home& home) { makeLargeFile(home.documents() + "/large.bin"); },
         partialOfAtLeast(&Home::exports, 96 << 20)},
        {"replace",
         [](const Home& home) {
             makeLargeFile(home.source());
             writeFile(home.documents() + "/large.bin", "small");
         },
         partialOfAtLeast(&Home::documents, 96 << 20)},
        {"inspector", [&document](const Home& home) { writeFile(home.documents() + "/document.json", document); },
         partialOfAtLeast(&Home::documents, document.size())},
        {"capture", [](const Home& home) { makeLargeFile(home.source()); }, partialOfAtLeast(&Home::exports, 96 << 20)},
        {"reset", [](const Home& home) { makeBundle(home.source() + "/Demo.app"); },
         [](QRandomGenerator& random) -> std::function<bool(const Home&)> {
             const int count = random.bounded(1, 4);
             return [count](const Home& home) {
                 return QDir(home.temporaryRoot()).entryList({"Quorvel-Reset-*"}, QDir::Dirs).size() >= count;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Home home;
        QMap<QByteArray, QByteArray> environment = home.layOut();
        if (c.prepare)
            c.prepare(home);
        if (testing::Test::HasFailure())
            return;

        environment["QUORVEL_LEFTOVER_WORK"] = c.kind;
        environment["QUORVEL_LEFTOVER_SOURCE"] =
            QFile::encodeName(QString(c.kind) == "reset" ? home.source() + "/Demo.app" : home.source());
        environment["QUORVEL_LEFTOVER_CONTAINER"] = QFile::encodeName(home.folder.filePath("container"));
        environment["QUORVEL_LEFTOVER_JOURNAL"] = QFile::encodeName(home.journal());
        environment["QUORVEL_LEFTOVER_EXPORTS"] = QFile::encodeName(home.exports());
        auto worker = ChildProcess::start(
            {QFile::encodeName(QCoreApplication::applicationFilePath()), "--gtest_filter=LeftoverWorker.*"}, environment);
        ASSERT_TRUE(worker);
        const std::function<bool(const Home&)> reached = c.killPoint(random);
        ASSERT_TRUE(runEventsUntil([&] { return reached(home) || !worker->isRunning(); }))
            << "the work never came that far";
        ASSERT_TRUE(worker->isRunning()) << "the work ended by itself";
        ::kill(worker->pid(), SIGKILL);
        ASSERT_TRUE(worker->wait(hangDeadlineMs()));
        const QStringList left = home.leftovers();
        ASSERT_FALSE(left.isEmpty()) << "the kill left nothing behind: nothing to test";
        std::printf("%s: killed with %d items left\n", c.kind, int(left.size()));

        // Started again: what the killed run left goes; quitting leaves nothing either.
        environment.remove("QUORVEL_LEFTOVER_WORK");
        auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
        ASSERT_TRUE(quorvel) << "the program did not start";
        EXPECT_TRUE(eventually([&] { return home.leftovers().isEmpty(); }, "the launch to remove what was left"))
            << home.leftovers().join('\n').toStdString();
        ::kill(quorvel->pid(), SIGTERM);
        const std::optional<int> status = quorvel->wait(hangDeadlineMs());
        ASSERT_TRUE(status) << "still running after SIGTERM";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(home.leftovers(), QStringList());
    }
}

// A reset killed while it removes the app: its staged copy of the build is all that is left to
// install the app again from, so the next launch keeps it while it removes what else was left.
TEST(LeftoversAfterACrash, ABuildStagedForAnAppBeingRemovedOutlivesTheCrash)
{
    Home home;
    const QMap<QByteArray, QByteArray> environment = home.layOut();
    if (testing::Test::HasFailure())
        return;
    auto worker = ChildProcess::start({QFile::encodeName(QCoreApplication::applicationFilePath()),
                                       "--gtest_filter=LeftoverWorker.*"},
                                      [&] {
                                          auto working = environment;
                                          working["QUORVEL_LEFTOVER_WORK"] = "reset-uninstall";
                                          working["SIMCTL_STANDIN_FAULT_UNINSTALL"] = "hang";
                                          return working;
                                      }());
    ASSERT_TRUE(worker);
    // Kept from the moment the app may go.
    const auto keptStagings = [&] {
        QStringList kept;
        for (const QString& name : QDir(home.temporaryRoot()).entryList({"Quorvel-Reset-*"}, QDir::Dirs))
            if (QFileInfo::exists(home.temporaryRoot() + u'/' + name + "/.kept"))
                kept << home.temporaryRoot() + u'/' + name;
        return kept;
    };
    ASSERT_TRUE(runEventsUntil([&] { return !keptStagings().isEmpty() || !worker->isRunning(); }))
        << "the reset never came to the uninstall";
    ASSERT_TRUE(worker->isRunning()) << "the work ended by itself";
    ::kill(worker->pid(), SIGKILL);
    ASSERT_TRUE(worker->wait(hangDeadlineMs()));
    const QStringList kept = keptStagings();
    ASSERT_EQ(kept.size(), 1);
    // The uninstall had taken effect, and another run's capture folder was left too.
    {
        auto uninstall = ChildProcess::start({QUORVEL_STANDIN_XCRUN, "simctl", "uninstall", QFile::encodeName(demo::phone),
                                              QFile::encodeName(demo::notes)},
                                             environment);
        ASSERT_TRUE(uninstall && uninstall->wait(hangDeadlineMs()) == 0);
    }
    const QString abandonedCapture = home.temporaryRoot() + "/Screenshots/" + uuidText(QUuid::createUuid());
    writeFile(abandonedCapture + "/shot.png", "png");

    auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
    ASSERT_TRUE(quorvel) << "the program did not start";
    EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(abandonedCapture); }, "the launch to remove what was left"));
    EXPECT_EQ(QDir(kept.first()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "the staged build went";
    ::kill(quorvel->pid(), SIGTERM);
    EXPECT_TRUE(quorvel->wait(hangDeadlineMs()));
}

// A copy of the program started beside a running one (another settings file, the same temporary
// folder) removes what crashed runs left, and nothing the running one holds.
TEST(LeftoversAfterACrash, ALaunchBesideARunningCopyTakesNothingItHolds)
{
    Home home;
    for (const char* folder : {"tmp", "run", "container/Documents"})
        ASSERT_TRUE(QDir().mkpath(home.folder.filePath(folder)));
    QFile::setPermissions(home.folder.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedVariable temporary("TMPDIR", QFile::encodeName(home.temporary()));

    // This process plays the running copy: a capture folder, a reset staging and a copy under way.
    const auto capture = WorkFolders::hold("Screenshots/" + uuidText(QUuid::createUuid()));
    const auto staging = WorkFolders::makeTemporary("Quorvel-Reset-");
    ASSERT_TRUE(capture && staging);
    writeFile(*capture + "/shot.png", "png");
    const PartialCopyJournal journal(home.journal());
    const QByteArray partial = PartialCopyJournal::newPartialName();
    const auto entry = journal.begin(home.documents(), partial);
    ASSERT_TRUE(entry);
    writeFile(home.documents() + u'/' + QString::fromLatin1(partial), "half");
    // And what a crashed run left: the same kinds, held by nobody.
    const QString abandonedCapture = home.temporaryRoot() + "/Screenshots/" + uuidText(QUuid::createUuid());
    writeFile(abandonedCapture + "/shot.png", "png");
    const QString abandonedStaging = home.temporaryRoot() + "/Quorvel-Reset-AbCd12";
    writeFile(abandonedStaging + "/Demo.app/Info.plist", "plist");

    auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, home.environment());
    ASSERT_TRUE(quorvel) << "the program did not start";
    EXPECT_TRUE(eventually([&] { return !QFileInfo::exists(abandonedCapture) && !QFileInfo::exists(abandonedStaging); },
                           "the launch to remove what was left"));
    EXPECT_TRUE(QFileInfo::exists(*capture + "/shot.png"));
    EXPECT_TRUE(QFileInfo::exists(*staging));
    EXPECT_TRUE(QFileInfo::exists(home.documents() + u'/' + QString::fromLatin1(partial)));
    ::kill(quorvel->pid(), SIGTERM);
    EXPECT_TRUE(quorvel->wait(hangDeadlineMs()));
    WorkFolders::remove(*capture);
    WorkFolders::remove(*staging);
}

} // namespace
} // namespace quorvel

#endif

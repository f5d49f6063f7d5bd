/*
 * Checks how a dropped item is copied into a session folder and how simctl is then asked to open
 * or import it. An item is recorded with DroppedFile::read, sometimes altered on disk, then passed
 * to a service, and the test looks at the result and at what remains in the staging root. Where
 * simctl's answer matters, a FakeSimulator supplies it and keeps the arguments it was called with.
 * The record must be taken before the item is altered, since the refusals rest on the difference
 * between the two.
 */
#include "FilesTestSupport.h"

#include "tools/files/DocumentDeliveryService.h"
#include "tools/files/MediaImportService.h"

#include "platform/FileHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using E = FileBridgeError;

// Reduces a result to one text, "ok" or the error's message, so that tables can list what they
// expect as plain strings.
QString errorText(const std::expected<void, FileBridgeError>& result)
{
    return result ? QStringLiteral("ok") : result.error().message();
}

// Lists folders only, hidden ones included and sorted by name, so whole lists can be compared. A
// root that was never created gives an empty list.
QStringList sessions(const QString& root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(DocumentDelivery, StagesAVerifiedCopyInASessionFolderOfItsOwn)
{
    TempDir dir;
    DocumentDeliveryService service(makeSimctlRunner());
    service.stagingRoot = dir.filePath("tmp/QuorvelDelivery");
    writeFile(dir.filePath("drop/My Report.pdf"), "%PDF");
    writeFile(dir.filePath("drop/empty.txt"), "");
    QDir().mkpath(dir.filePath("drop/Empty Folder"));
    writeFile(dir.filePath("drop/Folder/a.txt"), "aa");
    writeFile(dir.filePath("drop/Folder/sub/b.txt"), "bbb");
    writeFile(dir.filePath("drop/Linked/a.txt"), "a");
    QFile::link(dir.filePath("drop/Folder"), dir.filePath("drop/Linked/link"));

    // Takes a fresh record on each call and stages it at once, so here nothing changes between the
    // drop and the copy.
    const auto stage = [&](const QString& name) {
        return await(service.stage(*DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/" + name)))));
    };
    const auto report = stage("My Report.pdf");
    ASSERT_TRUE(report);
    // The session's name must be a whole UUID in upper case; the anchors rule out anything before
    // or after it.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QFileInfo(report->sessionDirectory).fileName())
                    .hasMatch());
    EXPECT_EQ(report->url, report->sessionDirectory + "/My Report.pdf");
    EXPECT_EQ(readFile(report->url), "%PDF");
    EXPECT_EQ(report->byteSize, 4);
    // The session holds the staged item and nothing else, so no temporary file stayed behind next
    // to it.
    EXPECT_EQ(QDir(report->sessionDirectory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"My Report.pdf"}));

    const auto again = stage("My Report.pdf");
    ASSERT_TRUE(again);
    // The same file staged twice gets two sessions, so the second copy can't collide with the
    // first.
    EXPECT_NE(again->sessionDirectory, report->sessionDirectory);
    EXPECT_EQ(stage("empty.txt")->byteSize, 0);
    EXPECT_EQ(stage("Empty Folder")->byteSize, 0);
    const auto folder = stage("Folder");
    ASSERT_TRUE(folder);
    // A folder's size is the sum of its files at every depth: 2 bytes in a.txt and 3 in sub/b.txt
    // make 5.
    EXPECT_EQ(folder->byteSize, 5);
    EXPECT_EQ(readFile(folder->url + "/sub/b.txt"), "bbb");
    // One session for each success so far: the report twice, the empty file, the empty folder and
    // the folder.
    EXPECT_EQ(sessions(service.stagingRoot).size(), 5);
    // Qt gives each class of user one hex digit, and 0x0077 covers group and others; neither may
    // have a single right.
    EXPECT_EQ(QFileInfo(service.stagingRoot).permissions() & 0x0077, 0) << "private to the user";

    const auto linked = stage("Linked");
    ASSERT_FALSE(linked);
    // The item is named by its path inside the dropped folder, not by its full path.
    EXPECT_EQ(linked.error(), E(E::FolderContainsUnsupportedItem{"link"}));
    EXPECT_EQ(sessions(service.stagingRoot).size(), 5) << "a failed staging leaves no session behind";
}

TEST(DocumentDelivery, StagesUnderThePrivateTemporaryRootByDefault)
{
    TempDir dir;
    // Set before the service is created, so that the default root falls inside the test's own
    // folder.
    ScopedVariable temporary("TMPDIR", QFile::encodeName(dir.path()));
    writeFile(dir.filePath("drop/a.txt"), "a");
    const DocumentDeliveryService service(makeSimctlRunner()); // no staging root given
    const auto staged = await(service.stage(*DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/a.txt")))));
    ASSERT_TRUE(staged);
    // The user id is part of the path: for user 1000 it ends in quorvel-1000/QuorvelDelivery.
    const QString root = QStringLiteral("%1/quorvel-%2/QuorvelDelivery").arg(dir.path()).arg(::getuid());
    EXPECT_EQ(QFileInfo(staged->sessionDirectory).absolutePath(), root);
    // Steps up from the staging root to the folder with the user id, which must be closed to group
    // and others as well.
    EXPECT_EQ(QFileInfo(root + "/..").permissions() & 0x0077, 0);
}

TEST(DocumentDelivery, RefusesAnItemThatChangedSinceTheDrop)
{
    TempDir dir;
    DocumentDeliveryService service(makeSimctlRunner());
    service.stagingRoot = dir.filePath("tmp/QuorvelDelivery");
    writeFile(dir.filePath("drop/gone.txt"), "x");
    writeFile(dir.filePath("drop/became-folder"), "x");
    QDir().mkpath(dir.filePath("drop/became-file"));
    writeFile(dir.filePath("drop/swapped.txt"), "x");
    writeFile(dir.filePath("secret.txt"), "secret");
    const auto record = [&](const QString& name) {
        return *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/" + name)));
    };
    // All four records are taken before the first change below, so each describes an item that is
    // no longer there as recorded.
    const DroppedFile gone = record("gone.txt");
    const DroppedFile becameFolder = record("became-folder");
    const DroppedFile becameFile = record("became-file");
    const DroppedFile swapped = record("swapped.txt");
    // The changes in turn: a file is gone, a file becomes a folder, a folder becomes a file, and a
    // file becomes a link to another file.
    QFile::remove(dir.filePath("drop/gone.txt"));
    QFile::remove(dir.filePath("drop/became-folder"));
    QDir().mkpath(dir.filePath("drop/became-folder"));
    QDir().rmdir(dir.filePath("drop/became-file"));
    writeFile(dir.filePath("drop/became-file"), "x");
    QFile::remove(dir.filePath("drop/swapped.txt"));
    QFile::link(dir.filePath("secret.txt"), dir.filePath("drop/swapped.txt"));

    for (const DroppedFile& file : {gone, becameFolder, becameFile, swapped}) {
        const auto staged = await(service.stage(file));
        ASSERT_FALSE(staged) << file.filename.toStdString();
        // All four changes give the same error, which carries the path of the dropped item and
        // says nothing of what took its place.
        EXPECT_EQ(staged.error(), E(E::SourceFileUnavailable{file.path()})) << file.filename.toStdString();
    }
    EXPECT_TRUE(sessions(service.stagingRoot).isEmpty());

    // A staging root that is a link is not ours to write into.
    DocumentDeliveryService redirected(makeSimctlRunner());
    redirected.stagingRoot = dir.filePath("tmp/Redirected");
    QDir().mkpath(dir.filePath("elsewhere"));
    QFile::link(dir.filePath("elsewhere"), redirected.stagingRoot);
    writeFile(dir.filePath("drop/ok.txt"), "ok");
    // The item itself is unchanged, so the refusal can only come from the staging root.
    const auto refused = await(redirected.stage(record("ok.txt")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), E(E::DestinationUnavailable{""}));
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
}

TEST(DocumentDelivery, ClearsSessionsOlderThanADay)
{
    TempDir dir;
    const QString root = dir.filePath("QuorvelDelivery");
    for (const char* name : {"A", "B", ".hidden"})
        QDir().mkpath(root + "/" + name);
    // The current time is an argument of removeStaleSessions, so the test counts from A's real
    // creation date instead of waiting a day.
    const QDateTime created = *FileHelpers::creationDate(root + "/A");

    // 86400 seconds are exactly one day. The limit is exclusive, and B, created after A, is no
    // older.
    DocumentDeliveryService::removeStaleSessions(root, created.addSecs(86400));
    EXPECT_EQ(sessions(root), QStringList({".hidden", "A", "B"})) << "exactly a day old stays";
    // Two seconds past the day rather than one, which leaves room for B having been created
    // slightly later than A.
    DocumentDeliveryService::removeStaleSessions(root, created.addSecs(86402));
    // A folder whose name starts with a dot is left alone, however old it is.
    EXPECT_EQ(sessions(root), QStringList({".hidden"}));
    DocumentDeliveryService::removeStaleSessions(dir.filePath("missing"), created); // nothing to list, no harm
}

TEST(DocumentDelivery, WritesFileURLsAndReadsSimctlErrors)
{
    EXPECT_EQ(DocumentDeliveryService::fileURLString("/a b/c.pdf"), "file:///a%20b/c.pdf");
    // Letters outside ASCII are escaped byte by byte in UTF-8, so ü becomes %C3%BC. Slashes and
    // the characters ~ _ - . stay as they are, while & and the brackets are escaped.
    EXPECT_EQ(DocumentDeliveryService::fileURLString("/tmp/Grüße & [1]~_-.txt"),
              "file:///tmp/Gr%C3%BC%C3%9Fe%20%26%20%5B1%5D~_-.txt");

    using Parsed = std::optional<std::pair<QString, std::int64_t>>;
    // The first match wins, and codes may be negative. A number too large for 64 bits gives no
    // result rather than a wrong one, and the space after the comma is required.
    const struct {
        const char* text;
        Parsed expected;
    } cases[] = {
        {"An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=60):\nx",
         Parsed{{"NSPOSIXErrorDomain", 60}}},
        {"first (domain=A.b_c, code=-10814) then (domain=B, code=2)", Parsed{{"A.b_c", -10814}}},
        {"(domain=X, code=99999999999999999999)", std::nullopt},
        {"(domain=X,code=1)", std::nullopt},
        {"no parenthesised form", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentDeliveryService::parseErrorDomainAndCode(c.text), c.expected) << c.text;
}

TEST(DocumentDelivery, MapsHowTheOpenEnded)
{
    // Builds the error text in simctl's form: domain("X", 5) contains "(domain=X, code=5):".
    const auto domain = [](const char* name, int code) {
        return QByteArray("An error was encountered processing the command (domain=") + name
            + ", code=" + QByteArray::number(code) + "):\nsomething\n";
    };
    // The expected order of the decisions: a signal comes before any domain in the text, and a
    // code counts only together with its domain. NSPOSIXErrorDomain with 13 has no message of its
    // own, so it falls back to the exit code, as does a run without any diagnostic.
    const struct {
        const char* name;
        ProcessRunner::Result outcome;
        QString expected;
    } cases[] = {
        {"success", exitWith(0), "ok"},
        {"cancelled", std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})), "Cancelled."},
        {"could not run", std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{"x"})),
         "simctl failed: couldn't run simctl"},
        {"signal beats a known domain", exitWith(9, {}, domain("LSApplicationWorkspaceErrorDomain", 115), true),
         "simctl failed: simctl was terminated by signal 9"},
        {"no handler", exitWith(115, {}, domain("LSApplicationWorkspaceErrorDomain", 115)),
         "No app installed on this simulator can open this file type."},
        {"not permitted", exitWith(1, {}, domain("NSPOSIXErrorDomain", 1)),
         "The simulator couldn't read the file. The system blocked access to its location."},
        {"no such file", exitWith(2, {}, domain("NSPOSIXErrorDomain", 2)), "The source file is no longer available."},
        {"timed out", exitWith(60, {}, domain("NSPOSIXErrorDomain", 60)), E(E::DeliveryUnconfirmed{}).message()},
        {"another POSIX code", exitWith(13, {}, domain("NSPOSIXErrorDomain", 13)),
         "simctl failed: openurl failed (exit 13)"},
        {"no diagnostic", exitWith(3), "simctl failed: openurl failed (exit 3)"},
    };
    // A new simulator for each case, so that the queued answer and the recorded calls belong to
    // that case alone.
    for (const auto& c : cases) {
        FakeSimulator simulator;
        simulator.answers["openurl"].push_back(c.outcome);
        DocumentDeliveryService service(simulator.closure());
        EXPECT_EQ(errorText(await(service.openDocument("/tmp/x y.pdf", "A"))), c.expected) << c.name;
        // The path has a space in it, so this also shows that simctl gets the escaped URL and not
        // the bare path.
        EXPECT_EQ(simulator.calls.back().arguments, QStringList({"simctl", "openurl", "A", "file:///tmp/x%20y.pdf"}));
    }
}

TEST(MediaImport, TellsATypeRefusalFromOtherFailures)
{
    // Code 22 is the refusal of the type and names the dropped file. Otherwise the line after the
    // domain is passed on if there is one, or else the exit code. Unlike in openDocument, a
    // cancelled run is reported here as a simctl failure.
    const struct {
        const char* name;
        ProcessRunner::Result outcome;
        QString expected;
    } cases[] = {
        {"imported", exitWith(0), "ok"},
        {"the type refused",
         exitWith(
             22, {},
             "An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=22):\nFailed to add media\n"),
         "b.svg isn't a supported photo or video type."},
        {"not booted",
         exitWith(
             149, {},
             "An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405):\nUnable to lookup in current state: Shutdown\n"),
         "simctl failed: Unable to lookup in current state: Shutdown"},
        {"silent failure", exitWith(1), "simctl failed: addmedia failed (exit 1)"},
        {"signal", exitWith(9, {}, {}, true), "simctl failed: simctl was terminated by signal 9"},
        {"cancelled", std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})),
         "simctl failed: " + ProcessRunnerError(ProcessRunnerError::Cancelled{}).message()},
    };
    TempDir dir;
    writeFile(dir.filePath("drop/b.svg"), "<svg/>");
    const DroppedFile dropped = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/b.svg")));
    for (const auto& c : cases) {
        FakeSimulator simulator;
        simulator.answers["addmedia"].push_back(c.outcome);
        MediaImportService service{simulator.closure()};
        service.stagingRoot = dir.filePath("tmp/QuorvelMedia");
        EXPECT_EQ(errorText(await(service.importMedia(dropped, "A"))), c.expected) << c.name;
        // simctl is handed a copy staged in a session folder of its own, never the dropped path.
        const QStringList arguments = simulator.calls.back().arguments;
        // An ASSERT, because the checks below index the fourth argument.
        ASSERT_EQ(arguments.size(), 4) << c.name;
        EXPECT_EQ(arguments.mid(0, 3), QStringList({"simctl", "addmedia", "A"})) << c.name;
        // The path has the form root/session/b.svg, so taking the parent twice must lead back to
        // the staging root.
        EXPECT_EQ(QFileInfo(QFileInfo(arguments[3]).absolutePath()).absolutePath(), service.stagingRoot) << c.name;
        EXPECT_EQ(QFileInfo(arguments[3]).fileName(), "b.svg") << c.name;
        EXPECT_TRUE(sessions(service.stagingRoot).isEmpty()) << c.name << ": the staged copy goes once simctl is done";
    }
}

TEST(MediaImport, HandsSimctlOnlyTheFileThatWasDropped)
{
    // A file swapped after the drop (for a link, another file or a pipe) never reaches simctl.
    TempDir dir;
    writeFile(dir.filePath("secret.png"), "secret");
    const QStringList names{"link.png", "other.png", "pipe.png", "grown.png"};
    QList<DroppedFile> dropped;
    for (const QString& name : names) {
        writeFile(dir.filePath("drop/" + name), "photo");
        // Recorded while the file still holds "photo"; the changes start only when all four
        // records exist.
        dropped.append(*DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/" + name))));
    }
    QFile::remove(dir.filePath("drop/link.png"));
    QFile::link(dir.filePath("secret.png"), dir.filePath("drop/link.png"));
    // The replacement has the same name and the same length, 5 bytes, so comparing path and size
    // alone would not notice it.
    QFile::remove(dir.filePath("drop/other.png"));
    writeFile(dir.filePath("drop/other.png"), "other");
    QFile::remove(dir.filePath("drop/pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("drop/pipe.png")).constData(), 0600), 0);
    // The one name that isn't removed first: the content grows from 5 to 14 bytes.
    writeFile(dir.filePath("drop/grown.png"), "photo and more");

    for (const DroppedFile& file : dropped) {
        FakeSimulator simulator;
        MediaImportService service{simulator.closure()};
        service.stagingRoot = dir.filePath("tmp/QuorvelMedia");
        EXPECT_EQ(errorText(await(service.importMedia(file, "A"))), "The source file is no longer available.")
            << file.filename.toStdString();
        // The refusal comes before simctl is called at all, so the fake has recorded nothing.
        EXPECT_TRUE(simulator.calls.empty()) << file.filename.toStdString();
    }
    EXPECT_TRUE(sessions(dir.filePath("tmp/QuorvelMedia")).isEmpty());
}

/*
 * Checks how a file transfer to a simulator is accepted, carried out and reported. The first test
 * calls the selection and request checks directly with values; the others run whole transfers
 * against a scripted simctl and real files in a temporary folder. A transfer reports through two
 * channels, progress texts while it runs and one outcome per item at the end, and the tests
 * compare both in order. A refused request gives outcomes without progress, whereas a failure on
 * the way leaves the progress reported so far. The last two tests act from inside the progress
 * callback, to hit an exact moment of the transfer.
 */
#include "FilesTestSupport.h"
#include "FolderAboveSwap.h"

#include "tools/files/FileBridgeService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using E = FileBridgeError;

// Non-fatal on purpose of its return type: GoogleTest's ASSERT macros need a void function. An
// unreadable path is recorded as a failure and the test goes on with an empty DroppedFile.
DroppedFile read(const QString& path)
{
    auto file = DroppedFile::read(QUrl::fromLocalFile(path));
    EXPECT_TRUE(file) << path.toStdString();
    return file ? *file : DroppedFile{};
}

// Fills in the bundle identifier alone, which is what these tests match an app by.
SimulatorApp app(const QString& bundleIdentifier)
{
    SimulatorApp result;
    result.bundleIdentifier = bundleIdentifier;
    return result;
}

// What a transfer reported, as plain text: the progress lines in order, and one "name: ok" or
// "name: message" line per item.
struct Transfer {
    QStringList progress;
    QStringList outcomes;
};

// Runs a transfer against the scripted simulator and writes down what it reported.
Transfer run(FakeSimulator& simulator, const QString& stagingRoot, FileBridgeAction action,
             const QList<DroppedFile>& files, std::optional<QString> bundle = QStringLiteral("X"),
             QStringList booted = {QStringLiteral("A")})
{
    // Both staging roots are moved below the test's temporary folder, so staged copies go there
    // and the delivery and media ones stay apart.
    FileBridgeService service(simulator.closure());
    service.documentDeliveryService.stagingRoot = stagingRoot;
    service.mediaImportService.stagingRoot = stagingRoot + QStringLiteral("-media");
    Transfer transfer;
    // The target is fixed to simulator A. A caller that passes a booted list without A therefore
    // gets a refusal, as the end of the progress test does with B.
    const FileTransferRequest request{QStringLiteral("A"), bundle, files, action};
    const FileTransferResult result = await(service.transfer(
        request, booted, {app("X")}, [&](const FileTransferProgress& p) { transfer.progress << p.text(); }));
    // These hold for refused and failed transfers too: the action comes back unchanged, and there
    // are as many outcomes as files.
    EXPECT_EQ(result.action, action);
    EXPECT_EQ(result.perFile.size(), files.size());
    for (const auto& entry : result.perFile)
        transfer.outcomes << entry.file.filename
                + (entry.outcome.isSuccess() ? QStringLiteral(": ok") : ": " + entry.outcome.error()->message());
    return transfer;
}

} // namespace

TEST(FileBridgeService, RefusesATargetItCannotUse)
{
    const QStringList one{"A"};
    const QStringList two{"A", "B"};
    // An expected value of nullopt means the choice is accepted. With nothing chosen, one booted
    // simulator is enough, but two need a choice.
    const struct {
        const char* name;
        std::optional<QString> selected;
        QStringList booted;
        std::optional<FileBridgeError> expected;
    } cases[] = {
        {"nothing booted", "A", {}, E::NoBootedSimulator{}},
        {"none chosen, one booted", std::nullopt, one, std::nullopt},
        {"none chosen, two booted", std::nullopt, two, E::MultipleSimulatorsNeedSelection{}},
        {"chosen and booted", "B", two, std::nullopt},
        {"chosen, not booted", "C", two, E::SimulatorNoLongerBooted{"C"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileBridgeService::simulatorSelectionError(c.selected, c.booted), c.expected) << c.name;

    // The fields are filled in by hand and no such files exist: the media check in the table below
    // is decided without reading contents.
    DroppedFile pdf;
    pdf.filename = "a.pdf";
    pdf.fileExtension = "pdf";
    DroppedFile jpeg = pdf;
    jpeg.filename = "b.jpeg";
    jpeg.fileExtension = "jpeg";
    const QList<SimulatorApp> apps{app("X")};
    // Copying needs an app that is both chosen and in the list, while opening a document passes
    // with neither. For photos, one media file among several is enough to accept the request; the
    // others are then turned down one by one during the transfer.
    const struct {
        const char* name;
        FileTransferRequest request;
        QStringList booted;
        QList<SimulatorApp> apps;
        std::optional<FileBridgeError> expected;
    } requests[] = {
        {"nothing booted", {"A", "X", {pdf}, FileBridgeAction::openDocument}, {}, apps, E::NoBootedSimulator{}},
        {"target shut down",
         {"C", "X", {pdf}, FileBridgeAction::openDocument},
         two,
         apps,
         E::SimulatorNoLongerBooted{"C"}},
        {"copy without app", {"A", std::nullopt, {pdf}, FileBridgeAction::copyToInbox}, one, apps, E::AppNotSelected{}},
        {"copy, app installed", {"A", "X", {pdf}, FileBridgeAction::copyToTemporary}, one, apps, std::nullopt},
        {"copy, empty list", {"A", "X", {pdf}, FileBridgeAction::copyToDocuments}, one, {}, E::AppNotInstalled{"X"}},
        {"open needs no app", {"A", std::nullopt, {pdf}, FileBridgeAction::openDocument}, one, {}, std::nullopt},
        {"local files",
         {"A", "X", {pdf}, FileBridgeAction::localFiles},
         one,
         apps,
         E::OperationUnsupported{FileBridgeActions::explanation(FileBridgeAction::localFiles)}},
        {"photos, nothing", {"A", "X", {}, FileBridgeAction::importToPhotos}, one, apps, E::MediaTypeUnsupported{""}},
        {"photos, one of two is media",
         {"A", "X", {pdf, jpeg}, FileBridgeAction::importToPhotos},
         one,
         apps,
         std::nullopt},
        {"photos, none is media",
         {"A", "X", {pdf, pdf}, FileBridgeAction::importToPhotos},
         one,
         apps,
         E::MediaTypeUnsupported{"a.pdf"}},
    };
    // The case name is printed on a mismatch, and since the check is non-fatal the remaining rows
    // still run.
    for (const auto& c : requests)
        EXPECT_EQ(FileBridgeService::validate(c.request, c.booted, c.apps), c.expected) << c.name;
}

TEST(FileBridgeService, ReportsProgressAndOneOutcomePerItem)
{
    TempDir dir;
    FakeSimulator simulator;
    simulator.containerRoot = dir.filePath("containers");
    writeFile(dir.filePath("drop/a.txt"), "a");
    writeFile(dir.filePath("drop/b.txt"), "bb");
    writeFile(dir.filePath("drop/Folder/c.txt"), "ccc");
    writeFile(dir.filePath("drop/photo.jpg"), "jpg");
    writeFile(dir.filePath("drop/doc.pdf"), "pdf");
    // The files are read while all of them exist. Removing b.txt after that makes its copy fail,
    // not its reading.
    const DroppedFile a = read(dir.filePath("drop/a.txt"));
    const DroppedFile b = read(dir.filePath("drop/b.txt"));
    const DroppedFile folder = read(dir.filePath("drop/Folder"));
    const DroppedFile photo = read(dir.filePath("drop/photo.jpg"));
    const DroppedFile pdf = read(dir.filePath("drop/doc.pdf"));
    const QString staging = dir.filePath("tmp/QuorvelDelivery");
    QFile::remove(dir.filePath("drop/b.txt")); // gone after the drop

    const Transfer copy = run(simulator, staging, FileBridgeAction::copyToInbox, {a, b, folder});
    // The count goes on past the failed b.txt, and "Done" is reported although one item failed.
    EXPECT_EQ(copy.progress,
              QStringList({"Preparing…", "Resolving app container…", "Processing 1 of 3: a.txt",
                           "Processing 2 of 3: b.txt", "Processing 3 of 3: Folder", "Done"}));
    EXPECT_EQ(copy.outcomes,
              QStringList({"a.txt: ok", "b.txt: The source file is no longer available.", "Folder: ok"}));
    // The folder counts as one item, yet its contents are copied with it.
    EXPECT_EQ(readFile(simulator.containerRoot + "/A/X/Documents/Inbox/Folder/c.txt"), "ccc");
    // The container lookup is the last simctl call of the copy, so the files themselves were
    // written without simctl.
    EXPECT_EQ(simulator.calls.back().arguments, QStringList({"simctl", "get_app_container", "A", "X", "data"}));

    // The photo is imported and the PDF fails by itself, so addmedia is expected to have run once.
    const Transfer photos = run(simulator, staging, FileBridgeAction::importToPhotos, {photo, pdf});
    EXPECT_EQ(photos.outcomes,
              QStringList({"photo.jpg: ok", "doc.pdf: doc.pdf isn't a supported photo or video type."}));
    EXPECT_EQ(simulator.count("addmedia"), 1);
    // simctl gets a staged copy of the photo, not the dropped path.
    const QStringList addmedia = simulator.calls.back().arguments;
    // Fatal, because the lines below index the fourth argument.
    ASSERT_EQ(addmedia.size(), 4);
    EXPECT_EQ(addmedia.mid(0, 3), QStringList({"simctl", "addmedia", "A"}));
    EXPECT_NE(addmedia[3], photo.path());
    // The staged copy lies in another place but keeps the file's name.
    EXPECT_EQ(QFileInfo(addmedia[3]).fileName(), "photo.jpg");

    // With no media at all the request is refused before it starts: no progress is reported, but
    // each file still gets its own outcome, even when the same one is given twice.
    const Transfer pdfs = run(simulator, staging, FileBridgeAction::importToPhotos, {pdf, pdf});
    EXPECT_TRUE(pdfs.progress.isEmpty());
    EXPECT_EQ(pdfs.outcomes,
              QStringList({"doc.pdf: doc.pdf isn't a supported photo or video type.",
                           "doc.pdf: doc.pdf isn't a supported photo or video type."}));

    const Transfer local = run(simulator, staging, FileBridgeAction::localFiles, {a});
    EXPECT_TRUE(local.progress.isEmpty());
    EXPECT_EQ(local.outcomes, QStringList({"a.txt: " + FileBridgeActions::explanation(FileBridgeAction::localFiles)}));

    // Taken before the refused run, because the list of calls keeps growing across all the
    // transfers in this test.
    const int runs = int(simulator.calls.size());
    const Transfer notBooted = run(simulator, staging, FileBridgeAction::openDocument, {a}, "X", {"B"});
    EXPECT_EQ(notBooted.outcomes, QStringList({"a.txt: The selected simulator is no longer booted."}));
    EXPECT_EQ(int(simulator.calls.size()), runs) << "nothing runs after a refusal";
}

TEST(FileBridgeService, FailsEveryItemWhenTheContainerCannotBeUsed)
{
    TempDir dir;
    FakeSimulator simulator;
    simulator.containerRoot = dir.filePath("containers");
    writeFile(dir.filePath("drop/a.txt"), "a");
    writeFile(dir.filePath("drop/b.txt"), "b");
    const QList<DroppedFile> files{read(dir.filePath("drop/a.txt")), read(dir.filePath("drop/b.txt"))};
    const QString staging = dir.filePath("tmp/QuorvelDelivery");

    // A queued answer serves one lookup. The first two runs each get a bad one, and the third,
    // with none queued, finds the container below containerRoot.
    simulator.answers["get_app_container"].push_back(exitWith(1, {}, "No such container"));
    const Transfer missing = run(simulator, staging, FileBridgeAction::copyToDocuments, files);
    // The lookup failed before any item was begun, so there is no "Processing" line and no "Done".
    EXPECT_EQ(missing.progress, QStringList({"Preparing…", "Resolving app container…"}));
    EXPECT_EQ(missing.outcomes,
              QStringList({"a.txt: Couldn't resolve a data container for X.",
                           "b.txt: Couldn't resolve a data container for X."}));

    // The exit status is 0 here, so success has to be judged by the output as well: "(null)" is no
    // path and ends in the same message as a failed exit.
    simulator.answers["get_app_container"].push_back(exitWith(0, "(null)\n"));
    EXPECT_EQ(run(simulator, staging, FileBridgeAction::copyToDocuments, files).outcomes.first(),
              "a.txt: Couldn't resolve a data container for X.");

    // A plain file stands where the temporary folder should be. The container is found this time,
    // so the failure comes from the destination and carries another message.
    writeFile(simulator.containerRoot + "/A/X/tmp", "not a folder");
    const Transfer blocked = run(simulator, staging, FileBridgeAction::copyToTemporary, files);
    EXPECT_EQ(blocked.outcomes,
              QStringList({"a.txt: The destination folder couldn't be created or accessed.",
                           "b.txt: The destination folder couldn't be created or accessed."}));
}

TEST(FileBridgeService, CancellingUndoesTheCurrentCopyAndSkipsTheRest)
{
    TempDir dir;
    FakeSimulator simulator;
    simulator.containerRoot = dir.filePath("containers");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(dir.filePath(QStringLiteral("drop/") + name), name);
    const QList<DroppedFile> files{read(dir.filePath("drop/a.txt")), read(dir.filePath("drop/b.txt")),
                                   read(dir.filePath("drop/c.txt"))};
    // Built directly, since the run helper takes neither a stop token nor a callback of the test's
    // own.
    FileBridgeService service(simulator.closure());
    std::stop_source stop;
    QStringList progress;
    // The second file's copy is running (its progress was just reported) when the stop comes.
    const auto onProgress = [&](const FileTransferProgress& p) {
        // The text is recorded before the stop is requested, so the second item's line is in the
        // list even though its copy is cancelled.
        progress << p.text();
        if (p.text().startsWith("Processing 2"))
            stop.request_stop();
    };
    const FileTransferResult result = await(service.transfer({"A", "X", files, FileBridgeAction::copyToDocuments},
                                                             {"A"}, {app("X")}, onProgress, stop.get_token()));
    QStringList outcomes;
    for (const auto& entry : result.perFile)
        outcomes << (entry.outcome.isSuccess() ? QStringLiteral("ok") : entry.outcome.error()->message());
    // What was finished before the stop stays finished; the item in progress and the one not yet
    // begun both count as cancelled.
    EXPECT_EQ(outcomes, QStringList({"ok", "Cancelled.", "Cancelled."}));
    // A cancelled transfer still closes its progress with "Done", so the last line does not mean
    // that the copies succeeded.
    EXPECT_EQ(progress.last(), "Done");
    EXPECT_FALSE(progress.contains("Processing 3 of 3: c.txt"));
    // Hidden files are listed as well, so a partial copy left under a dot name would show up here.
    QStringList left = QDir(simulator.containerRoot + "/A/X/Documents").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({"a.txt"}));
}

// The folder above the container swapped for a link once the transfer has found the container and
// before its first copy: no copy follows the path, and each says why.
TEST(FileBridgeService, ATransferKeepsToTheContainerItFound)
{
    TempDir dir;
    FakeSimulator simulator;
    simulator.containerRoot = dir.filePath("containers");
    const QString container = simulator.containerRoot + "/A/X";
    // Gives the container a file of its own, so a change to existing content would show in the
    // tree comparison.
    writeFile(container + "/Documents/edit.plist", "app's own");
    for (const char* name : {"a.txt", "b.txt"})
        writeFile(dir.filePath(QStringLiteral("drop/") + name), name);
    const QList<DroppedFile> files{read(dir.filePath("drop/a.txt")), read(dir.filePath("drop/b.txt"))};
    FileBridgeService service(simulator.closure());
    // Empty until the callback fills it. It is declared after dir and therefore destroyed before
    // the temporary folder it works in.
    std::optional<FolderAboveSwap> swap;
    QStringList decoy;
    QStringList real;
    const auto onProgress = [&](const FileTransferProgress& p) {
        if (p.text().startsWith("Processing 1")) {
            // The swap happens when the first item is announced: the container has been looked up,
            // but nothing has been copied. Both trees are recorded straight afterwards, so the
            // later comparison shows just what the transfer did.
            swap.emplace(container, 1, dir.filePath("outside"));
            decoy = treeOf(swap->decoy);
            real = treeOf(swap->real);
        }
    };
    const FileTransferResult result =
        await(service.transfer({"A", "X", files, FileBridgeAction::copyToDocuments}, {"A"}, {app("X")}, onProgress));
    // Shows that the callback reached the first item; without that, the dereferences below would
    // act on an empty optional.
    ASSERT_TRUE(swap);
    QStringList outcomes;
    for (const auto& entry : result.perFile)
        outcomes << (entry.outcome.isSuccess() ? QStringLiteral("ok") : entry.outcome.error()->message());
    // Two equal lines, one per file: the second item is refused for the same reason as the first.
    EXPECT_EQ(outcomes, QStringList(2, "The app's data container moved \u2014 nothing was copied. Try again."));
    // Neither the folder now found at the old path nor the moved original may have gained, lost or
    // changed anything.
    EXPECT_EQ(treeOf(swap->decoy), decoy);
    EXPECT_EQ(treeOf(swap->real), real);
}

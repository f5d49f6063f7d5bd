/*
 * Runs the folder copier, the app container copies, the dropped file records and the media check
 * against real files in temporary folders. A typical test builds a tree on disk, reads it into a
 * record or an inventory, runs the copy, then compares both the returned outcome and what is left
 * on disk. The order matters where the disk is changed between reading a record and copying it,
 * since that gap is what those tests cover. The small helpers at the top create links and pipes,
 * list folders with their hidden entries and turn an outcome into one comparable string.
 */
#include "FilesTestSupport.h"
#include "FolderAboveSwap.h"

#include "tools/files/FileBridgeService.h"
#include "tools/files/FolderCopier.h"
#include "tools/files/MediaImportService.h"
#include "platform/SplitFileName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Kind = FolderCopier::Failure::Kind;

// Creates the parent folders first, so a case can name a deep link in one call. QFile::link
// doesn't overwrite, so the link path has to be free. A failed ASSERT returns from this helper
// only, and the calling test goes on.
void makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// A named pipe stands in for an item that is neither file, folder nor link. Mode 0600 lets the
// current user open it, so a refusal comes from its kind and not from its permissions.
void makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// Hidden and System make dot files, pipes and broken links show up too, so a leftover of a failed
// copy can't escape a comparison. Sorting by name keeps the expected lists stable.
QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Flattens an outcome to "ok:" plus the last part of the destination path, or "error:" plus the
// message, so a table can hold both kinds. error() is dereferenced only after succeeded() has
// returned null.
QString describe(const FileTransferResult::Outcome& outcome)
{
    if (const auto* success = outcome.succeeded())
        return QStringLiteral("ok:") + QFileInfo(success->destination.value_or(QString())).fileName();
    return QStringLiteral("error:") + outcome.error()->message();
}

} // namespace

// Each case runs inventory and copy over the same tree and expects the same failure from both. The
// failure's path is relative to the source root, as in "deep/er/pipe", and the cases with two
// links pin down which one is met first.
TEST(FolderCopier, RefusesLinksAndSpecialItemsNamingTheFirstOneMet)
{
    const struct {
        const char* name;
        std::function<void(const QString& root)> build;
        QString offending;
    } cases[] = {
        {"a link inside a folder",
         [](const QString& root) {
             writeFile(root + "/a/file.txt", "x");
             makeLink(root + "/a/file.txt", root + "/a/b");
         },
         "a/b"},
        {"a link pointing inside the tree",
         [](const QString& root) {
             QDir().mkpath(root + "/inner");
             makeLink(root + "/inner", root + "/shortcut");
         },
         "shortcut"},
        {"a named pipe",
         [](const QString& root) {
             writeFile(root + "/ok.txt", "x");
             makeFifo(root + "/deep/er/pipe");
         },
         "deep/er/pipe"},
        {"a folder's own items before its subfolders",
         [](const QString& root) {
             // In plain path order a/inner/link would come before z-link. The expected answer is
             // z-link, because a folder's own items are checked before any of its subfolders is
             // entered.
             makeLink("/etc", root + "/a/inner/link");
             makeLink("/etc", root + "/z-link");
         },
         "z-link"},
        {"subfolders in descending order",
         [](const QString& root) {
             // Both subfolders hold a link, and b/link is the one reported. A change to the order
             // of the walk would alter which item the failure names, even if the copy is still
             // refused.
             makeLink("/etc", root + "/a/link");
             makeLink("/etc", root + "/b/link");
         },
         "b/link"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString source = dir.filePath("source");
        QDir().mkpath(source);
        c.build(source);
        const auto inventory = FolderCopier::inventory(source);
        // The error may be read only from a failed result, so this stops the test before error()
        // is called on a success.
        ASSERT_FALSE(inventory) << c.name;
        EXPECT_EQ(inventory.error(), (FolderCopier::Failure{Kind::unsupportedItem, c.offending})) << c.name;
        const auto copied = FolderCopier::copy(source, dir.filePath("copy"));
        ASSERT_FALSE(copied) << c.name;
        EXPECT_EQ(copied.error(), (FolderCopier::Failure{Kind::unsupportedItem, c.offending})) << c.name;
        // Refusing the tree must not leave even an empty destination folder behind.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy"))) << c.name;
    }
}

// The returned list has to describe the copy exactly: hidden files, empty files and folders
// without files each get an entry.
TEST(FolderCopier, CopiesTreesCompletelyAndInPathOrder)
{
    TempDir dir;
    const QString source = dir.filePath("source");
    writeFile(source + "/a/b", "12345");
    // Placed to test the sort order: '-' comes before '/' in character order, so a-b belongs
    // between the folder a and its file a/b. Listing each folder together with its contents would
    // put a/b first.
    writeFile(source + "/a-b", "1");
    writeFile(source + "/.hidden", "secret");
    writeFile(source + "/empty.txt", "");
    QDir().mkpath(source + "/only/folders/here");

    const auto copied = FolderCopier::copy(source, dir.filePath("copy"));
    ASSERT_TRUE(copied);
    QStringList paths;
    // Writes a folder as "path/" and a file as "path=size", so kind, size and order are checked in
    // one list. The file a/b with its five bytes becomes "a/b=5".
    for (const auto& entry : *copied)
        paths << entry.relativePath
                + (entry.kind == FolderCopier::Entry::Kind::directory ? "/" : "=" + QString::number(entry.byteSize));
    EXPECT_EQ(paths,
              QStringList({".hidden=6", "a/", "a-b=1", "a/b=5", "empty.txt=0", "only/", "only/folders/",
                           "only/folders/here/"}));
    EXPECT_EQ(readFile(dir.filePath("copy/a/b")), "12345");
    EXPECT_EQ(readFile(dir.filePath("copy/.hidden")), "secret");
    // Entries carry relative paths, so an inventory of the copy can equal the list that copy
    // returned for the source.
    EXPECT_EQ(FolderCopier::inventory(dir.filePath("copy")), copied);

    // An empty folder is a success with no entries, not a failure, and its destination folder is
    // still created.
    QDir().mkpath(dir.filePath("empty"));
    const auto empty = FolderCopier::copy(dir.filePath("empty"), dir.filePath("empty copy"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath("empty copy")).isDir());
}

// Covers a source that isn't a real folder, a destination that is taken and a stop request. Only
// the kind of failure is compared here.
TEST(FolderCopier, FailsWithoutLeavingHalfACopy)
{
    TempDir dir;
    const QString source = dir.filePath("source");
    writeFile(source + "/a.txt", "a");
    writeFile(dir.filePath("plain.txt"), "p");
    // The link leads to a folder that copies well under its own path, so the refusal can only come
    // from the source itself being a link.
    makeLink(source, dir.filePath("link-to-folder"));
    writeFile(dir.filePath("taken/keep.txt"), "keep");

    const struct {
        const char* name;
        QString from;
        QString to;
        Kind expected;
    } cases[] = {
        {"a regular file", dir.filePath("plain.txt"), dir.filePath("c1"), Kind::sourceUnavailable},
        {"a link to a folder", dir.filePath("link-to-folder"), dir.filePath("c2"), Kind::sourceUnavailable},
        {"a missing path", dir.filePath("missing"), dir.filePath("c3"), Kind::sourceUnavailable},
        {"an existing destination", source, dir.filePath("taken"), Kind::copyFailed},
    };
    for (const auto& c : cases) {
        const auto copied = FolderCopier::copy(c.from, c.to);
        ASSERT_FALSE(copied) << c.name;
        EXPECT_EQ(copied.error().kind, c.expected) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("c1")));
    // The taken folder keeps just its own file: a.txt from the source was not merged into it.
    EXPECT_EQ(entryNames(dir.filePath("taken")), QStringList({"keep.txt"}));

    // Stopping before the call makes the result independent of timing, as the token is already set
    // when the copy starts. No destination may remain.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = FolderCopier::copy(source, dir.filePath("c4"), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, Kind::cancelled);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("c4")));
}

// The free name puts a number before the extension, starting at 2: with "a.txt" and "a 2.txt"
// taken, the copy becomes "a 3.txt". Without an extension the number goes at the end, as in
// "README 2". A folder follows the same rule, so "Shots.bundle" becomes "Shots 2.bundle".
TEST(FileBridgeCopies, TakeTheFirstFreeNameAndNeverReplace)
{
    TempDir dir;
    const QString container = dir.filePath("container");
    const QString documents = container + "/Documents";
    writeFile(documents + "/a.txt", "old a");
    writeFile(documents + "/a 2.txt", "old a 2");
    writeFile(documents + "/README", "old readme");
    writeFile(documents + "/Shots.bundle/one.png", "1");
    writeFile(dir.filePath("drop/a.txt"), "new a");
    writeFile(dir.filePath("drop/README"), "new readme");
    writeFile(dir.filePath("drop/report.final.pdf"), "pdf");
    writeFile(dir.filePath("drop/Shots.bundle/two.png"), "22");

    // The size reader is passed in as a parameter, which lets another test replace it with one
    // that reports no size for the source.
    const auto sizes = FileBridgeService::SizeReader(&FileBridgeService::fileSizeOnDisk);
    const struct {
        const char* name;
        bool folder;
        QString expected;
    } cases[] = {
        {"a.txt", false, "ok:a 3.txt"},
        {"README", false, "ok:README 2"},
        {"report.final.pdf", false, "ok:report.final.pdf"},
        {"Shots.bundle", true, "ok:Shots 2.bundle"},
    };
    for (const auto& c : cases) {
        const auto file = DroppedFile::read(QUrl::fromLocalFile(dir.filePath(QStringLiteral("drop/") + c.name)));
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->isFolder(), c.folder) << c.name;
        const auto outcome = c.folder
            ? FileBridgeService::copyFolder(*file, heldContainer(container), "Documents")
            : FileBridgeService::copyFile(*file, heldContainer(container), "Documents", sizes);
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
    // Depends on the loop above, which has just taken "a 3.txt"; the next free number is therefore
    // 4.
    EXPECT_EQ(FileBridgeService::freeName(documents, "a.txt"), "a 4.txt");
    EXPECT_EQ(readFile(documents + "/a.txt"), "old a");
    EXPECT_EQ(readFile(documents + "/a 3.txt"), "new a");
    EXPECT_EQ(readFile(documents + "/README"), "old readme");
    EXPECT_EQ(readFile(documents + "/Shots 2.bundle/two.png"), "22");
    // A folder whose name is taken is copied beside the old one, not merged, so two.png must not
    // appear here.
    EXPECT_EQ(entryNames(documents + "/Shots.bundle"), QStringList({"one.png"}));
    // The prefix starts with a dot, so this check works only because entryNames lists hidden
    // entries.
    for (const QString& name : entryNames(documents))
        EXPECT_FALSE(name.startsWith(".quorvel-tmp-")) << name.toStdString();
}

// All cases share one container, and the final checks look at what the whole series left in it.
// One case succeeds on purpose: an empty file has size 0, which must not be mistaken for a size
// that couldn't be read.
TEST(FileBridgeCopies, ReportEachFailureOfOneFile)
{
    TempDir dir;
    const QString container = dir.filePath("container");
    writeFile(dir.filePath("drop/empty.txt"), "");
    writeFile(dir.filePath("drop/data.bin"), "1234");
    writeFile(dir.filePath("drop/gone.txt"), "gone");
    writeFile(dir.filePath("drop/swapped.txt"), "mine");
    writeFile(dir.filePath("elsewhere/secret.txt"), "secret");
    writeFile(container + "/tmp", "a file where tmp should be");
    // The optional is dereferenced without a check, so each file must exist when its record is
    // taken.
    const auto record = [&](const QString& name) {
        return *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/" + name)));
    };
    const DroppedFile empty = record("empty.txt");
    const DroppedFile data = record("data.bin");
    const DroppedFile gone = record("gone.txt");
    const DroppedFile swapped = record("swapped.txt");
    // The records are taken before these changes, so the copy starts from a record that no longer
    // matches the disk. Taking them afterwards would test the read instead of the copy.
    QFile::remove(gone.path());
    QFile::remove(swapped.path());
    // The link sits at the recorded path and leads to a readable file, so opening the path and
    // following it would copy someone else's contents.
    makeLink(dir.filePath("elsewhere/secret.txt"), swapped.path());

    const auto sizes = FileBridgeService::SizeReader(&FileBridgeService::fileSizeOnDisk);
    // No size for the dropped file itself, whatever its copy measures.
    const auto dataInode = data.identity->inode;
    const FileBridgeService::SizeReader noSource =
        [dataInode](const FileDescriptor& fd) -> std::optional<std::int64_t> {
        const auto identity = FileDescriptors::identityOf(fd);
        // The inode tells the dropped file from its copy, since a copy is a new file with its own
        // inode. Any descriptor other than the source's still gets its real size, so this case
        // fails on the source's missing size alone.
        return identity && identity->inode == dataInode ? std::nullopt : FileBridgeService::fileSizeOnDisk(fd);
    };

    const struct {
        const char* name;
        DroppedFile file;
        QString folder;
        FileBridgeService::SizeReader sizeReader;
        QString expected;
    } cases[] = {
        {"an empty file copies and verifies", empty, "Documents/Inbox", sizes, "ok:empty.txt"},
        {"no size for the source", data, "Documents", noSource,
         "error:The copy didn't match the original file and was discarded."},
        {"the source is gone", gone, "Documents", sizes, "error:The source file is no longer available."},
        {"a link swapped in for the source", swapped, "Documents", sizes,
         "error:The source file is no longer available."},
        {"a file where tmp should be", data, "tmp", sizes,
         "error:The destination folder couldn't be created or accessed."},
    };
    for (const auto& c : cases) {
        const auto outcome = FileBridgeService::copyFile(c.file, heldContainer(container), c.folder, c.sizeReader);
        EXPECT_EQ(describe(outcome), c.expected) << c.name;
    }
    // Inbox is there because the empty file was copied into it. The attempt without a source size
    // went to Documents itself and must have removed what it wrote, hidden temporary files
    // included.
    EXPECT_EQ(entryNames(container + "/Documents"), QStringList({"Inbox"})) << "nothing left of the failed copies";
    EXPECT_EQ(readFile(container + "/tmp"), "a file where tmp should be");
}

namespace {

// The container as a transfer reaches it, before its copies.
ContainerRoot reachFilesContainer(const QString& path)
{
    return heldContainer(path);
}

} // namespace

// Once the container was reached, a folder above it is swapped for a link to a copy of it outside:
// no copy lands there, nor in the app's own container.
TEST(FileBridgeCopies, RefuseAContainerWhosePathNowLeadsElsewhere)
{
    using Reached = decltype(reachFilesContainer(QString()));
    const auto sizes = FileBridgeService::SizeReader(&FileBridgeService::fileSizeOnDisk);
    // Files and folders go through separate copy methods, so each is tried with the swap at both
    // heights, four rounds in all.
    for (const bool folder : {false, true}) {
        for (const int levels : {1, 2}) {
            const std::string name =
                std::string(folder ? "a folder" : "a file") + ", " + std::to_string(levels) + " up";
            // A fresh tree for each round, because the swap rearranges the folders above the
            // container.
            TempDir dir;
            const QString container = dir.filePath("Devices/D1/data/Containers/Data/Application/C1");
            writeFile(container + "/Documents/edit.plist", "app's own");
            writeFile(dir.filePath("drop/new.txt"), "new");
            writeFile(dir.filePath("drop/Album/one.png"), "one");
            const auto dropped =
                DroppedFile::read(QUrl::fromLocalFile(dir.filePath(folder ? "drop/Album" : "drop/new.txt")));
            ASSERT_TRUE(dropped) << name;
            // Has to come before the swap. Reaching the container afterwards would start from the
            // changed path, and there would be no move left to notice.
            const Reached reached = reachFilesContainer(container);

            const FolderAboveSwap swap(container, levels, dir.filePath("outside"));
            // Both trees are recorded after the swap and before the copy, so any later difference
            // is the copy's doing.
            const QStringList decoy = treeOf(swap.decoy);
            const QStringList real = treeOf(swap.real);
            const auto outcome = folder ? FileBridgeService::copyFolder(*dropped, reached, "Documents")
                                        : FileBridgeService::copyFile(*dropped, reached, "Documents", sizes);
            EXPECT_EQ(describe(outcome),
                      QStringLiteral("error:The app's data container moved \u2014 nothing was copied. Try again."))
                << name;
            EXPECT_EQ(treeOf(swap.decoy), decoy) << name;
            EXPECT_EQ(treeOf(swap.real), real) << name;
        }
    }
}

// Folder sizes and counts cover the whole tree: Photos has a hidden file of 2 bytes and a nested
// one of 3, giving 5 bytes and 2 files. Subfolders aren't counted, so Nested reports 0 files.
TEST(DroppedFiles, ReadKindSizeAndFileCount)
{
    TempDir dir;
    writeFile(dir.filePath("archive.xyz"), "123");
    writeFile(dir.filePath("README"), "12");
    writeFile(dir.filePath("notes.txt"), "1234");
    QDir().mkpath(dir.filePath("Empty"));
    QDir().mkpath(dir.filePath("Nested/only/folders"));
    writeFile(dir.filePath("Photos/.hidden"), "12");
    writeFile(dir.filePath("Photos/sub/a.png"), "123");
    writeFile(dir.filePath("Linked/a.txt"), "1");
    // One link deep inside is enough to change the folder's description and bring its size and
    // count to 0, although a.txt beside it holds a byte.
    makeLink(dir.filePath("notes.txt"), dir.filePath("Linked/deep/link.txt"));
    writeFile(dir.filePath("Shots.bundle/a.png"), "12345");
    // A dropped link gives no record at all, even though its target is an ordinary file that reads
    // well on its own.
    makeLink(dir.filePath("notes.txt"), dir.filePath("link.txt"));
    makeFifo(dir.filePath("pipe"));

    const struct {
        const char* name;
        QString expected; // "kind|size|files", or "none"
    } cases[] = {
        {"archive.xyz", "XYZ File|3|-"},
        {"README", "File|2|-"},
        {"Empty", "Folder|0|0"},
        {"Nested", "Folder|0|0"},
        {"Photos", "Folder|5|2"},
        {"Linked", "Folder with links or special items|0|0"},
        {"Shots.bundle", "Bundle|5|1"},
        {"link.txt", "none"},
        {"pipe", "none"},
        {"missing", "none"},
    };
    for (const auto& c : cases) {
        const auto file = DroppedFile::read(QUrl::fromLocalFile(dir.filePath(c.name)));
        // The dash marks a record without a file count, which keeps a plain file apart from an
        // empty folder, whose count is 0.
        const QString got = !file
            ? QStringLiteral("none")
            : QStringLiteral("%1|%2|%3")
                  .arg(file->typeDescription)
                  .arg(file->byteSize)
                  .arg(file->folderFileCount ? QString::number(*file->folderFileCount) : QStringLiteral("-"));
        EXPECT_EQ(got, c.expected) << c.name;
        if (file) {
            EXPECT_EQ(file->filename, c.name);
        }
    }
    // A known extension reads as its type's own description, never the fallback.
    const auto text = DroppedFile::read(QUrl::fromLocalFile(dir.filePath("notes.txt")));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->typeDescription.isEmpty());
    EXPECT_NE(text->typeDescription, "TXT File");
    EXPECT_EQ(text->fileExtension, "txt");

    // Two reads of one unchanged file give different ids, and the records compare unequal, so a
    // list can hold the same file twice and still tell the entries apart.
    const auto first = DroppedFile::read(QUrl::fromLocalFile(dir.filePath("README")));
    const auto second = DroppedFile::read(QUrl::fromLocalFile(dir.filePath("README")));
    EXPECT_NE(first->id, second->id);
    EXPECT_NE(*first, *second);
}

// The split is at the last dot, so "archive.tar.gz" gives "archive.tar" and "gz". A dot at the
// very start or end splits nothing, and the whole name stays the stem. The media check ignores
// case, as "JPG" shows.
TEST(DroppedFiles, SplitNamesAndJudgeMediaByExtension)
{
    const struct {
        const char* name;
        const char* stem;
        const char* extension;
        bool media;
    } cases[] = {
        {"report.final.pdf", "report.final", "pdf", false},
        {"README", "README", "", false},
        {"photo.JPG", "photo", "JPG", true},
        {"clip.mov", "clip", "mov", true},
        {"scan.heic", "scan", "heic", true},
        {".profile", ".profile", "", false},
        {"draft.", "draft.", "", false},
        {"archive.tar.gz", "archive.tar", "gz", false},
    };
    for (const auto& c : cases) {
        const auto [stem, extension] = splitFileName(c.name);
        EXPECT_EQ(stem, c.stem) << c.name;
        EXPECT_EQ(extension, c.extension) << c.name;
        // Built by hand with just a name and an extension; no such file exists on disk, so the
        // answer has to come from the record.
        DroppedFile file;
        file.filename = c.name;
        file.fileExtension = extension;
        EXPECT_EQ(MediaImportService::canImport(file), c.media) << c.name;
    }
    DroppedFile folder;
    folder.filename = "Pictures.png";
    folder.fileExtension = "png";
    // The file count is what marks the record as a folder, and it outweighs the image extension.
    folder.folderFileCount = 3;
    EXPECT_FALSE(MediaImportService::canImport(folder));
}

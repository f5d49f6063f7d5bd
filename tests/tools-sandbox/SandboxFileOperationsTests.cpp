// The file operations inside a real temporary container: listing, rename, delete, replace,
// import and export, and what the preview may read.
#include "FolderAboveSwap.h"
#include "SandboxTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Expectation = SandboxPathExpectation;

// These tests call the service directly, with no model or session between. The helpers turn
// results into short strings, so a success and a failure can be compared in the same way.
struct FileOperations : ContainerFixture, ::testing::Test {
    // The folder is resolved against the held container on each call, because listContents takes
    // the resolved entry. The relative path goes along as well, as the listed items carry paths
    // that start with it.
    QList<SandboxItem> list(const QString& relativePath, bool showHidden = false)
    {
        auto folder = service.resolveEntry(relativePath, held(), Expectation::folder);
        EXPECT_TRUE(folder);
        // EXPECT_TRUE records the failure but doesn't stop, so the empty result has to be caught
        // here before it is dereferenced.
        if (!folder)
            return {};
        auto items = service.listContents(*folder, relativePath, showHidden);
        // GoogleTest evaluates the streamed text only when the check fails, so error() isn't
        // called on a listing that succeeded.
        EXPECT_TRUE(items) << describe(items.error()).toStdString();
        return items ? *items : QList<SandboxItem>();
    }

    // Source files lie in mac, beside the container and not in it, so importing or replacing has
    // to copy across its boundary.
    QString source(const QString& name, const QByteArray& bytes = "bytes")
    {
        writeFile(dir.filePath("mac/" + name), bytes);
        return dir.filePath("mac/" + name);
    }

    // One string comes back per outcome, in the order of the outcomes: the path the item got
    // inside the container, or the error. A test can thus check mixed results in one comparison.
    QStringList import(const QStringList& sources, const QString& folder = "Documents")
    {
        QStringList results;
        for (const auto& outcome : await(service.importItems(sources, folder, held())))
            results << (outcome.outcome ? outcome.outcome->relativePath : describe(outcome.outcome.error()));
        return results;
    }

    // For operations that return no value, a success reads "ok".
    QString failureOf(const std::expected<void, SandboxError>& result) const
    {
        return result ? QStringLiteral("ok") : describe(result.error());
    }
};

// MARK: listing

TEST_F(FileOperations, ListsFoldersFirstThenEverythingElseInTheFileManagersOrder)
{
    // The names are chosen so that plain byte order would fail: it puts Zeta before beta and
    // file10 before file9. The expected order ignores case and compares the digits as numbers.
    makeFolder(at("Documents/Zeta"));
    makeFolder(at("Documents/beta"));
    for (const char* name : {"alpha.txt", "file10", "file9", "Beta.txt"})
        writeFile(at("Documents/") + name, "x");
    // The link leads to a folder but is listed among the files, so its own kind decides the group
    // and not that of its target.
    makeLink("Zeta", at("Documents/aLink"));
    writeFile(at("Documents/.DS_Store"), "x");
    // A name that looks like a temporary file gets no special treatment: the leading dot hides it,
    // and it shows with the other hidden entries when they are asked for.
    writeFile(at("Documents/.quorvel-tmp-0000"), "x");

    EXPECT_EQ(names(list("Documents")),
              QStringList({"beta/", "Zeta/", "aLink@", "alpha.txt", "Beta.txt", "file9", "file10"}));
    EXPECT_EQ(names(list("Documents", true)),
              QStringList({"beta/", "Zeta/", ".DS_Store", ".quorvel-tmp-0000", "aLink@", "alpha.txt", "Beta.txt",
                           "file9", "file10"}));
}

TEST_F(FileOperations, DescribesEachKindWithWhatItCarries)
{
    writeFile(at("Library/Preferences/app.plist"), "12345");
    makeFolder(at("Library/Preferences/Sub"));
    makeLink("/etc", at("Library/Preferences/link"));
    // The checks below go by index: the folder Sub comes first, then app.plist and link by name.
    const QList<SandboxItem> items = list("Library/Preferences");
    ASSERT_EQ(items.size(), 3);

    EXPECT_EQ(items[0].kind, SandboxItemKind::directory);
    EXPECT_EQ(items[0].relativePath, "Library/Preferences/Sub");
    EXPECT_FALSE(items[0].size);
    EXPECT_TRUE(items[0].modificationDate);

    EXPECT_EQ(items[1].kind, SandboxItemKind::file);
    EXPECT_EQ(items[1].name, "app.plist");
    EXPECT_EQ(items[1].size, 5);
    EXPECT_EQ(items[1].modificationDate, QFileInfo(at("Library/Preferences/app.plist")).lastModified());
    EXPECT_FALSE(items[1].isSymbolicLink);

    EXPECT_EQ(items[2].kind, SandboxItemKind::symbolicLink);
    EXPECT_TRUE(items[2].isSymbolicLink);
    // The link points at /etc, which does have a date. The item carries neither size nor date, so
    // nothing of the target is passed off as the link's own.
    EXPECT_FALSE(items[2].size);
    EXPECT_FALSE(items[2].modificationDate);

    // Describing a path where nothing exists gives an item of kind other that keeps its name, not
    // an error, so callers can't take an item as proof that the file exists.
    const SandboxItem gone = service.item(at("Documents/gone.txt"), "Documents/gone.txt");
    EXPECT_EQ(gone.kind, SandboxItemKind::other);
    EXPECT_EQ(gone.name, "gone.txt");
}

TEST_F(FileOperations, AnEmptyFolderListsNothingAndAVanishedOneIsNoLongerThere)
{
    EXPECT_TRUE(list("tmp").isEmpty());
    // The entry is resolved while the folder still exists. The removal comes afterwards, so the
    // error must come from the listing and not from the resolving.
    auto folder = service.resolveEntry("tmp", held(), Expectation::folder);
    ASSERT_TRUE(folder);
    ASSERT_TRUE(QDir(at("tmp")).removeRecursively());
    const auto listing = service.listContents(*folder, "tmp", false);
    ASSERT_FALSE(listing);
    EXPECT_EQ(describe(listing.error()), "itemNotFound(tmp)");
}

// MARK: rename and delete

TEST_F(FileOperations, RenameNeverTakesAUsedName)
{
    writeFile(at("Documents/a.txt"), "a");
    writeFile(at("Documents/b.txt"), "b");
    makeLink("b.txt", at("Documents/link"));
    const auto failure = [&](const QString& from, const QString& to) {
        const auto renamed = service.rename(from, to, held());
        return renamed ? "ok " + renamed->relativePath : describe(renamed.error());
    };
    // An item's own name counts as taken too, so renaming to the same name is an error and not a
    // silent success.
    EXPECT_EQ(failure("Documents/a.txt", "a.txt"), "destinationExists(a.txt)");
    EXPECT_EQ(failure("Documents/a.txt", "b.txt"), "destinationExists(b.txt)");
    // A link under the wanted name is refused as a blocked link, although it leads to b.txt inside
    // the same folder. The error carries the whole relative path, not just the name.
    EXPECT_EQ(failure("Documents/a.txt", "link"), "externalSymlinkBlocked(Documents/link)");
    EXPECT_EQ(failure("Documents/a.txt", "x/y"), "invalidName(x/y)");
    EXPECT_EQ(failure("Documents/gone.txt", "c.txt"), "itemNotFound(Documents/gone.txt)");
    // The new name would stand at the top of the container, where Papers is not an allowed folder,
    // so the rename is refused as leaving the container.
    EXPECT_EQ(failure("Documents", "Papers"), "pathEscapesContainer(Papers)");
    EXPECT_EQ(readFile(at("Documents/b.txt")), "b");

    // The leading space is part of the name and is kept, not trimmed.
    EXPECT_EQ(failure("Documents/a.txt", " spaced.txt"), "ok Documents/ spaced.txt");
    EXPECT_EQ(readFile(at("Documents/ spaced.txt")), "a");
    // A link is renamed as the link.
    EXPECT_EQ(failure("Documents/link", "renamed-link"), "ok Documents/renamed-link");
    // symLinkTarget answers with an absolute path, resolved from the link's folder. The stored
    // target is still the relative b.txt, which works because the link stayed in Documents.
    EXPECT_EQ(QFileInfo(at("Documents/renamed-link")).symLinkTarget(), at("Documents/b.txt"));
}

TEST_F(FileOperations, DeleteRemovesTheItemItselfButNeverATopLevelFolder)
{
    writeFile(at("Documents/Folder/deep/file.txt"), "x");
    // The link leads to a folder with a file in it. If the deletion followed the link, secret.txt
    // would be lost.
    makeLink(outside, at("Documents/outside"));
    EXPECT_EQ(failureOf(service.deleteItem("Library", held())), "rootProtected(Library)");
    // A trailing slash still means the top-level folder. The error repeats the path as it was
    // given.
    EXPECT_EQ(failureOf(service.deleteItem("Documents/", held())), "rootProtected(Documents/)");
    EXPECT_EQ(failureOf(service.deleteItem("Documents/gone", held())), "itemNotFound(Documents/gone)");

    EXPECT_EQ(failureOf(service.deleteItem("Documents/outside", held())), "ok");
    EXPECT_EQ(entriesOf(outside), QStringList({"secret.txt"}));
    EXPECT_EQ(failureOf(service.deleteItem("Documents/Folder", held())), "ok");
    EXPECT_EQ(entriesOf(at("Documents")), QStringList());
    EXPECT_TRUE(QFileInfo::exists(at("Library")));
}

// MARK: replace

TEST_F(FileOperations, ReplaceSwapsTheContentAndKeepsTheName)
{
    writeFile(at("Documents/data.json"), "old");
    // With the common umask 022 a new file would get 0644. Mode 0640 differs from that, so the
    // later check passes only if the old file's mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(at("Documents/data.json")).constData(), 0640), 0);
    const QString chosen = source("other-name.json", "new content");

    const auto replaced = service.replace("Documents/data.json", chosen, held());
    ASSERT_TRUE(replaced) << describe(replaced.error()).toStdString();
    EXPECT_EQ(replaced->name, "data.json");
    // "new content" has 11 bytes, so the returned item describes the file after the swap and not
    // the old three bytes.
    EXPECT_EQ(replaced->size, 11);
    EXPECT_EQ(readFile(at("Documents/data.json")), "new content");
    EXPECT_EQ(modeOf(at("Documents/data.json")), 0640u);
    // The chosen file is copied, not moved, so it must still be there unchanged.
    EXPECT_EQ(readFile(chosen), "new content");
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"data.json"}));
}

TEST_F(FileOperations, ReplaceRefusesLinksAndFoldersAndLeavesNoTemporaryFileBehind)
{
    writeFile(at("Documents/data.json"), "old");
    makeFolder(at("Documents/Folder"));
    makeLink("data.json", at("Documents/link"));
    const QString chosen = source("new.json", "new");
    // This compares the message shown to the user, where most other tests here compare the short
    // description of the error.
    const auto failure = [&](const QString& target, const QString& replacement) {
        const auto replaced = service.replace(target, replacement, held());
        return replaced ? QStringLiteral("ok") : replaced.error().message();
    };
    EXPECT_EQ(failure("Documents/link", chosen), "Symbolic links can't be replaced.");
    EXPECT_EQ(failure("Documents/Folder", chosen), "Folders can't be replaced.");
    EXPECT_EQ(failure("Documents/data.json", dir.filePath("mac/gone.json")),
              "Replace failed: The replacement file is no longer available.");
    EXPECT_EQ(failure("Documents/data.json", dir.filePath("mac")), "Replace failed: “mac” is not a regular file.");
    // A copy that fails part-way: the process's own memory reads as a file that cannot be read.
    EXPECT_TRUE(failure("Documents/data.json", "/proc/self/mem").startsWith("Replace failed: "));

    // After all the refused attempts, one of which fails while reading, the old content is whole.
    // That holds only if the new content isn't written straight into the target.
    EXPECT_EQ(readFile(at("Documents/data.json")), "old");
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"Folder", "data.json", "link"}));
}

// MARK: import

TEST_F(FileOperations, ImportPicksTheFirstFreeName)
{
    // The number goes before the last extension: photo.png and photo 2.png are taken, which gives
    // photo 3.png. README has no extension, so the number goes at the end, and archive.tar.gz is
    // split at its last dot into archive.tar 2.gz.
    writeFile(at("Documents/photo.png"), "1");
    writeFile(at("Documents/photo 2.png"), "2");
    writeFile(at("Documents/README"), "r");
    writeFile(at("Documents/archive.tar.gz"), "a");
    makeLink("nowhere", at("Documents/taken.txt")); // a dangling link still takes its name

    EXPECT_EQ(import({source("photo.png", "3"), source("README"), source("archive.tar.gz"), source("taken.txt"),
                      source("fresh.txt")}),
              QStringList({"Documents/photo 3.png", "Documents/README 2", "Documents/archive.tar 2.gz",
                           "Documents/taken 2.txt", "Documents/fresh.txt"}));
    EXPECT_EQ(readFile(at("Documents/photo 3.png")), "3");
    EXPECT_EQ(readFile(at("Documents/photo.png")), "1");
}

TEST_F(FileOperations, ImportCopiesFoldersWholeAndLinksAsLinks)
{
    writeFile(dir.filePath("mac/Album/one.png"), "one");
    writeFile(dir.filePath("mac/Album/Nested/two.png"), "two");
    // The link inside the folder leads out of it. Following it would put a copy of the target's
    // content into the container.
    makeLink("/etc/passwd", dir.filePath("mac/Album/link"));
    // An empty folder of the same name is already enough to take it: the import goes to Album 2
    // and the two are not merged.
    makeFolder(at("Documents/Album"));

    EXPECT_EQ(import({dir.filePath("mac/Album")}), QStringList({"Documents/Album 2"}));
    EXPECT_EQ(readFile(at("Documents/Album 2/one.png")), "one");
    EXPECT_EQ(readFile(at("Documents/Album 2/Nested/two.png")), "two");
    EXPECT_EQ(QFileInfo(at("Documents/Album 2/link")).symLinkTarget(), "/etc/passwd");
    EXPECT_TRUE(QFileInfo(at("Documents/Album 2/link")).isSymLink());
}

TEST_F(FileOperations, ImportGoesOnPastAFailedSourceAndLeavesNoTemporaryCopies)
{
    makeFolder(at("Documents/In"));
    // The missing source fails before any copying, while /proc/self/mem exists but fails when
    // read. A good source on each side shows that neither failure stops the run.
    const QStringList outcomes =
        import({source("a.txt"), dir.filePath("mac/gone.txt"), "/proc/self/mem", source("c.txt")}, "Documents/In");
    ASSERT_EQ(outcomes.size(), 4);
    EXPECT_EQ(outcomes[0], "Documents/In/a.txt");
    EXPECT_EQ(outcomes[1], "importFailed(The source file is no longer available.)");
    // Only the start is compared, because this test doesn't fix the wording of a read failure.
    EXPECT_TRUE(outcomes[2].startsWith("importFailed(")) << outcomes[2].toStdString();
    EXPECT_EQ(outcomes[3], "Documents/In/c.txt");
    EXPECT_EQ(entriesOf(at("Documents/In")), QStringList({"a.txt", "c.txt"}));
}

TEST_F(FileOperations, ImportIntoAFolderThatIsGoneFailsForEverySource)
{
    // The target folder is the same for both sources, yet the error is repeated for each, so the
    // results still match the sources one to one.
    EXPECT_EQ(import({source("a.txt"), source("b.txt")}, "Documents/Gone"),
              QStringList({"itemNotFound(Documents/Gone)", "itemNotFound(Documents/Gone)"}));
    // SystemData is not one of the folders the service works in, so the path is refused as leaving
    // the container, whereas a missing folder under Documents is only not found.
    EXPECT_EQ(import({source("a.txt")}, "SystemData"), QStringList({"pathEscapesContainer(SystemData)"}));
}

// MARK: export

TEST_F(FileOperations, ExportCopiesAFileAndALinkAsALinkAndNeverOverwrites)
{
    writeFile(at("Documents/report.txt"), "report");
    // The target lies outside the container. Exporting the link must carry over the link itself
    // and not the text of secret.txt.
    makeLink(outside + "/secret.txt", at("Documents/link"));
    // The item is resolved as existingItem, which takes a link as it is. The destination is an
    // ordinary path outside the container and isn't resolved against it.
    const auto exportTo = [&](const QString& relativePath, const QString& destination) {
        auto item = service.resolveEntry(relativePath, held(), Expectation::existingItem);
        EXPECT_TRUE(item);
        return failureOf(await(service.exportItem(*item, destination)));
    };

    EXPECT_EQ(exportTo("Documents/report.txt", dir.filePath("out.txt")), "ok");
    EXPECT_EQ(readFile(dir.filePath("out.txt")), "report");
    EXPECT_EQ(exportTo("Documents/link", dir.filePath("out-link")), "ok");
    EXPECT_TRUE(QFileInfo(dir.filePath("out-link")).isSymLink());
    EXPECT_EQ(QFileInfo(dir.filePath("out-link")).symLinkTarget(), outside + "/secret.txt");

    writeFile(dir.filePath("existing.txt"), "mine");
    EXPECT_TRUE(exportTo("Documents/report.txt", dir.filePath("existing.txt")).startsWith("exportFailed("));
    EXPECT_EQ(readFile(dir.filePath("existing.txt")), "mine");
    // A missing destination folder is an error; export doesn't create it, as the list of entries
    // below confirms.
    EXPECT_TRUE(exportTo("Documents/report.txt", dir.filePath("no-folder/out.txt")).startsWith("exportFailed("));
    // The exact list catches anything left over from the two failed exports. There is no mac
    // folder because this test never calls source.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"container", "existing.txt", "out-link", "out.txt", "outside"}));
}

// MARK: preview

TEST_F(FileOperations, PreviewReadsOnlyRegularFilesWithinTheLimit)
{
    writeFile(at("Documents/small.txt"), "hello");
    // At 2048 bytes this file is over the limit of 1024 passed below, so the preview has an item
    // but no bytes. It is not cut off at the limit.
    writeFile(at("Documents/large.bin"), QByteArray(2048, 'x'));
    makeLink(outside + "/secret.txt", at("Documents/link"));
    // Opening a pipe in the ordinary way waits until someone writes to it. The preview must go by
    // the kind of item before it reads, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("Documents/pipe")).constData(), 0600), 0);
    // An error and a preview without bytes are different answers: the first gives the description
    // of the error, the second the item's name with "details only".
    const auto preview = [&](const QString& relativePath) {
        const auto content = service.readForPreview(relativePath, held(), 1024);
        if (!content)
            return describe(content.error());
        return content->item.name + ": " + (content->bytes ? QString::fromUtf8(*content->bytes) : "details only");
    };
    EXPECT_EQ(preview("Documents/small.txt"), "small.txt: hello");
    EXPECT_EQ(preview("Documents/large.bin"), "large.bin: details only");
    EXPECT_EQ(preview("Documents/link"), "link: details only");
    EXPECT_EQ(preview("Documents/pipe"), "pipe: details only");
    EXPECT_EQ(preview("Documents"), "Documents: details only");
    // The link by itself can be described, but a path that goes on through it is refused.
    EXPECT_EQ(preview("Documents/link/x"), "externalSymlinkBlocked(Documents/link/x)");
}

// MARK: a folder above the container swapped

// The container as a panel reaches it before it works in it.
ContainerRoot reachContainer(const QString& path)
{
    // value() throws if the container can't be opened, so a mistake in the setup ends the test
    // instead of passing for a refused write.
    return ContainerRoot::open(path).value();
}

// Once the container was reached, a folder above it is swapped for a link to a copy of it outside:
// every write is refused as a container that moved, and neither the copy nor the app's own
// container changes.
TEST(SandboxHeldContainer, EveryWriteRefusesAContainerWhosePathNowLeadsElsewhere)
{
    using Reached = decltype(reachContainer(QString()));
    // Each entry does one write and answers "written" or the error, so a write that wrongly goes
    // through is named as such in the failure. Only replace and import use the path in mine.
    const struct {
        const char* name;
        // Each lambda has a type of its own; std::function lets them share one array.
        std::function<QString(const SandboxFileSystemService&, const Reached&, const QString& mine)> write;
    } writes[] = {
        {"rename",
         [](const SandboxFileSystemService& service, const Reached& container, const QString&) {
             const auto renamed = service.rename("Documents/edit.plist", "renamed.plist", container);
             return renamed ? QStringLiteral("written") : describe(renamed.error());
         }},
        {"delete",
         [](const SandboxFileSystemService& service, const Reached& container, const QString&) {
             const auto deleted = service.deleteItem("Documents/edit.plist", container);
             return deleted ? QStringLiteral("written") : describe(deleted.error());
         }},
        {"replace",
         [](const SandboxFileSystemService& service, const Reached& container, const QString& mine) {
             const auto replaced = service.replace("Documents/edit.plist", mine, container);
             return replaced ? QStringLiteral("written") : describe(replaced.error());
         }},
        {"import",
         [](const SandboxFileSystemService& service, const Reached& container, const QString& mine) {
             const auto outcomes = await(service.importItems({mine}, "Documents", container));
             return outcomes.value(0).outcome ? QStringLiteral("written") : describe(outcomes.value(0).outcome.error());
         }},
    };
    for (const auto& write : writes) {
        // Four writes at two levels make eight runs. Each has its own temporary folder, so a swap
        // made in one can't affect the next.
        for (const int levels : {1, 2}) {
            // The checks run in a loop, so this label, such as "delete, 2 up", tells which
            // combination failed.
            const std::string name = std::string(write.name) + ", " + std::to_string(levels) + " up";
            TempDir dir;
            // The depth gives the swap something to act on: one level up it replaces D1, two
            // levels up the whole Devices folder.
            const QString container = dir.filePath("Devices/D1/data/Containers/Data/Application/C1");
            writeFile(container + "/Documents/edit.plist", "app's own");
            makeFolder(container + "/Library");
            makeFolder(container + "/tmp");
            writeFile(dir.filePath("mine/edit.plist"), "user's file");
            // The container is reached before the swap. Opened afterwards, it would be reached
            // through the link, and there would be no change for the writes to notice.
            const Reached reached = reachContainer(container);

            const FolderAboveSwap swap(container, levels, dir.filePath("outside"));
            const QStringList decoy = treeOf(swap.decoy);
            const QStringList real = treeOf(swap.real);
            EXPECT_EQ(write.write(SandboxFileSystemService{}, reached, dir.filePath("mine/edit.plist")),
                      QStringLiteral("staleSession"))
                << name;
            // The copy holds an edit.plist of its own, so a write that followed the path would
            // succeed there. One that went through the held container would change the real tree
            // instead, so both are compared.
            EXPECT_EQ(treeOf(swap.decoy), decoy) << name;
            EXPECT_EQ(treeOf(swap.real), real) << name;
        }
    }
}

} // namespace

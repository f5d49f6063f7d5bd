// Container-relative paths: their rules, and resolution from the container's folder with links
// and escapes refused.
#include "SandboxTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Expectation = SandboxPathExpectation;

// Runs the container path rules against real folders and links in a temporary directory. A table
// row names a path, what the caller expects at its end and the outcome as one line of text, so
// successes and refusals are compared alike. For each row the fixture lays out its own container,
// resolves the path below the opened container folder and turns the answer into that text. The
// later tests check rules that work on strings alone through the service's static functions, and
// build their own container where the disk matters, as for link detection and a folder swapped
// after it was resolved.
struct ResolutionCase {
    const char* name;
    QString relativePath;
    Expectation expectation;
    QString outcome; // "ok <path below the container>" or the failure as describe() writes it
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResolutionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ResolutionCase& c, std::ostream* out)
{
    *out << c.name;
}

// Documents: notes.txt, Inbox/, inside -> ../Library (a folder inside), outside -> a folder
// outside the container, dangling -> nothing.
struct Resolution : ContainerFixture, ::testing::TestWithParam<ResolutionCase> {
    // ContainerFixture is the first base, so the container, its folders and the outside folder
    // already exist when this body runs. googletest constructs the fixture anew for each row, so
    // rows can't affect one another.
    Resolution()
    {
        writeFile(at("Documents/notes.txt"), "notes");
        makeFolder(at("Documents/Inbox"));
        // A relative link target counts from the link's own folder, so this one reaches the
        // container's Library. Library/Preferences exists there, so the row going through this
        // link is refused because of the link, not because something is missing.
        makeLink("../Library", at("Documents/inside"));
        // The outside folder holds secret.txt, so a resolver that followed this link would find
        // the file and the row would fail.
        makeLink(outside, at("Documents/outside"));
        // symlink() doesn't check its target, so a link to nothing can be made. Resolving it as an
        // existing item has to succeed, which shows that the link itself is looked at and not its
        // target.
        makeLink("nothing-here", at("Documents/dangling"));
    }

    QString outcomeOf(const ResolutionCase& c) const
    {
        const auto resolved = service.resolve(c.relativePath, held(), c.expectation);
        if (!resolved)
            return describe(resolved.error());
        // Cuts the container path and the slash after it: with a container of /t/box, /t/box/tmp
        // gives "ok tmp". A path that isn't below the container stays whole, so it can't pass for
        // a row's short path.
        return "ok " + (resolved->startsWith(container + "/") ? resolved->mid(container.size() + 1) : *resolved);
    }
};

TEST_P(Resolution, FollowsTheTable)
{
    EXPECT_EQ(outcomeOf(GetParam()), GetParam().outcome);
}

// The last argument names each test after its row, so row names must be unique and hold only
// letters, digits or underscores. In the expected text, destinationExists carries just the last
// name while the refusals for escapes, links and missing items carry the whole path as given; an
// empty path leaves no parentheses at all. The Nul row adds its zero character through QChar
// because a plain C string would end there.
INSTANTIATE_TEST_SUITE_P(
    Paths, Resolution,
    ::testing::Values(
        // Escapes: everything outside the three folders, and any "." or "..", even one that stays in.
        ResolutionCase{"Empty", "", Expectation::folder, "pathEscapesContainer"},
        ResolutionCase{"LeadingSlash", "/Documents", Expectation::folder, "pathEscapesContainer(/Documents)"},
        ResolutionCase{"OtherCase", "documents", Expectation::folder, "pathEscapesContainer(documents)"},
        ResolutionCase{"OtherTopLevel", "SystemData", Expectation::folder, "pathEscapesContainer(SystemData)"},
        ResolutionCase{"DotDotInside", "Documents/../Library", Expectation::folder,
                       "pathEscapesContainer(Documents/../Library)"},
        ResolutionCase{"DotDotOut", "Documents/../../outside", Expectation::existingItem,
                       "pathEscapesContainer(Documents/../../outside)"},
        ResolutionCase{"Dot", "Documents/./Inbox", Expectation::folder, "pathEscapesContainer(Documents/./Inbox)"},
        ResolutionCase{"Nul", QStringLiteral("Documents/notes.txt") + QChar(0) + "x", Expectation::existingItem,
                       QStringLiteral("pathEscapesContainer(Documents/notes.txt") + QChar(0) + "x)"},
        // Plain folders and files.
        ResolutionCase{"TopLevelFolder", "Documents", Expectation::folder, "ok Documents"},
        ResolutionCase{"ExtraSlashes", "Documents//Inbox/", Expectation::folder, "ok Documents/Inbox"},
        ResolutionCase{"NestedFolder", "Library/Preferences", Expectation::folder, "ok Library/Preferences"},
        ResolutionCase{"ExistingFile", "Documents/notes.txt", Expectation::existingItem, "ok Documents/notes.txt"},
        ResolutionCase{"FileAsFolder", "Documents/notes.txt", Expectation::folder,
                       "unsupportedItem(notes.txt is not a folder.)"},
        ResolutionCase{"FileOnTheWay", "Documents/notes.txt/x", Expectation::existingItem,
                       "itemNotFound(Documents/notes.txt/x)"},
        ResolutionCase{"Missing", "Documents/missing.txt", Expectation::existingItem,
                       "itemNotFound(Documents/missing.txt)"},
        // Links: never followed; only an existing item may be one, at the end.
        ResolutionCase{"LinkAsFolder", "Documents/inside", Expectation::folder,
                       "externalSymlinkBlocked(Documents/inside)"},
        ResolutionCase{"LinkItself", "Documents/inside", Expectation::existingItem, "ok Documents/inside"},
        ResolutionCase{"DanglingLinkItself", "Documents/dangling", Expectation::existingItem, "ok Documents/dangling"},
        ResolutionCase{"ThroughLinkInside", "Documents/inside/Preferences", Expectation::existingItem,
                       "externalSymlinkBlocked(Documents/inside/Preferences)"},
        ResolutionCase{"ThroughLinkOutside", "Documents/outside/secret.txt", Expectation::existingItem,
                       "externalSymlinkBlocked(Documents/outside/secret.txt)"},
        ResolutionCase{"NewBelowLink", "Documents/outside/new.txt", Expectation::newItem,
                       "externalSymlinkBlocked(Documents/outside/new.txt)"},
        ResolutionCase{"LinkAsNewName", "Documents/outside", Expectation::newItem,
                       "externalSymlinkBlocked(Documents/outside)"},
        // New names.
        ResolutionCase{"FreeName", "Documents/new.txt", Expectation::newItem, "ok Documents/new.txt"},
        ResolutionCase{"TakenByFile", "Documents/notes.txt", Expectation::newItem, "destinationExists(notes.txt)"},
        ResolutionCase{"TakenByFolder", "Documents/Inbox", Expectation::newItem, "destinationExists(Inbox)"},
        ResolutionCase{"TopLevelAsNew", "tmp", Expectation::newItem, "destinationExists(tmp)"},
        ResolutionCase{"MissingFolderOnTheWay", "Documents/Missing/new.txt", Expectation::newItem,
                       "itemNotFound(Documents/Missing/new.txt)"}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) { return std::string(info.param.name); });

TEST(SandboxPaths, ComponentsRefuseEscapesAndDropEmptyPieces)
{
    using Service = SandboxFileSystemService;
    // Split at the slashes this is "Documents", "", "Inbox", ""; the empty pieces go and two
    // components remain.
    EXPECT_EQ(Service::pathComponents("Documents//Inbox/"), QStringList({"Documents", "Inbox"}));
    EXPECT_EQ(Service::pathComponents("Library/Application Support"), QStringList({"Library", "Application Support"}));
    // Dropping empty pieces doesn't excuse a leading slash: "/tmp" is refused although "tmp" would
    // remain. "tmp/../tmp" is refused for its ".." even though it ends where it began.
    for (const QString& refused : {QString(), QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/tmp"),
                                   QStringLiteral("tmp/."), QStringLiteral("tmp/../tmp")})
        EXPECT_FALSE(Service::pathComponents(refused)) << refused.toStdString();

    EXPECT_TRUE(Service::isTopLevelFolder("Library"));
    // The question is asked of the components, so a trailing slash makes no difference, while a
    // second component or another letter case does.
    EXPECT_TRUE(Service::isTopLevelFolder("tmp/"));
    EXPECT_FALSE(Service::isTopLevelFolder("Library/Preferences"));
    EXPECT_FALSE(Service::isTopLevelFolder("library"));
    EXPECT_FALSE(Service::isTopLevelFolder("SystemData"));

    EXPECT_EQ(Service::parentRelativePath("Documents/a/b.txt"), "Documents/a");
    // The parent is built from the cleaned components, so doubled and trailing slashes don't count
    // as levels. A top-level folder has the empty string as its parent.
    EXPECT_EQ(Service::parentRelativePath("Documents//a/"), "Documents");
    EXPECT_EQ(Service::parentRelativePath("Documents"), "");
}

TEST(SandboxPaths, NamesAreRefusedOnlyWhenTheyCannotBeOneName)
{
    for (const QString& refused : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                                   QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        // The result is the error itself, so an empty result means the name is accepted.
        const auto error = SandboxFileSystemService::validateName(refused);
        ASSERT_TRUE(error) << refused.toStdString();
        EXPECT_EQ(*error, SandboxError(SandboxError::InvalidName{refused}));
    }
    // Spaces are kept, not trimmed, and of the names made only of dots just "." and ".." are
    // special, so "..." is an ordinary name.
    for (const QString& accepted : {QStringLiteral(" leading space"), QStringLiteral(".hidden"), QStringLiteral("..."),
                                    QStringLiteral("trailing ")})
        EXPECT_FALSE(SandboxFileSystemService::validateName(accepted)) << accepted.toStdString();
    EXPECT_EQ(SandboxError(SandboxError::InvalidName{"a/b"}).message(), "\"a/b\" isn't a valid name.");
}

TEST(SandboxPaths, ContainmentComparesWholeComponents)
{
    using Service = SandboxFileSystemService;
    EXPECT_TRUE(Service::isContained("/data/container/Documents", "/data/container"));
    // The container counts as contained in itself, and a trailing slash on either path must not
    // change the answer.
    EXPECT_TRUE(Service::isContained("/data/container", "/data/container/"));
    EXPECT_TRUE(Service::isContained("/data/container/a/../b", "/data/container"));
    // A plain prefix comparison would accept this one, since "/data/container-other" begins with
    // "/data/container".
    EXPECT_FALSE(Service::isContained("/data/container-other/x", "/data/container"));
    // The ".." is worked out before comparing: this becomes /data/x, outside, while a/../b above
    // becomes /data/container/b, inside.
    EXPECT_FALSE(Service::isContained("/data/container/../x", "/data/container"));
    EXPECT_FALSE(Service::isContained("/data", "/data/container"));
}

TEST(SandboxPaths, ExistingKindSeesTheEntryItself)
{
    ContainerFixture fixture;
    writeFile(fixture.at("Documents/a.txt"), "a");
    // The target is an existing folder, so a check that followed links would answer directory
    // instead of symbolicLink.
    makeLink(fixture.outside, fixture.at("Documents/link"));
    using Kind = SandboxExistingItemKind;
    EXPECT_EQ(SandboxFileSystemService::existingItemKind(fixture.at("Documents/a.txt")), Kind::file);
    EXPECT_EQ(SandboxFileSystemService::existingItemKind(fixture.at("Documents")), Kind::directory);
    EXPECT_EQ(SandboxFileSystemService::existingItemKind(fixture.at("Documents/link")), Kind::symbolicLink);
    EXPECT_EQ(SandboxFileSystemService::existingItemKind(fixture.at("Documents/gone")), Kind::missing);
    // A path that goes on below a plain file is reported as missing, not as a file.
    EXPECT_EQ(SandboxFileSystemService::existingItemKind(fixture.at("Documents/a.txt/below")), Kind::missing);
}

// Links on the way to the container are the simulator's; the container folder itself is never one.
TEST(SandboxPaths, AContainerReachedThroughALinkKeepsItsPath)
{
    ContainerFixture fixture;
    const QString linked = fixture.dir.filePath("linked-folder");
    makeLink(fixture.dir.path(), linked);
    // The second argument is the relative path the caller is after; the failures further down
    // carry it as their payload in place of the container's own path.
    const auto container = SandboxFileSystemService::openContainer(linked + "/container", "Library/Preferences");
    ASSERT_TRUE(container) << describe(container.error()).toStdString();
    const auto resolved = fixture.service.resolve("Library/Preferences", *container, Expectation::folder);
    ASSERT_TRUE(resolved) << describe(resolved.error()).toStdString();
    // The answer keeps the spelling through the link instead of the real location, so it still
    // begins with the container path the caller passed in.
    EXPECT_EQ(*resolved, linked + "/container/Library/Preferences");

    const QString swapped = fixture.dir.filePath("linked-container");
    // Here the last component, the container folder itself, is the link, and that is refused
    // although it leads to a genuine container.
    makeLink(fixture.container, swapped);
    EXPECT_EQ(describe(SandboxFileSystemService::openContainer(swapped, "Library/Preferences").error()),
              "externalSymlinkBlocked(Library/Preferences)");
    EXPECT_EQ(describe(SandboxFileSystemService::openContainer(fixture.dir.filePath("gone"), "Library").error()),
              "itemNotFound(Library)");
}

TEST(SandboxPaths, AFolderOnceResolvedStaysTheOneInsideWhenItsPathIsSwapped)
{
    // A folder swapped for a link to somewhere outside after it was resolved: what follows still
    // acts on the folder that was reached, which has moved but is inside the container.
    ContainerFixture fixture;
    writeFile(fixture.at("Documents/Inbox/mail.txt"), "mail");
    // Unlike resolve(), which gives a path, this gives an entry that stays tied to the folder
    // reached, and the listing and import below work through it.
    auto inbox = fixture.service.resolveEntry("Documents/Inbox", fixture.held(), Expectation::folder);
    ASSERT_TRUE(inbox);
    // The rename has to come before the link is made, because symlink() fails while the name is
    // still taken.
    ASSERT_TRUE(QDir().rename(fixture.at("Documents/Inbox"), fixture.at("Library/Moved")));
    makeLink(fixture.outside, fixture.at("Documents/Inbox"));

    const auto listing = fixture.service.listContents(*inbox, "Documents/Inbox", false);
    ASSERT_TRUE(listing);
    EXPECT_EQ(names(*listing), QStringList({"mail.txt"}));

    writeFile(fixture.dir.filePath("drop/new.txt"), "new");
    const auto outcome =
        await(fixture.service.importItem(fixture.dir.filePath("drop/new.txt"), *inbox, "Documents/Inbox"));
    ASSERT_TRUE(outcome.outcome);
    // Hidden entries are listed too, so a leftover from the import would show up here as well as
    // in the outside folder.
    EXPECT_EQ(entriesOf(fixture.at("Library/Moved")), QStringList({"mail.txt", "new.txt"}));
    EXPECT_EQ(entriesOf(fixture.outside), QStringList({"secret.txt"}));

    // Resolved again, the path now meets the link and goes no further.
    EXPECT_EQ(
        describe(
            fixture.service.resolve("Documents/Inbox/mail.txt", fixture.held(), Expectation::existingItem).error()),
        "externalSymlinkBlocked(Documents/Inbox/mail.txt)");
}

TEST(SandboxPaths, ErrorMessagesKeepPathsOut)
{
    // The relative path is carried in the error for callers but left out of the message. Bundle
    // identifiers and the name of a protected top-level folder do appear in theirs.
    EXPECT_EQ(SandboxError(SandboxError::ItemNotFound{"Documents/x"}).message(), "That item is no longer there.");
    EXPECT_EQ(SandboxError(SandboxError::PathEscapesContainer{"../x"}).message(),
              "That path is outside the app's sandbox.");
    EXPECT_EQ(SandboxError(SandboxError::ExternalSymlinkBlocked{"Documents/l"}).message(),
              "That symbolic link points outside the app's sandbox and can't be opened.");
    EXPECT_EQ(SandboxError(SandboxError::AppNotInstalled{"com.example.Notes"}).message(),
              "com.example.Notes isn't installed on this simulator.");
    EXPECT_EQ(SandboxError(SandboxError::ContainerUnavailable{"com.example.Notes"}).message(),
              "Couldn't resolve a data container for com.example.Notes.");
    EXPECT_EQ(SandboxError(SandboxError::StaleSession{}).message(),
              "The simulator, app, or container changed \u2014 refresh and try again.");
    EXPECT_EQ(SandboxError(SandboxError::RootProtected{"Library"}).message(), "Library can't be deleted.");
}

} // namespace

// Staging the installed build aside and discarding the copy again.
#include "AppDataTestSupport.h"

#include "tools/app-data/AppDataFileOperations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Members are built in declaration order, and each initializer below reads one declared above it,
// so reordering them would use an unbuilt dir or root. GoogleTest constructs a new fixture for
// each test, which gives each its own folder tree.
class AppDataStaging : public ::testing::Test {
protected:
    TempDir dir;
    // Only a path at this point. RefusesARootThatIsALink puts a link here, which works only while
    // nothing exists at this path.
    QString root = dir.filePath("private");
    AppDataFileOperations files = AppDataFileOperations::inRoot(root);
    QString installed = writeAppBundle(dir.filePath("Bundle/Application/1234/Notes.app"), notes);
};

TEST_F(AppDataStaging, CopiesTheBundleIntoAFreshPrivateFolder)
{
    // The target is relative, so it resolves against the folder that holds the link. That lets the
    // last check tell a copied link, which leads to the copy's own Notes, from one that still
    // leads back to the installed bundle.
    QFile::link("Notes", installed + "/Notes-link");
    const auto staged = files.stageBundle(QUrl::fromLocalFile(installed));
    ASSERT_TRUE(staged) << staged.error().toStdString();

    const QFileInfo copy(staged->toLocalFile());
    EXPECT_EQ(copy.fileName(), "Notes.app");
    // The staged URL has the shape root/Quorvel-Reset-UUID/Notes.app, so one absolutePath() gives
    // the staging folder and a second gives the root.
    const QString folder = copy.absolutePath();
    EXPECT_EQ(QFileInfo(folder).absolutePath(), root);
    // The suffix is a UUID in uppercase hex without braces, grouped 8-4-4-4-12. Lowercase digits
    // would fail the match.
    static const QRegularExpression name(
        "^Quorvel-Reset-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(name.match(QFileInfo(folder).fileName()).hasMatch()) << folder.toStdString();
    // Octal 0700: the owner has full access, group and others have none. Both the root and the
    // folder inside it must have it.
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(readFile(copy.filePath() + "/Info.plist"), readFile(installed + "/Info.plist"));
    EXPECT_EQ(readFile(copy.filePath() + "/Base.lproj/Main.strings"), readFile(installed + "/Base.lproj/Main.strings"));
    // A link inside the bundle stays a link.
    EXPECT_TRUE(QFileInfo(copy.filePath() + "/Notes-link").isSymLink());
    EXPECT_EQ(QFileInfo(copy.filePath() + "/Notes-link").symLinkTarget(), copy.filePath() + "/Notes");
}

TEST_F(AppDataStaging, EveryStagingHasAFolderOfItsOwn)
{
    const auto first = files.stageBundle(QUrl::fromLocalFile(installed));
    // The same bundle with a trailing slash. QFileInfo::fileName() is empty for such a path, so
    // staging has to cope with a source whose last component is blank.
    const auto second = files.stageBundle(QUrl::fromLocalFile(installed + "/"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(stagingFolders(root).size(), 2);
}

TEST_F(AppDataStaging, FailedCopyLeavesNothingBehind)
{
    const auto staged = files.stageBundle(QUrl::fromLocalFile(dir.filePath("Missing/Notes.app")));
    ASSERT_FALSE(staged);
    EXPECT_FALSE(staged.error().isEmpty());
    // The error alone is not enough: a staging folder made before the copy failed must be gone as
    // well.
    EXPECT_TRUE(stagingFolders(root).isEmpty());
}

TEST_F(AppDataStaging, RefusesARootThatIsALink)
{
    QDir().mkpath(dir.filePath("elsewhere"));
    // The link leads to an existing ordinary folder, so a refusal can't be put down to a dangling
    // target.
    QFile::link(dir.filePath("elsewhere"), root);
    EXPECT_FALSE(files.stageBundle(QUrl::fromLocalFile(installed)));
    // Looks in the link's target, because anything written through root would land there.
    EXPECT_TRUE(stagingFolders(dir.filePath("elsewhere")).isEmpty());
}

TEST_F(AppDataStaging, DiscardRemovesOnlyItsOwnStagingFolders)
{
    const auto staged = files.stageBundle(QUrl::fromLocalFile(installed));
    ASSERT_TRUE(staged);

    // A chosen .app elsewhere, and a folder that only imitates the name outside the root, stay.
    const QString lookAlike = writeAppBundle(dir.filePath("Quorvel-Reset-1/Notes.app"), notes);
    // The parent folder's name has the right prefix but lies outside the root; the installed
    // bundle on the next line has neither the prefix nor the place.
    files.discardStagedBundle(QUrl::fromLocalFile(lookAlike));
    files.discardStagedBundle(QUrl::fromLocalFile(installed));
    EXPECT_TRUE(QFileInfo::exists(lookAlike));
    EXPECT_TRUE(QFileInfo::exists(installed));
    // Inside the root, only a "Quorvel-Reset-" folder goes.
    const QString other = writeAppBundle(root + "/Other/Notes.app", notes);
    files.discardStagedBundle(QUrl::fromLocalFile(other));
    EXPECT_TRUE(QFileInfo::exists(other));

    // The real copy goes last, after the refused calls, which shows that they left the operations
    // able to discard it.
    files.discardStagedBundle(*staged);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
    // Again: nothing there, nothing to report.
    files.discardStagedBundle(*staged);
    // The root and its unrelated content outlive the last staging folder.
    EXPECT_TRUE(QFileInfo::exists(root + "/Other"));
}

TEST_F(AppDataStaging, DiscardNeverFollowsALinkOutOfTheCopy)
{
    const auto staged = files.stageBundle(QUrl::fromLocalFile(installed));
    ASSERT_TRUE(staged);
    const QString outside = dir.filePath("keep");
    writeFile(outside + "/precious.txt", "keep me");
    // The link is planted in the staged copy itself, so the recursive removal meets it. It has to
    // unlink it and not descend into the folder behind it.
    QFile::link(outside, staged->toLocalFile() + "/Outside");
    files.discardStagedBundle(*staged);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
    EXPECT_EQ(readFile(outside + "/precious.txt"), "keep me");
}

TEST(AppDataStagingLive, StagesBelowThePrivateTemporaryRoot)
{
    // The standard operations capture the root on first use; this test is the only one that uses them.
    TempDir dir;
    // qgetenv() gives an empty array both for an unset and for an empty variable, so this flag
    // decides between restoring and unsetting.
    const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previous = qgetenv("TMPDIR");
    // Must come before live(), which reads the root on its first use.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const AppDataFileOperations& files = AppDataFileOperations::live();
    // Restored before staging starts. The copy still lands below dir, which shows that the root
    // was captured and is not looked up per call.
    if (hadTemporary)
        qputenv("TMPDIR", previous);
    else
        qunsetenv("TMPDIR");
    const QString installed = writeAppBundle(dir.filePath("Notes.app"), notes);
    const auto staged = files.stageBundle(QUrl::fromLocalFile(installed));
    ASSERT_TRUE(staged) << staged.error().toStdString();
    const QString folder = QFileInfo(staged->toLocalFile()).absolutePath();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("Quorvel-Reset-"));
    // The root's name carries the numeric user ID, for example quorvel-501 for user 501.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), dir.filePath(QString("quorvel-%1").arg(::getuid())));
    files.discardStagedBundle(*staged);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace

/*
 * Checks the file helpers, the tolerant tree removal and the byte-count text against real files in
 * temporary folders. Nearly all file tests follow one path: set up files, links or pipes, make one
 * call, then check both the returned result and what is left on disk, since a failure must not
 * damage what was there. Failures come back as error values holding a code, an errno, a path and a
 * message, and the tests pin these down. The move cases run once for each of two implementations,
 * chosen by the test parameter, so both have to keep the same contract.
 */
#include "platform/ByteCountText.h"
#include "platform/FileHelpers.h"
#include "platform/RemoveItemIgnoringErrors.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace quorvel;
using quorvel::test::modeOf;
using quorvel::test::readFile;
using quorvel::test::TempDir;
using quorvel::test::writeFile;

namespace {

using MoveFunction = std::function<std::expected<void, FileError>(const QString&, const QString&)>;

// The same cases for renameat2 and for the fallback that claims the name first.
class MoveTest : public ::testing::TestWithParam<const char*> {
protected:
    // The parameter is a C string, so it is wrapped in a string_view to compare its text;
    // comparing the pointers would compare addresses. A parameter other than "renameat2" selects
    // the claiming fallback, so a misspelt one would silently test the fallback twice.
    MoveFunction move() const
    {
        if (std::string_view(GetParam()) == "renameat2")
            return &FileHelpers::moveWithoutReplacing;
        return &FileHelpers::moveByClaimingName;
    }
    // gtest builds a new fixture object for each case and parameter, so a move by one
    // implementation leaves nothing behind for the other to trip over.
    TempDir m_dir;
};

} // namespace

TEST(FileHelpers, WritesAtomicallyWithTheAskedMode)
{
    TempDir dir;
    const QString path = dir.filePath("store.json");
    ASSERT_TRUE(FileHelpers::writeAtomically(path, "first", 0600));
    EXPECT_EQ(readFile(path), "first");
    EXPECT_EQ(modeOf(path), 0600u);

    // No mode is given this time, so the 0600 checked below can only come from the file being
    // replaced.
    ASSERT_TRUE(FileHelpers::writeAtomically(path, "second"));
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(modeOf(path), 0600u); // a replaced file keeps its mode
    // Hidden files are listed as well, so a temporary file left behind under a dot name would show
    // up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"store.json"}));

    // The parent folder does not exist and the write is expected to fail rather than create it.
    // The error has to carry the path the caller asked for, not that of a temporary file.
    auto failed = FileHelpers::writeAtomically(dir.filePath("missing/store.json"), "x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().path, dir.filePath("missing/store.json"));
    EXPECT_FALSE(failed.error().message().isEmpty());
}

// Past the file-size limit a write fails (SIGXFSZ ignored, so it is EFBIG): the first write at
// once, or a later one after a short write. Either way the old file must stay, and the error names
// the cause.
TEST(FileHelpers, AWriteThatFailsLeavesTheOldFile)
{
    TempDir dir;
    const QString path = dir.filePath("store.json");
    ASSERT_TRUE(FileHelpers::writeAtomically(path, "old"));
    // With 64 bytes to write, a limit of 0 refuses the first byte. A limit of 8 lets a first write
    // take 8 bytes, and only the attempt at the remaining 56 fails, so the two limits reach
    // different error paths.
    for (const rlim_t limit : {rlim_t(0), rlim_t(8)}) {
        SCOPED_TRACE(limit);
        // The limit object lives only inside the lambda. The result is built while it is in force,
        // and it is gone before the checks below run, so they and the test's own output are not
        // written under it.
        const auto written = [&] {
            const quorvel::test::FileSizeLimit small(limit);
            return FileHelpers::writeAtomically(path, QByteArray(64, 'x'));
        }();
        ASSERT_FALSE(written);
        // The cause is named after a short write too, not lost as "Unknown error".
        EXPECT_EQ(
            written.error().message(),
            QStringLiteral("“%1” could not be changed: %2.").arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
        EXPECT_EQ(readFile(path), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"store.json"}));
    }
}

TEST_P(MoveTest, MovesFilesAndFolders)
{
    writeFile(m_dir.filePath("a.png"), "picture");
    writeFile(m_dir.filePath("folder/inner.txt"), "inside");

    ASSERT_TRUE(move()(m_dir.filePath("a.png"), m_dir.filePath("b.png")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("a.png")));
    EXPECT_EQ(readFile(m_dir.filePath("b.png")), "picture");

    // A folder has to move as a whole, contents included, by the same call that moves a file.
    ASSERT_TRUE(move()(m_dir.filePath("folder"), m_dir.filePath("moved")));
    EXPECT_EQ(readFile(m_dir.filePath("moved/inner.txt")), "inside");
}

TEST_P(MoveTest, NeverReplacesAndSaysTheNameIsTaken)
{
    writeFile(m_dir.filePath("source"), "new");
    writeFile(m_dir.filePath("taken-file"), "old");
    QDir().mkpath(m_dir.filePath("taken-folder"));
    // The link's target does not exist. A check that follows links would take this name for free,
    // so it is the case that shows whether the link itself counts as holding the name.
    QFile::link(m_dir.filePath("nowhere"), m_dir.filePath("taken-link"));

    for (const char* taken : {"taken-file", "taken-folder", "taken-link"}) {
        auto result = move()(m_dir.filePath("source"), m_dir.filePath(taken));
        ASSERT_FALSE(result) << taken;
        EXPECT_EQ(result.error().code, FileError::Code::AlreadyExists) << taken;
        EXPECT_EQ(result.error().errorNumber, EEXIST) << taken;
        // The error names the target, which is the name in the way, and not the source.
        EXPECT_EQ(result.error().path, m_dir.filePath(taken)) << taken;
    }
    EXPECT_EQ(readFile(m_dir.filePath("source")), "new");
    EXPECT_EQ(readFile(m_dir.filePath("taken-file")), "old");
    EXPECT_TRUE(QFileInfo(m_dir.filePath("taken-folder")).isDir());
    // exists() follows links and would report false for this dangling one even while it is still
    // there, so the link itself is asked about.
    EXPECT_TRUE(QFileInfo(m_dir.filePath("taken-link")).isSymLink());
    // A move that had written through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("nowhere")));
}

// The fallback claims the target name before it moves anything, so when the source turns out to be
// missing it has to give that name up again. Otherwise a failed move would block the name for the
// next attempt.
TEST_P(MoveTest, ReportsAMissingSourceAndLeavesNoPlaceholder)
{
    auto result = move()(m_dir.filePath("absent"), m_dir.filePath("target"));
    ASSERT_FALSE(result);
    // A missing source has no code of its own; callers that care must look at the errno.
    EXPECT_EQ(result.error().code, FileError::Code::Other);
    EXPECT_EQ(result.error().errorNumber, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("target")));
}

// The first string must match the comparison in move() exactly.
INSTANTIATE_TEST_SUITE_P(BothWays, MoveTest, ::testing::Values("renameat2", "claimingName"));

TEST(FileHelpers, MoveAcrossFileSystemsIsReportedAsSuch)
{
    TempDir dir;
    const QString other = "/dev/shm";
    struct stat here {
    }, there{};
    // A rename fails with a cross-device error only between different file systems, which st_dev
    // tells apart. Where the temporary folder itself lies on the shared-memory file system, or
    // that one is missing or not writable, there is nothing to test.
    if (::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 || ::stat("/dev/shm", &there) != 0
        || here.st_dev == there.st_dev || !QFileInfo(other).isWritable())
        GTEST_SKIP() << "no second file system at hand";
    writeFile(dir.filePath("source"), "x");
    // The temporary folder's own name is reused in the target, which keeps runs going on at the
    // same time from meeting in the shared folder.
    const QString target = other + "/quorvel-test-" + QFileInfo(dir.path()).fileName();
    auto result = FileHelpers::moveWithoutReplacing(dir.filePath("source"), target);
    // Removed before the assertions, because a failing ASSERT returns at once and would leave the
    // file behind if the move had unexpectedly worked.
    QFile::remove(target);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, FileError::Code::CrossDevice);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("source")));
}

TEST(FileHelpers, FileKindComesFromLstat)
{
    TempDir dir;
    writeFile(dir.filePath("file"), "x");
    QDir().mkpath(dir.filePath("folder"));
    QFile::link(dir.filePath("file"), dir.filePath("link-to-file"));
    QFile::link(dir.filePath("folder"), dir.filePath("link-to-folder"));
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));
    // A pipe stands for everything that is not a file, folder or link.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);

    const struct {
        const char* name;
        FileKind kind;
    } cases[] = {
        {"file", FileKind::Regular},         {"folder", FileKind::Directory},
        {"link-to-file", FileKind::Symlink}, {"link-to-folder", FileKind::Symlink},
        {"dangling", FileKind::Symlink},     {"fifo", FileKind::Other},
        {"missing", FileKind::Missing},      {"missing/below", FileKind::Missing},
        {"file/below", FileKind::Missing}, // ENOTDIR
    };
    // A missing item is a successful answer with the kind Missing, not an error. That holds both
    // when a parent is absent and when a parent is a plain file, so the ASSERT applies to each
    // row.
    for (const auto& c : cases) {
        auto kind = FileHelpers::fileKind(dir.filePath(c.name));
        ASSERT_TRUE(kind) << c.name;
        EXPECT_EQ(*kind, c.kind) << c.name;
    }
}

TEST(FileHelpers, AStoreFileIsReadOnlyWhenItIsARegularFileAndNeverBlocks)
{
    TempDir dir;
    writeFile(dir.filePath("file"), "{}");
    writeFile(dir.filePath("empty"), "");
    QDir().mkpath(dir.filePath("folder"));
    QFile::link(dir.filePath("file"), dir.filePath("link-to-file"));
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));
    // This device yields bytes without end and reports no useful size, so neither reading to the
    // end nor checking the size beforehand would protect a reader.
    QFile::link("/dev/zero", dir.filePath("link-to-zero"));
    // Nobody opens this pipe for writing, so an ordinary blocking open would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    writeFile(dir.filePath("three"), "abc");

    // The read's outcome: "absent", "error" or the bytes; at most `limit` bytes.
    const struct {
        const char* name;
        const char* outcome;
        // Rows that leave the limit out get the default. The two rows for "three" show that the
        // limit is inclusive: 3 bytes pass with a limit of 3 and are an error with a limit of 2.
        qint64 limit = FileHelpers::defaultStoreFileLimit;
    } cases[] = {
        {"file", "{}"},           {"empty", ""},          {"link-to-file", "{}"}, {"missing", "absent"},
        {"file/below", "absent"}, {"folder", "error"},    {"dangling", "error"},  {"fifo", "error"},
        {"link-to-zero", "error"}, {"three", "abc", 3},   {"three", "error", 2},
    };
    for (const auto& c : cases) {
        const auto read = FileHelpers::readStoreFile(dir.filePath(c.name), c.limit);
        // The result has two layers: the outer one is empty on an error, the inner one when there
        // is no file. An empty file is neither, and gives empty bytes. A dangling link counts as
        // an error, not as absent, because something does hold the name.
        const QByteArray outcome = !read ? QByteArray("error") : !*read ? QByteArray("absent") : **read;
        EXPECT_EQ(outcome, c.outcome) << c.name << " " << c.limit;
    }
    // Nothing was being changed, and the message says so.
    const auto tooLarge = FileHelpers::readStoreFile(dir.filePath("three"), 2);
    ASSERT_FALSE(tooLarge);
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_EQ(tooLarge.error().message(), "“" + dir.filePath("three") + "” could not be read: " + reason + ".");
    // A pipe, a device or a folder is named for what it is, not by the errno that stands for it.
    for (const char* name : {"fifo", "link-to-zero", "folder"}) {
        const auto read = FileHelpers::readStoreFile(dir.filePath(name));
        ASSERT_FALSE(read) << name;
        EXPECT_EQ(read.error().message(), "“" + dir.filePath(name) + "” is not a regular file.") << name;
    }
}

TEST(FileHelpers, CreationDateIsTheBirthTimeOrTheModificationTime)
{
    TempDir dir;
    const QString path = dir.filePath("capture.png");
    // The two seconds on either side allow for file times that come from a coarser clock than the
    // one read here.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    writeFile(path, "x");
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
    // Move the modification time far back: a birth time stays recent, a fallback shows 2001.
    const struct timeval old[2] = {{978307200, 0}, {978307200, 0}};
    // This sets the access and modification times only; the birth time cannot be set this way.
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), old), 0);

    auto created = FileHelpers::creationDate(path);
    ASSERT_TRUE(created);
    // Whether a birth time is available depends on the file system, so either answer is accepted,
    // but nothing in between.
    const bool birthTime = *created >= before && *created <= after;
    const bool modification = *created == QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_TRUE(birthTime || modification) << created->toString(Qt::ISODate).toStdString();

    auto missing = FileHelpers::creationDate(dir.filePath("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().errorNumber, ENOENT);
}

TEST(RemoveItemIgnoringErrorsTest, removesATreeWithoutFollowingLinks)
{
    TempDir dir;
    const QString outside = dir.filePath("outside");
    writeFile(outside + "/keep.txt", "keep");
    const QString tree = dir.filePath("tree");
    writeFile(tree + "/a/b/file.txt", "x");
    // Both links lead out of the tree. A removal that followed them would delete keep.txt, which
    // is checked afterwards.
    ASSERT_TRUE(QFile::link(outside, tree + "/a/link-to-folder"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", tree + "/link-to-file"));
    // Deleting a file needs write permission on its folder, not on the file, so a read-only file
    // must not stop the removal.
    QFile::setPermissions(tree + "/a/b/file.txt", QFileDevice::ReadOwner);

    removeItemIgnoringErrors(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(readFile(outside + "/keep.txt"), QByteArray("keep"));

    // A link given itself goes, its target stays; nothing there is no error.
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(outside, link));
    removeItemIgnoringErrors(link);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    // There is no result to check here; the calls pass by returning, for a missing path and for a
    // null string alike.
    removeItemIgnoringErrors(dir.filePath("missing"));
    removeItemIgnoringErrors(QString());
}

TEST(ByteCountText, WritesSizesAsTheFileManagerDoes)
{
    // Kilobytes are rounded to whole numbers, megabytes to one decimal and gigabytes to two, with
    // trailing zeros dropped. The unit is chosen after rounding: 999499 gives 999 KB, while 999500
    // would round to 1000 KB and so becomes 1 MB.
    const struct {
        std::int64_t bytes;
        const char* text;
    } sizes[] = {
        // The file-style count: decimal units, bytes below a kilobyte, and only nothing is "Zero KB".
        {0, "Zero KB"},      {1, "1 byte"},     {276, "276 bytes"},      {999, "999 bytes"}, {1000, "1 KB"},
        {1499, "1 KB"},      {1500, "2 KB"},    {999499, "999 KB"},      {999500, "1 MB"},   {1234567, "1.2 MB"},
        {1500000, "1.5 MB"}, {2000000, "2 MB"}, {1234567890, "1.23 GB"},
    };
    for (const auto& size : sizes)
        EXPECT_EQ(formattedByteCount(size.bytes), size.text) << size.bytes;
}

/*
 * Exercises file operations that work on open descriptors, using real files, links and pipes in
 * temporary folders. Most tests open a folder first and then name entries relative to it, so that
 * a link or a swapped item cannot lead an operation elsewhere. Results hold either a value or an
 * error whose code says why the operation was refused, and the disk is checked as well. The last
 * test runs a copy on the main thread while one thread feeds it and another cancels it.
 */
#include "platform/FileDescriptors.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::TempDir;
using quorvel::test::writeFile;

namespace {

using Code = DescriptorError::Code;

// System calls take bytes, so the path is encoded as Qt itself does for file names. The array has
// to outlive any use of its constData().
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

TEST(FileDescriptors, OpensOnlyTheItemThatWasLookedAt)
{
    // Each case changes `item` after its identity was taken, then opens it as a file.
    const struct {
        // Every replacement file holds four bytes like the original "mine", so size alone cannot
        // give it away. Rewriting those four bytes in place is accepted, which shows that an
        // identity does not cover the contents, while growing the file is refused.
        const char* name;
        std::function<void(const QString& item, const QString& dir)> change;
        std::optional<Code> expected; // nothing: it opens
    } cases[] = {
        {"unchanged", [](const QString&, const QString&) {}, std::nullopt},
        {"rewritten in place, same size", [](const QString& item, const QString&) { writeFile(item, "MINE"); },
         std::nullopt},
        {"grown", [](const QString& item, const QString&) { writeFile(item, "mine and more"); }, Code::changed},
        {"replaced by another file",
         [](const QString& item, const QString&) {
             QFile::remove(item);
             writeFile(item, "othr");
         },
         Code::changed},
        {"replaced by a link",
         [](const QString& item, const QString& dir) {
             QFile::remove(item);
             QFile::link(dir + "/other.txt", item);
         },
         Code::link},
        {"replaced by a pipe",
         [](const QString& item, const QString&) {
             // Nobody opens the pipe's other end, so an ordinary blocking open for reading would
             // hang here instead of returning wrongKind.
             QFile::remove(item);
             ::mkfifo(native(item).constData(), 0600);
         },
         Code::wrongKind},
        {"replaced by a folder",
         [](const QString& item, const QString&) {
             QFile::remove(item);
             QDir().mkpath(item);
         },
         Code::wrongKind},
        {"removed", [](const QString& item, const QString&) { QFile::remove(item); }, Code::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString item = dir.filePath("item.txt");
        writeFile(item, "mine");
        writeFile(dir.filePath("other.txt"), "othr");
        // Taken before the change, as a caller would who looks at an item first and opens it
        // later.
        const auto identity = FileDescriptors::identityOf(item);
        ASSERT_TRUE(identity);
        c.change(item, dir.path());
        const auto opened = FileDescriptors::openFile(item, *identity);
        if (c.expected) {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().code, *c.expected);
        } else {
            EXPECT_TRUE(opened);
        }
    }
}

TEST(FileDescriptors, WalksDownWithoutFollowingLinks)
{
    TempDir dir;
    writeFile(dir.filePath("root/a/b/file.txt"), "x");
    QDir().mkpath(dir.filePath("outside"));
    QFile::link(dir.filePath("outside"), dir.filePath("root/a/link"));
    const auto root = FileDescriptors::openFolder(dir.filePath("root"));
    ASSERT_TRUE(root);

    EXPECT_TRUE(FileDescriptors::openFolderBelow(*root, "a/b"));
    // The last argument asks for missing folders to be made. The link must be refused before that
    // happens, or "new" would appear in the folder outside.
    const auto throughLink = FileDescriptors::openFolderBelow(*root, "a/link/new", true);
    ASSERT_FALSE(throughLink);
    EXPECT_EQ(throughLink.error().code, Code::link);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("outside/new")));
    const auto made = FileDescriptors::openFolderBelow(*root, "a/c/d", true);
    ASSERT_TRUE(made);
    EXPECT_TRUE(QFileInfo(dir.filePath("root/a/c/d")).isDir());
    // Both paths lead to the "outside" folder, which exists, so the refusal cannot come from a
    // missing target. The second goes into a, back to root, and only then out.
    for (const QString& escape : {QStringLiteral("../outside"), QStringLiteral("a/../../outside")})
        EXPECT_FALSE(FileDescriptors::openFolderBelow(*root, escape)) << escape.toStdString();

    // The names include "c" from the step above, and the link appears as an entry of its own. The
    // comparison also fixes their order.
    const auto names = FileDescriptors::list(*FileDescriptors::openFolderBelow(*root, "a"));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, QList<QByteArray>({"b", "c", "link"}));
}

TEST(FileDescriptors, MakesTemporaryFilesAndMovesThemWithoutReplacing)
{
    TempDir dir;
    writeFile(dir.filePath("taken.txt"), "old");
    const auto folder = FileDescriptors::openFolder(dir.path());
    ASSERT_TRUE(folder);
    auto temporary = FileDescriptors::createTemporaryFile(*folder, ".quorvel-tmp-");
    ASSERT_TRUE(temporary);
    EXPECT_TRUE(temporary->name.startsWith(".quorvel-tmp-"));
    ASSERT_EQ(::write(temporary->fd.get(), "new", 3), 3);

    // A refused rename must leave both sides alone: taken.txt keeps its "old", and the temporary
    // file is still there for the second rename.
    const auto refused = FileDescriptors::renameWithoutReplacing(*folder, temporary->name, "taken.txt");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Code::exists);
    EXPECT_EQ(readFile(dir.filePath("taken.txt")), "old");
    ASSERT_TRUE(FileDescriptors::renameWithoutReplacing(*folder, temporary->name, "free.txt"));
    EXPECT_EQ(readFile(dir.filePath("free.txt")), "new");
    // Creating must fail on a name in use rather than open or empty the file that has it.
    EXPECT_FALSE(FileDescriptors::createFile(*folder, "free.txt"));
}

TEST(FileDescriptors, RemovesATreeButNothingALinkPointsTo)
{
    TempDir dir;
    writeFile(dir.filePath("tree/a/b.txt"), "b");
    writeFile(dir.filePath("tree/c.txt"), "c");
    writeFile(dir.filePath("outside/keep.txt"), "keep");
    // One link points to a folder and one to a file. Removing the tree must delete the links
    // themselves and leave their targets.
    QFile::link(dir.filePath("outside"), dir.filePath("tree/a/link"));
    QFile::link(dir.filePath("outside/keep.txt"), dir.filePath("tree/file-link"));
    const auto folder = FileDescriptors::openFolder(dir.path());
    ASSERT_TRUE(folder);

    FileDescriptors::removeQuietly(*folder, "tree");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
    EXPECT_EQ(readFile(dir.filePath("outside/keep.txt")), "keep");
    // Here ".." would be the parent of the whole temporary folder, so the call must do nothing.
    FileDescriptors::removeQuietly(*folder, "..");
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("outside")));
}

TEST(FileDescriptors, ACopyStopsWithinAStepOfBeingCancelled)
{
    // A source that never ends: a copy stops only because it is cancelled. Its bytes go to a file,
    // whose size counts what the copy did after the stop was requested. A step is 8 MiB at most.
    constexpr qint64 step = 8 << 20;
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    FileDescriptor source(fds[0]);
    FileDescriptor writer(fds[1]);
    FileDescriptor sink(::open(native(dir.filePath("sink")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(sink);
    // Gives -1 if the size cannot be read, which neither counts as a copy under way nor passes the
    // atStop check below.
    const auto copiedSoFar = [&] {
        struct stat status {};
        return ::fstat(sink.get(), &status) == 0 ? qint64(status.st_size) : -1;
    };
    std::atomic<bool> writing = true;
    ::fcntl(writer.get(), F_SETFL, O_NONBLOCK); // so that the feeder always sees `writing` go false
    // A copy that is never stopped runs dry after the hang deadline and so ends with success.
    std::thread feeder([&, writer = std::move(writer)] {
        // The thread owns the write end. When the loop is over and the thread's function is
        // destroyed, that end closes, and a copy still reading sees the end of its input.
        const QByteArray block(64 * 1024, 'x');
        QDeadlineTimer deadline(quorvel::test::hangDeadlineMs());
        while (writing && !deadline.hasExpired()) {
            // The pipe is full: a pause paces the producer to the copy, which may have stopped
            // reading for good, so the loop looks at `writing` again rather than wait to write.
            if (::write(writer.get(), block.constData(), std::size_t(block.size())) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::stop_source stop;
    // Written by the canceller and read only after join(), so neither variable needs to be atomic.
    bool underway = false;
    qint64 atStop = -1;
    std::thread canceller([&] {
        // Stops a copy that is under way.
        underway = quorvel::test::runEventsUntil([&] { return copiedSoFar() > 0; });
        stop.request_stop();
        // Read after the request, so bytes copied before the stop are not held against the copy.
        atStop = copiedSoFar();
    });
    const auto copied = FileDescriptors::copyContents(source, sink, stop.get_token());
    canceller.join();
    // Cleared only after the copy has returned. Stopping the feeder earlier could let the copy end
    // because its input ran out, and not because it was cancelled.
    writing = false;
    feeder.join();
    EXPECT_TRUE(underway);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code, Code::cancelled);
    ASSERT_GE(atStop, 0);
    EXPECT_LE(copiedSoFar() - atStop, step) << "the copy went on for more than a step after the stop";
}

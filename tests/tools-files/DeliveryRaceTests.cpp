// Hostile changes to dropped items and to the destination while a delivery runs: real races
// against a thread that keeps swapping folders for links. Whatever the timing, nothing from outside
// the dropped items may arrive, nothing may be written outside the destination, no temporary file
// may be left behind, and nothing may hang.
#include "FilesTestSupport.h"

#include "tools/files/FileBridgeService.h"
#include "tools/files/FolderCopier.h"
#include "tools/files/MediaImportService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Rounds per race. The tests whose rounds cost more run a third of them, 150 / 3 = 50.
constexpr int attempts = 150;

// Swaps the folder at `path` for a link to `target` and back, over and over, until it is dropped.
class FolderSwapper {
public:
    // The real folder is set aside under the same parent, as `path` + ".real", so each move is a
    // plain rename within one directory and the content is never copied.
    FolderSwapper(const QString& path, const QString& target)
        : m_path(QFile::encodeName(path)), m_aside(QFile::encodeName(path + ".real")),
          m_target(QFile::encodeName(target))
    {
        // Started in the constructor's body, when the paths and both atomics are already
        // initialised, because the thread reads them through `this` from its first step.
        m_thread = std::thread([this] {
            // The flag is read only between rounds, so a stop never lands while the link stands in
            // for the folder. Within a round a copy can meet three states at the path: the real
            // folder, the link, or nothing at all in the short gaps between two calls.
            while (!m_stop) {
                // Without the real folder moved aside there is no free name for the link. A failed
                // rename therefore skips the rest of the round and goes back to the stop flag, so
                // the loop can still be ended.
                if (::rename(m_path.constData(), m_aside.constData()) != 0)
                    continue;
                ::symlink(m_target.constData(), m_path.constData());
                // Yielding while the link is in place gives the copying thread a chance to run
                // into it; the second yield does the same for the restored folder.
                std::this_thread::yield();
                ::unlink(m_path.constData());
                ::rename(m_aside.constData(), m_path.constData());
                ++m_swaps;
                std::this_thread::yield();
            }
        });
    }
    // The flag has to be set before the join, or the join would wait forever. The join has to come
    // before the members go, since the thread uses them and a std::thread destroyed while joinable
    // ends the process.
    ~FolderSwapper()
    {
        m_stop = true;
        m_thread.join();
    }
    // The counter is atomic because the swapping thread raises it while another thread may be
    // reading it.
    int swaps() const { return m_swaps; }

private:
    // The encoded paths are kept as members so that the pointers from constData() stay valid for
    // as long as the thread runs.
    QByteArray m_path;
    QByteArray m_aside;
    QByteArray m_target;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_swaps = 0;
    std::thread m_thread;
};

// Every file below `root` whose content is `bytes`, hidden ones included.
QStringList filesHolding(const QString& root, const QByteArray& bytes)
{
    // Whole contents are compared, so a file that merely contains `bytes` among others isn't
    // listed.
    QStringList found;
    // Links to folders are not descended into, as FollowSymlinks isn't given: only what really
    // lies below `root` is searched.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The System filter also lists pipes and broken links. isFile() is false for both, so
        // readFile() is never called on a pipe, where it could block.
        if (QFileInfo(path).isFile() && readFile(path) == bytes)
            found << path;
    }
    return found;
}

// Goes by name alone, whatever the entry is: a half-built folder counts as well as a file. Both
// prefixes begin with a dot, so without the Hidden filter nothing would ever be found.
QStringList temporaryLeftovers(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().startsWith(".quorvel-tmp-")
            || QFileInfo(path).fileName().startsWith(".partial-"))
            found << path;
    }
    return found;
}

// Bytes this process has read and written through system calls so far: work done, whatever the
// clock says.
std::pair<qint64, qint64> bytesReadAndWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    // The values stay -1 where the file can't be opened or lacks the line, which the caller must
    // check before subtracting.
    qint64 read = -1, written = -1;
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n')) {
            // Both labels are seven characters long with their space, so mid(7) starts at the
            // number: "rchar: 4096" gives 4096.
            if (line.startsWith("rchar: "))
                read = line.mid(7).toLongLong();
            else if (line.startsWith("wchar: "))
                written = line.mid(7).toLongLong();
        }
    return {read, written};
}

// Turns a result into a text that can serve as a map key, with "ok" for success, so that a race
// can gather its outcomes and judge them afterwards.
QString outcomeText(const FileTransferResult::Outcome& outcome)
{
    return outcome.isSuccess() ? QStringLiteral("ok") : outcome.error()->message();
}

} // namespace

TEST(DeliveryRaces, AParentFolderSwappedForALinkNeverDeliversTheOtherFolder)
{
    TempDir dir;
    writeFile(dir.filePath("drop/parent/a.txt"), "mine");
    writeFile(dir.filePath("elsewhere/a.txt"), "secret");
    // The record is taken before the swapper starts, so it describes the real file and not the one
    // behind the link.
    const DroppedFile dropped = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/parent/a.txt")));
    const QString container = dir.filePath("container");

    QMap<QString, int> outcomes;
    {
        // The swapper lives in a block of its own: its destructor joins the thread, so the folders
        // hold still by the time the checks below look at them.
        FolderSwapper swapper(dir.filePath("drop/parent"), dir.filePath("elsewhere"));
        for (int i = 0; i < attempts; ++i)
            ++outcomes[outcomeText(FileBridgeService::copyFile(dropped, heldContainer(container), "Documents",
                                                               &FileBridgeService::fileSizeOnDisk))];
    }
    // Timing decides how each round ends, so both results are accepted; any other message fails
    // the test.
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        EXPECT_TRUE(it.key() == "ok" || it.key() == "The source file is no longer available.")
            << it.key().toStdString();
    // Both files are called a.txt, so only the content can tell which one arrived.
    EXPECT_TRUE(filesHolding(container, "secret").isEmpty());
    EXPECT_TRUE(temporaryLeftovers(container).isEmpty());
}

TEST(DeliveryRaces, ASubFolderSwappedForALinkDuringAFolderCopyNeverBringsItsFiles)
{
    TempDir dir;
    // The same twenty names exist on both sides, so a path opened halfway through a swap resolves
    // either way. Twenty files also make the copy last longer, which gives a swap more chances to
    // fall in the middle of it.
    for (int i = 0; i < 20; ++i)
        writeFile(dir.filePath(QStringLiteral("drop/tree/sub/%1.txt").arg(i)), "mine");
    writeFile(dir.filePath("drop/tree/top.txt"), "mine");
    for (int i = 0; i < 20; ++i)
        writeFile(dir.filePath(QStringLiteral("elsewhere/%1.txt").arg(i)), "secret");
    const DroppedFile dropped = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/tree")));
    ASSERT_TRUE(dropped.isFolder());
    const QString container = dir.filePath("container");

    QMap<QString, int> outcomes;
    {
        FolderSwapper swapper(dir.filePath("drop/tree/sub"), dir.filePath("elsewhere"));
        for (int i = 0; i < attempts / 3; ++i)
            ++outcomes[outcomeText(FileBridgeService::copyFolder(dropped, heldContainer(container), "Documents"))];
    }
    // The second message names `sub`, the entry found to be a link. The third covers a folder or
    // file that had vanished when it was wanted.
    const QStringList allowed{"ok",
                              "The folder contains a symbolic link or special file (sub). Links are never "
                              "followed, so nothing was copied.",
                              "The source file is no longer available."};
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        EXPECT_TRUE(allowed.contains(it.key())) << it.key().toStdString();
    EXPECT_TRUE(filesHolding(container, "secret").isEmpty());
    EXPECT_TRUE(temporaryLeftovers(container).isEmpty());
}

TEST(DeliveryRaces, APhotoSwappedForALinkNeverReachesSimctl)
{
    TempDir dir;
    writeFile(dir.filePath("drop/album/beach.jpg"), "mine");
    writeFile(dir.filePath("elsewhere/beach.jpg"), "secret");
    const DroppedFile dropped = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/album/beach.jpg")));
    FakeSimulator simulator;
    // An addmedia call stays pending until completeNext() ends it, which leaves time to read the
    // staged file.
    simulator.deferred = {QStringLiteral("addmedia")};
    MediaImportService service(simulator.closure());
    service.stagingRoot = dir.filePath("tmp/QuorvelMedia");

    QStringList handedOver;
    {
        FolderSwapper swapper(dir.filePath("drop/album"), dir.filePath("elsewhere"));
        for (int i = 0; i < attempts / 3; ++i) {
            // Tells whether this round made a call of its own. A refused import finishes without
            // one, so the wait below ends on either event and the count is then compared again.
            const int before = simulator.count(QStringLiteral("addmedia"));
            auto importing = service.importMedia(dropped, QStringLiteral("A"));
            // What simctl would read is looked at while simctl runs.
            if (runEventsUntil(
                    [&] { return simulator.count(QStringLiteral("addmedia")) > before || importing.isReady(); })
                && simulator.count(QStringLiteral("addmedia")) > before) {
                // The arguments are simctl, addmedia, the device and the path, so the path is at
                // index 3.
                const QString staged = simulator.lastArguments().value(3);
                EXPECT_FALSE(staged.startsWith(dir.filePath("drop"))) << "the dropped path itself";
                // Read before the call is completed, because the staged copy is removed once
                // simctl is done.
                handedOver << QString::fromUtf8(readFile(staged));
                simulator.completeNext(QStringLiteral("addmedia"));
            }
            // Awaited in refused rounds too, so no import runs on into the next round.
            await(std::move(importing));
        }
    }
    EXPECT_FALSE(handedOver.contains("secret"));
    for (const QString& bytes : handedOver)
        EXPECT_EQ(bytes, "mine");
    EXPECT_TRUE(QDir(service.stagingRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DeliveryRaces, ADestinationSwappedForALinkReceivesNothingOutsideTheContainer)
{
    TempDir dir;
    writeFile(dir.filePath("drop/a.txt"), "mine");
    writeFile(dir.filePath("drop/Folder/b.txt"), "mine too");
    const DroppedFile file = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/a.txt")));
    const DroppedFile folder = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/Folder")));
    const QString container = dir.filePath("container");
    // The folder must exist before the swapper starts, which needs something to rename; `outside`
    // is what the link will point to.
    QDir().mkpath(container + "/Documents");
    QDir().mkpath(dir.filePath("outside"));

    QMap<QString, int> outcomes;
    {
        FolderSwapper swapper(container + "/Documents", dir.filePath("outside"));
        for (int i = 0; i < attempts; ++i) {
            ++outcomes[outcomeText(FileBridgeService::copyFile(file, heldContainer(container), "Documents",
                                                               &FileBridgeService::fileSizeOnDisk))];
            // True for i = 0, 3, ... 147, so 50 folder copies run among the 150 file copies.
            if (i % 3 == 0)
                ++outcomes[outcomeText(FileBridgeService::copyFolder(folder, heldContainer(container), "Documents"))];
        }
    }
    // Refused, or failed because the folder it was writing into was replaced meanwhile.
    const QStringList allowed{"ok", "The destination folder couldn't be created or accessed."};
    // Only the start of a "Copy failed: " message is compared, since the rest depends on the step
    // that failed.
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        EXPECT_TRUE(allowed.contains(it.key()) || it.key().startsWith("Copy failed: ")) << it.key().toStdString();
    // Hidden entries are listed as well, so a temporary file written through the link would show
    // up too.
    EXPECT_TRUE(
        QDir(dir.filePath("outside")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(temporaryLeftovers(container).isEmpty());
}

TEST(DeliveryRaces, APipeInPlaceOfADroppedFileNeverBlocks)
{
    // Nobody ever writes to the pipes: a read from one would wait forever.
    TempDir dir;
    writeFile(dir.filePath("drop/a.txt"), "mine");
    writeFile(dir.filePath("drop/Folder/b.txt"), "mine");
    writeFile(dir.filePath("drop/Folder/c.txt"), "mine");
    // Both records are taken while the items are still regular files; the pipes come afterwards
    // under the same names.
    const DroppedFile file = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/a.txt")));
    const DroppedFile folder = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/Folder")));
    for (const QString& name : {QStringLiteral("drop/a.txt"), QStringLiteral("drop/Folder/c.txt")}) {
        // The file has to go first, because mkfifo() fails on a name that exists.
        QFile::remove(dir.filePath(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0);
    }
    const QString container = dir.filePath("container");

    // Declared ahead of the future, whose destructor waits for the thread. Locals are destroyed in
    // reverse order, so the strings outlive the thread that writes them.
    QString fileOutcome;
    QString folderOutcome;
    QString stagedOutcome;
    DocumentDeliveryService delivery(makeSimctlRunner());
    // On a thread of its own, so that a blocked read cannot hold the test: the future waits for it
    // when it goes, after the pipes below have been opened for writing.
    auto delivering = std::async(std::launch::async, [&] {
        fileOutcome = outcomeText(FileBridgeService::copyFile(file, heldContainer(container), "Documents",
                                                              &FileBridgeService::fileSizeOnDisk));
        folderOutcome = outcomeText(FileBridgeService::copyFolder(folder, heldContainer(container), "Documents"));
        const auto staged = DocumentDeliveryService::stageIn(dir.filePath("tmp/QuorvelDelivery"), file,
                                                             &DocumentDeliveryService::fileSize, {});
        stagedOutcome = staged ? QStringLiteral("ok") : staged.error().message();
    });
    const bool ended = delivering.wait_for(std::chrono::milliseconds(hangDeadlineMs())) == std::future_status::ready;
    // O_NONBLOCK keeps the rescue itself from hanging: with no reader on the pipe the open fails
    // at once, and close() just rejects the -1. With a reader waiting, the open releases it and
    // the close gives it end of file.
    if (!ended) {
        // Unblock whatever waits on a pipe, so that the test can end.
        for (const QString& name : {QStringLiteral("drop/a.txt"), QStringLiteral("drop/Folder/c.txt")})
            ::close(::open(QFile::encodeName(dir.filePath(name)).constData(), O_WRONLY | O_NONBLOCK));
    }
    ASSERT_TRUE(ended) << "a delivery blocked on a pipe";
    EXPECT_EQ(fileOutcome, "The source file is no longer available.");
    // b.txt is an ordinary file, yet one pipe beside it makes the whole folder refused, with the
    // pipe's name in the message.
    EXPECT_EQ(folderOutcome,
              "The folder contains a symbolic link or special file (c.txt). Links are never followed, so nothing was "
              "copied.");
    EXPECT_EQ(stagedOutcome, "The source file is no longer available.");
    // Searches the entire test folder, which holds both the container and the staging root.
    EXPECT_TRUE(temporaryLeftovers(dir.path()).isEmpty());
}

TEST(DeliveryRaces, ACancelledCopyStopsAtOnceAndLeavesNothing)
{
    TempDir dir;
    const QString large = dir.filePath("drop/large.bin");
    {
        // The block closes the file, and so flushes what is still buffered, before its record is
        // taken.
        QFile out(large);
        QDir().mkpath(QFileInfo(large).absolutePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            out.write(block);
    }
    writeFile(dir.filePath("drop/Folder/a.txt"), "a");
    const DroppedFile file = *DroppedFile::read(QUrl::fromLocalFile(large));
    const DroppedFile folder = *DroppedFile::read(QUrl::fromLocalFile(dir.filePath("drop/Folder")));
    const QString container = dir.filePath("container");
    std::stop_source stop;
    // Requested before either copy is called, so both start with a token that is already stopped.
    stop.request_stop();

    // Taken after the large file was created, so writing it doesn't count.
    const auto [readBefore, writtenBefore] = bytesReadAndWritten();
    EXPECT_EQ(outcomeText(FileBridgeService::copyFile(file, heldContainer(container), "Documents",
                                                      &FileBridgeService::fileSizeOnDisk, stop.get_token())),
              "Cancelled.");
    EXPECT_EQ(
        outcomeText(FileBridgeService::copyFolder(folder, heldContainer(container), "Documents", stop.get_token())),
        "Cancelled.");
    // At once: not one block of the 64 MB was read or written.
    const auto [readAfter, writtenAfter] = bytesReadAndWritten();
    // Checked first, because two failed readings would give -1 - -1 = 0 and pass the limits below.
    ASSERT_GE(readBefore, 0) << "no /proc/self/io";
    // The limit is one block, 1,048,576 bytes, rather than zero, since reading the counters and
    // other small work count as well.
    EXPECT_LT(readAfter - readBefore, 1 << 20);
    EXPECT_LT(writtenAfter - writtenBefore, 1 << 20);
    // A folder that doesn't exist lists as empty, so this holds whether or not Documents was
    // created.
    EXPECT_TRUE(
        QDir(container + "/Documents").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

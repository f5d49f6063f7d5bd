// Paths opened below a container's folder descriptor, and the moves, removals and copies that work
// on open folders.
#include "TestSupport.h"

#include "platform/ContainerRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The target is stored as written and need not exist; a relative one such as ".." is resolved from
// the folder holding the link. A failed assertion ends only this helper, and the calling test goes
// on.
void link(const QString& target, const QString& at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

// container: Documents/notes.txt, Documents/Inbox/, Documents/up -> .., Documents/out -> outside;
// outside: secret.txt.
struct Container : ::testing::Test {
    // Must stay the first member: the initializers of `root` and `outside` below use it.
    TempDir dir;
    QString root = dir.filePath("container");
    QString outside = dir.filePath("outside");

    Container()
    {
        writeFile(root + "/Documents/notes.txt", "notes");
        QDir().mkpath(root + "/Documents/Inbox");
        writeFile(outside + "/secret.txt", "secret");
        link("..", root + "/Documents/up");
        link(outside, root + "/Documents/out");
    }

    ContainerRoot open() const
    {
        auto opened = ContainerRoot::open(root);
        EXPECT_TRUE(opened);
        return std::move(*opened);
    }

    // Returns a descriptor the caller has to close. It is a duplicate, so it stays open when
    // `opened` goes out of scope. With O_PATH it serves as a starting point for calls relative to
    // the folder, not for reading its entries.
    int folder(const ContainerRoot& container, const char* path) const
    {
        auto opened = container.openBeneath(path, O_PATH | O_DIRECTORY);
        EXPECT_TRUE(opened) << path;
        const int fd = ::dup(opened->get());
        return fd;
    }
};

TEST_F(Container, OpensOnlyWhatLiesBelowWithoutLinks)
{
    const ContainerRoot container = open();
    // Folds the result into one number, 0 for success and the errno otherwise, and drops the
    // opened descriptor at once.
    const auto errorOf = [&](const char* path, int flags) {
        auto opened = container.openBeneath(path, flags);
        return opened ? 0 : opened.error();
    };
    EXPECT_EQ(errorOf("Documents/notes.txt", O_RDONLY), 0);
    EXPECT_EQ(errorOf("Documents//Inbox/", O_RDONLY | O_DIRECTORY), 0);
    EXPECT_EQ(errorOf("../outside/secret.txt", O_RDONLY), EXDEV);
    // The first ".." only returns to the container; the second climbs above it, and that is what
    // gives EXDEV.
    EXPECT_EQ(errorOf("Documents/../../outside/secret.txt", O_RDONLY), EXDEV);
    // An absolute path is refused, not taken as relative to the container.
    EXPECT_EQ(errorOf("/etc/passwd", O_RDONLY), EXDEV);
    EXPECT_EQ(errorOf("Documents/out/secret.txt", O_RDONLY), ELOOP); // a link on the way
    EXPECT_EQ(errorOf("Documents/up/Documents/notes.txt", O_RDONLY), ELOOP); // even one that stays inside
    EXPECT_EQ(errorOf("Documents/out", O_RDONLY), ELOOP); // a link at the end
    EXPECT_EQ(errorOf("Documents/out", O_PATH | O_NOFOLLOW), 0); // the link itself
    EXPECT_EQ(errorOf("Documents/notes.txt/x", O_RDONLY), ENOTDIR);
    EXPECT_EQ(errorOf("Documents/missing", O_RDONLY), ENOENT);

    // openEntry() takes a single name directly inside the folder: an empty name, the two dot names
    // and anything with a slash are invalid, whether or not they would lead somewhere.
    for (const char* name : {"", ".", "..", "a/b"})
        EXPECT_EQ(ContainerRoot::openEntry(container.fd(), name, O_PATH).error(), EINVAL) << name;

    // A container swapped for a link leads nowhere; links on the way to it are the simulator's.
    link(outside, dir.filePath("swapped"));
    EXPECT_EQ(ContainerRoot::open(dir.filePath("swapped")).error(), ELOOP);
    // A trailing slash normally makes the system follow a link at the end of a path, so this form
    // needs its own check.
    EXPECT_EQ(ContainerRoot::open(dir.filePath("swapped/")).error(), ELOOP);
    link(dir.path(), dir.filePath("above"));
    EXPECT_TRUE(ContainerRoot::open(dir.filePath("above/container")));
    // The explicit length keeps the null byte: 9 letters, the null and "x" make 11 bytes. Cut at
    // the null, the name would be "Documents", which exists, so EINVAL shows that the whole name
    // is checked.
    EXPECT_EQ(ContainerRoot::openEntry(container.fd(), QByteArray("Documents\0x", 11), O_PATH).error(), EINVAL);
}

// What the container's path leads to now, against the folder held since it was opened.
TEST(HeldContainer, TellsWhetherItsPathStillLeadsToIt)
{
    const auto keep = [](const QString&, const QString&) {
    };
    const struct {
        const char* name;
        bool throughLink; // opened by a path with a link above the container
        std::function<void(const QString& above, const QString& container)> change;
        // A missing folder counts as ESTALE, just like a different folder at the path; ELOOP is
        // for a link in the container's own place.
        int error; // 0: still there
    } cases[] = {
        {"nothing changed", false, keep, 0},
        {"reached through a link above, as when it was opened", true, keep, 0},
        {"the folder above swapped for a link to a look-alike", false,
         [](const QString& above, const QString&) {
             // The look-alike has a C1 of its own, so the path still resolves after the swap, but
             // to another folder than the one held.
             QDir().mkpath(above + "-outside/C1");
             QDir().rename(above, above + ".moved");
             link(above + "-outside", above);
         },
         ESTALE},
        {"made anew at the same place", false,
         [](const QString&, const QString& container) {
             QDir().rename(container, container + ".old");
             QDir().mkpath(container);
         },
         ESTALE},
        {"gone", false, [](const QString&, const QString& container) { QDir().rename(container, container + ".old"); },
         ESTALE},
        {"its place taken by a link to itself", false,
         [](const QString&, const QString& container) {
             // The new link leads to the very folder that is held, and is still refused: the last
             // part of the path must be the folder itself.
             QDir().rename(container, container + ".old");
             link(container + ".old", container);
         },
         ELOOP},
    };
    for (const auto& c : cases) {
        // Each case renames folders, so each gets a fresh directory.
        TempDir dir;
        const QString above = dir.filePath("Application");
        QDir().mkpath(above + "/C1/Documents");
        // Leads back to the directory it sits in, so "linked/Application/C1" and "Application/C1"
        // are the same folder reached by two paths.
        link(dir.path(), dir.filePath("linked"));
        const auto container =
            ContainerRoot::open((c.throughLink ? dir.filePath("linked/Application") : above) + "/C1");
        ASSERT_TRUE(container) << c.name;
        c.change(above, above + "/C1");
        const auto place = container->stillAtItsPath();
        EXPECT_EQ(place ? 0 : place.error(), c.error) << c.name;
        // Whatever the path does, the held folder is the one opened.
        EXPECT_TRUE(container->openBeneath("Documents", O_PATH | O_DIRECTORY)) << c.name;
    }
}

TEST_F(Container, MovesNeverReplaceAndRemovalsNeverFollowLinks)
{
    const ContainerRoot container = open();
    const int documents = folder(container, "Documents");
    writeFile(root + "/Documents/other.txt", "other");

    const auto moved = ContainerRoot::moveEntry(documents, "notes.txt", documents, "other.txt");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), EEXIST);
    EXPECT_EQ(readFile(root + "/Documents/other.txt"), "other");
    // The same source moves to a free name, which also shows that the refused move left it in
    // place.
    EXPECT_TRUE(ContainerRoot::moveEntry(documents, "notes.txt", documents, "renamed.txt"));
    EXPECT_EQ(readFile(root + "/Documents/renamed.txt"), "notes");

    // Removes the link itself; the folder it leads to keeps its file.
    EXPECT_TRUE(ContainerRoot::removeEntry(documents, "out"));
    EXPECT_TRUE(QFile::exists(outside + "/secret.txt"));
    writeFile(root + "/Documents/Inbox/deep/mail.txt", "mail");
    // Puts a link two levels down, so the recursive removal meets it on its way and must unlink it
    // without entering it.
    link(outside, root + "/Documents/Inbox/deep/out");
    EXPECT_TRUE(ContainerRoot::removeEntry(documents, "Inbox"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Documents/Inbox"));
    EXPECT_TRUE(QFile::exists(outside + "/secret.txt"));
    // Removing a name that is already gone is reported as an error, not passed over as done.
    EXPECT_EQ(ContainerRoot::removeEntry(documents, "Inbox").error(), ENOENT);
    ::close(documents);
}

TEST_F(Container, CopiesFoldersWholeAndLinksAsLinks)
{
    const ContainerRoot container = open();
    const int documents = folder(container, "Documents");
    writeFile(root + "/Documents/Inbox/a.txt", "a");
    // Differs from the 0644 a new file gets under the common umask of 022, so a copy that ignored
    // the mode would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/Documents/Inbox/a.txt").constData(), 0640), 0);

    ASSERT_TRUE(ContainerRoot::copyEntry(documents, "Inbox", documents, "Copy"));
    EXPECT_EQ(readFile(root + "/Documents/Copy/a.txt"), "a");
    EXPECT_EQ(modeOf(root + "/Documents/Copy/a.txt"), 0640u);
    ASSERT_TRUE(ContainerRoot::copyEntry(documents, "out", documents, "out copy"));
    EXPECT_EQ(QFileInfo(root + "/Documents/out copy").symLinkTarget(), outside);

    // The taken name belongs to a folder: the file must neither replace it nor be put inside it
    // under the folder's name.
    const auto taken = ContainerRoot::copyEntry(documents, "notes.txt", documents, "Copy");
    ASSERT_FALSE(taken);
    EXPECT_TRUE(QFileInfo(root + "/Documents/Copy").isDir());
    // A pipe has no contents to copy, and a plain open for reading would wait for a writer. The
    // copy has to fail and leave nothing under the new name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/Documents/pipe").constData(), 0600), 0);
    EXPECT_FALSE(ContainerRoot::copyEntry(documents, "pipe", documents, "pipe copy"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Documents/pipe copy"));
    ::close(documents);
}

} // namespace

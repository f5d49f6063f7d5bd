// What a run leaves when it ends without tidying up is removed by the next launch: work folders
// below the temporary root and partial copies in containers. What a running process holds, what
// is not ours and what a link points to are never touched.
#include "platform/PartialCopyJournal.h"
#include "platform/UUIDText.h"
#include "platform/WorkFolders.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

using namespace test;

QString newUUID()
{
    return uuidText(QUuid::createUuid());
}

void makeLink(const QString& target, const QString& link)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

TEST(WorkFoldersTest, TheCleanUpRemovesTheWorkFoldersNobodyHoldsAndNothingElse)
{
    TempDir dir;
    const QString root = dir.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root));
    const QString outside = dir.filePath("outside/keep.txt");
    writeFile(outside, "mine");

    // Held by this process, as a running copy holds its work.
    const auto capture = WorkFolders::hold(root, "Screenshots/" + newUUID());
    const auto payload = WorkFolders::hold(root, "Quorvel-Push-" + newUUID());
    const auto staging = WorkFolders::hold(root, "QuorvelDelivery/" + newUUID());
    ASSERT_TRUE(capture && payload && staging);
    writeFile(*capture + "/shot.png", "png");

    const QStringList abandoned{
        "Screenshots/" + newUUID() + "/shot.png",
        "Recordings/" + newUUID() + "/movie.mov",
        "SessionObservation/" + newUUID() + "/frame.jpg",
        "QuorvelMedia/" + newUUID() + "/photo.heic",
        "Quorvel-Reset-AbC123/Demo.app/Info.plist",
        "Quorvel-Inspect-x9Y8z7/database.sqlite",
        // A staging that never finished: only its hidden partial.
        "QuorvelDelivery/" + newUUID() + "/.partial-" + newUUID(),
        // A removal cut short.
        ".removing-" + newUUID() + "/rest",
    };
    const QStringList kept{
        // A finished staging is the simulator's to read until it is a day old.
        "QuorvelDelivery/" + newUUID() + "/Report.pdf",
        "Screenshots/notes.txt",
        "Other/" + newUUID() + "/file",
        "Quorvel-file",
    };
    for (const QString& path : abandoned + kept)
        writeFile(root + u'/' + path, "x");
    // Links of our names are links, never followed: they stay, and so does what they point to.
    makeLink(QFileInfo(outside).path(), root + "/Quorvel-Reset-Link12");
    makeLink(QFileInfo(outside).path(), root + "/Recordings/" + newUUID());

    const QStringList removed = WorkFolders::removeAbandoned(root);

    // The work folder an item is in: directly in the root, or in its kind's folder.
    const auto workFolder = [&root](const QString& item) {
        const bool direct = item.startsWith("Quorvel-") || item.startsWith(".removing-");
        return root + u'/' + item.section(u'/', 0, direct ? 0 : 1);
    };
    QStringList expected;
    for (const QString& path : abandoned)
        expected << workFolder(path);
    QStringList sorted = removed;
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
    for (const QString& path : abandoned)
        EXPECT_FALSE(QFileInfo::exists(workFolder(path))) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(root + u'/' + path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(*capture + "/shot.png"));
    EXPECT_TRUE(QFileInfo::exists(*payload));
    EXPECT_TRUE(QFileInfo::exists(*staging)) << "an unfinished staging under way stays";
    EXPECT_TRUE(QFileInfo(root + "/Quorvel-Reset-Link12").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(root + "/SessionObservation")) << "a kind's folder left empty goes";

    // Let go, they are abandoned too.
    for (const auto& held : {capture, payload, staging})
        WorkFolders::release(*held);
    WorkFolders::removeAbandoned(root);
    for (const auto& held : {capture, payload, staging})
        EXPECT_FALSE(QFileInfo::exists(*held));
}

// A folder marked kept outlives the clean-up once its run has ended; a later run takes it, with its
// note, unless another process holds it. A marker that was never written whole keeps nothing.
TEST(WorkFoldersTest, AFolderMarkedKeptOutlivesItsRunAndIsTakenWithItsNote)
{
    TempDir dir;
    const QString root = dir.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root));
    const auto ended = WorkFolders::hold(root, "Quorvel-Reset-A");
    const auto running = WorkFolders::hold(root, "Quorvel-Reset-B");
    const auto halfMarked = WorkFolders::hold(root, "Quorvel-Reset-C");
    ASSERT_TRUE(ended && running && halfMarked);
    writeFile(*ended + "/Notes.app/Info.plist", "plist");
    ASSERT_TRUE(WorkFolders::markKept(*ended, "note A"));
    ASSERT_TRUE(WorkFolders::markKept(*running, "note B"));
    writeFile(*halfMarked + "/.kept.new", "half a note");
    WorkFolders::release(*ended);
    WorkFolders::release(*halfMarked);

    EXPECT_EQ(WorkFolders::removeAbandoned(root), QStringList{*halfMarked});
    EXPECT_TRUE(QFileInfo::exists(*ended + "/Notes.app/Info.plist"));

    const QList<WorkFolders::Kept> taken = WorkFolders::takeKept(root, "Quorvel-Reset-");
    ASSERT_EQ(taken.size(), 1) << "the running one is not taken";
    EXPECT_EQ(taken.first().path, *ended);
    EXPECT_EQ(taken.first().note, "note A");
    EXPECT_TRUE(WorkFolders::isHeld(*ended));
    EXPECT_TRUE(WorkFolders::takeKept(root, "Quorvel-Reset-").isEmpty()) << "taken once";

    // No longer marked, it is a work folder again.
    WorkFolders::unmarkKept(*ended);
    WorkFolders::release(*ended);
    EXPECT_EQ(WorkFolders::removeAbandoned(root), QStringList{*ended});
    WorkFolders::remove(*running);
}

TEST(PartialCopyJournalTest, TheCleanUpRemovesThePartialsOfCopiesNobodyHolds)
{
    TempDir dir;
    const QString documents = dir.filePath("container/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    const PartialCopyJournal journal(dir.filePath("data/CopiesInProgress"));

    // A copy under way in this process: its entry is held.
    const QByteArray running = PartialCopyJournal::newPartialName();
    const auto entry = journal.begin(documents, running);
    ASSERT_TRUE(entry);
    writeFile(documents + u'/' + QString::fromLatin1(running), "half");
    // Copies of a run that was killed: a file and a folder, their entries held by nobody.
    const auto crashedEntry = [&](const QByteArray& folderJSON, const QByteArray& partial) {
        writeFile(journal.folder() + u'/' + newUUID() + ".json",
                  "{\"folder\":\"" + folderJSON + "\",\"partial\":\"" + partial + "\"}");
    };
    const QByteArray crashedFile = PartialCopyJournal::newPartialName();
    const QByteArray crashedFolder = PartialCopyJournal::newPartialName();
    writeFile(documents + u'/' + QString::fromLatin1(crashedFile), "half");
    writeFile(documents + u'/' + QString::fromLatin1(crashedFolder) + "/inside/deep.txt", "half");
    crashedEntry(QFile::encodeName(documents), crashedFile);
    crashedEntry(QFile::encodeName(documents), crashedFolder);
    // Entries that name anything but a partial, or a partial that is a link, touch nothing.
    writeFile(documents + "/Notes.txt", "the user's");
    crashedEntry(QFile::encodeName(documents), "Notes.txt");
    const QByteArray linked = PartialCopyJournal::newPartialName();
    makeLink(documents + "/Notes.txt", documents + u'/' + QString::fromLatin1(linked));
    crashedEntry(QFile::encodeName(documents), linked);
    // An entry killed before it had its name had no partial yet.
    writeFile(journal.folder() + "/." + newUUID() + ".new", "");

    const QStringList removed = journal.removeAbandoned();

    QStringList sorted = removed;
    sorted.sort();
    QStringList expected{documents + u'/' + QString::fromLatin1(crashedFile),
                         documents + u'/' + QString::fromLatin1(crashedFolder)};
    expected.sort();
    EXPECT_EQ(sorted, expected);
    EXPECT_FALSE(QFileInfo::exists(documents + u'/' + QString::fromLatin1(crashedFile)));
    EXPECT_FALSE(QFileInfo::exists(documents + u'/' + QString::fromLatin1(crashedFolder)));
    EXPECT_TRUE(QFileInfo::exists(documents + u'/' + QString::fromLatin1(running)));
    EXPECT_TRUE(QFileInfo(documents + u'/' + QString::fromLatin1(linked)).isSymLink());
    EXPECT_EQ(readFile(documents + "/Notes.txt"), "the user's");
    // Only the running copy's entry and the one that names no partial are left.
    EXPECT_EQ(QDir(journal.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A partial's name is the prefix and an upper-case UUID, new every time; an entry for a folder
// open by descriptor names where the folder is now.
TEST(PartialCopyJournalTest, PartialsAreNamedFreshAndNotedByTheirFoldersPlace)
{
    const QByteArray name = PartialCopyJournal::newPartialName();
    EXPECT_TRUE(name.startsWith(".quorvel-tmp-"));
    const QByteArray uuid = name.mid(13);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_FALSE(QUuid::fromString(QLatin1String(uuid)).isNull());
    EXPECT_TRUE(PartialCopyJournal::isPartialName(name));
    EXPECT_NE(PartialCopyJournal::newPartialName(), name);
    for (const QByteArray& other : {QByteArray(".quorvel-tmp-x"), QByteArray("notes.txt"), name + "0"})
        EXPECT_FALSE(PartialCopyJournal::isPartialName(other)) << other.constData();

    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("moved")));
    const int folder = ::open(QFile::encodeName(dir.filePath("moved")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_TRUE(QDir().rename(dir.filePath("moved"), dir.filePath("here")));
    const PartialCopyJournal journal(dir.filePath("data/CopiesInProgress"));
    {
        const auto entry = journal.beginAt(folder, name);
        ASSERT_TRUE(entry);
        const QStringList entries = QDir(journal.folder()).entryList(QDir::Files);
        ASSERT_EQ(entries.size(), 1);
        const QByteArray noted = readFile(journal.folder() + u'/' + entries.first());
        EXPECT_TRUE(noted.contains(QFile::encodeName(dir.filePath("here")))) << noted.constData();
    }
    EXPECT_TRUE(QDir(journal.folder()).entryList(QDir::Files).isEmpty()) << "the entry goes with the copy";
    ::close(folder);
}

} // namespace
} // namespace quorvel

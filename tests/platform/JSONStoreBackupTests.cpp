/*
 * Checks the copies kept of store files that could not be read. The caller passes the store's
 * path, the bytes it read and the time; the bytes are first compared with earlier copies of the
 * same store, and only new content gets a file, under a stamped name not yet in use. The path of
 * the new copy is returned, and an empty result covers both content already kept and a copy that
 * could not be written. Times are passed in, so the expected names are fixed.
 */
#include "platform/JSONStoreBackup.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

QDateTime utcAt(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Sorted so that the comparison does not depend on folder order, and hidden files are included so
// that a stray temporary file would count.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

TEST(JSONStoreBackupTest, namesTheCopyAfterTheStoreWithAUtcStampBeforeTheExtension)
{
    TempDir dir;
    const QString store = dir.filePath("scenarios.json");
    writeFile(store, "{broken");
    // 23:30 at UTC-5 is 04:30 the next day in UTC.
    const QDateTime local(QDate(2024, 2, 29), QTime(23, 30, 5), QTimeZone(-5 * 3600));

    const auto backup = JSONStoreBackup::backUpUnreadableFile(store, "{broken", local);

    ASSERT_TRUE(backup);
    EXPECT_EQ(QFileInfo(*backup).fileName(), "scenarios.unreadable-20240301-043005.json");
    EXPECT_EQ(readFile(*backup), "{broken");
    EXPECT_EQ(readFile(store), "{broken"); // the store file itself is untouched
}

TEST(JSONStoreBackupTest, sameBytesAreKeptOnceWhateverTheStamp)
{
    TempDir dir;
    const QString store = dir.filePath("workspaces.json");

    // No store file is ever written in this test: the copy is made from the bytes passed in, not
    // from the disk.
    EXPECT_TRUE(JSONStoreBackup::backUpUnreadableFile(store, "garbage", utcAt(2024, 1, 1, 10, 0, 0)));
    // The stamp is months later and would give a free name, so only the comparison of content can
    // hold this copy back.
    EXPECT_FALSE(JSONStoreBackup::backUpUnreadableFile(store, "garbage", utcAt(2024, 6, 1, 12, 0, 0)));

    EXPECT_EQ(entries(dir.path()), QStringList{"workspaces.unreadable-20240101-100000.json"});
}

TEST(JSONStoreBackupTest, differentBytesInTheSameSecondGetACounter)
{
    TempDir dir;
    const QString store = dir.filePath("scenarios.json");
    const QDateTime now = utcAt(2024, 5, 6, 7, 8, 9);

    const auto first = JSONStoreBackup::backUpUnreadableFile(store, "one", now);
    // "one" and "two" have the same length, so a comparison by size alone would wrongly drop this
    // copy. The first copy has no counter, which makes the second one "-2".
    const auto second = JSONStoreBackup::backUpUnreadableFile(store, "two", now);
    const auto third = JSONStoreBackup::backUpUnreadableFile(store, "three", now);

    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(QFileInfo(*first).fileName(), "scenarios.unreadable-20240506-070809.json");
    EXPECT_EQ(QFileInfo(*second).fileName(), "scenarios.unreadable-20240506-070809-2.json");
    EXPECT_EQ(QFileInfo(*third).fileName(), "scenarios.unreadable-20240506-070809-3.json");
    EXPECT_EQ(readFile(*first), "one");
    EXPECT_EQ(readFile(*second), "two");
    EXPECT_EQ(readFile(*third), "three");
}

TEST(JSONStoreBackupTest, neverOverwritesAFileThatHoldsTheName)
{
    TempDir dir;
    const QString store = dir.filePath("scenarios.json");
    const QString taken = dir.filePath("scenarios.unreadable-20240506-070809.json");
    writeFile(taken, "someone else's");
    // A dangling link holding the "-2" name must not be followed either.
    const QString link = dir.filePath("scenarios.unreadable-20240506-070809-2.json");
    // An existence check that follows links would call this name free, and writing to it would
    // create the file "nowhere".
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), link));

    // The plain name is held by a file and "-2" by the link, so the first free name is "-3". The
    // bytes differ from those in the existing file, so the copy is not dropped as a duplicate.
    const auto backup = JSONStoreBackup::backUpUnreadableFile(store, "mine", utcAt(2024, 5, 6, 7, 8, 9));

    ASSERT_TRUE(backup);
    EXPECT_EQ(QFileInfo(*backup).fileName(), "scenarios.unreadable-20240506-070809-3.json");
    EXPECT_EQ(readFile(taken), "someone else's");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

TEST(JSONStoreBackupTest, backupsOfAnotherStoreAreNotCompared)
{
    TempDir dir;
    writeFile(dir.filePath("workspaces.unreadable-20240101-000000.json"), "same");
    // This name also begins with "scenarios", so matching copies by the bare store name would
    // wrongly count it as one of this store's.
    writeFile(dir.filePath("scenarios-old.unreadable-20240101-000000.json"), "same");

    const auto backup =
        JSONStoreBackup::backUpUnreadableFile(dir.filePath("scenarios.json"), "same", utcAt(2024, 1, 2, 0, 0, 0));

    ASSERT_TRUE(backup);
    EXPECT_EQ(QFileInfo(*backup).fileName(), "scenarios.unreadable-20240102-000000.json");
}

TEST(JSONStoreBackupTest, aFolderThatCannotBeWrittenYieldsNothing)
{
    TempDir dir;
    const QString missing = dir.filePath("no-such-folder/scenarios.json");
    // The store's folder is not created for the copy; its absence simply gives an empty result.
    EXPECT_FALSE(JSONStoreBackup::backUpUnreadableFile(missing, "x", utcAt(2024, 1, 1, 0, 0, 0)));
}

TEST(JSONStoreBackupTest, stampIgnoresTheUsersLocale)
{
    const QLocale saved;
    // Dates formatted through this locale would use Arabic-Indic digits, which would make the file
    // names differ between users. The default applies to the whole process, so it is put back
    // before the check, and other tests are not affected.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString stamp = JSONStoreBackup::timeStamp(utcAt(2031, 12, 9, 1, 2, 3));
    QLocale::setDefault(saved);
    EXPECT_EQ(stamp, "20311209-010203");
}

} // namespace
} // namespace quorvel

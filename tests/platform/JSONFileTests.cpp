/*
 * Checks how a value is turned into JSON and put on disk: compact text with sorted keys, readable
 * by the owner only, and swapped into place in one step. Each test hands over a value, a file path
 * and the store folder, then reads back bytes, modes, inodes or links. The writer returns nothing,
 * so success and failure alike can be judged only by what lies on disk afterwards. Failures are
 * meant to leave the earlier content as it was.
 */
#include "platform/JSONFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quorvel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Uses lstat, so a link would give its own inode rather than its target's. A path that cannot be
// examined gives 0.
ino_t inodeOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}


struct SessionMarker {
    QString appVersion;
    double startedAt = 0;
    bool endedCleanly = false;
};

// The JSON library finds this by argument-dependent lookup, so it must stay in the same namespace
// as the type. The text is converted because the library has no conversion for QString. The keys
// are not listed in the order in which they are written out.
void to_json(nlohmann::json& json, const SessionMarker& marker)
{
    json = {{"startedAt", marker.startedAt},
            {"endedCleanly", marker.endedCleanly},
            {"appVersion", marker.appVersion.toStdString()}};
}

TEST(WriteJSONFileTest, writesCompactSortedJsonWithOwnerOnlyPermissions)
{
    TempDir dir;
    const QString store = dir.filePath("Support/CrashReports");
    const QString file = store + "/session.json";
    // 1700000000250 ms become 1700000000.25 s, a fraction that a double holds exactly, so the
    // expected text has no rounding noise.
    const SessionMarker marker{"1.2", jsonSecondsSince1970(QDateTime::fromMSecsSinceEpoch(1700000000250)), true};

    writeJSONFile(marker, file, store);

    EXPECT_EQ(readFile(file), R"({"appVersion":"1.2","endedCleanly":true,"startedAt":1700000000.25})");
    EXPECT_EQ(test::modeOf(file), 0600u);
    EXPECT_EQ(test::modeOf(store), 0700u);
    EXPECT_EQ(test::modeOf(dir.filePath("Support")), 0700u); // intermediate folders too
}

TEST(WriteJSONFileTest, sortsKeysOfNestedObjects)
{
    TempDir dir;
    const QString file = dir.filePath("handled.json");
    // A braced list whose entries are all pairs starting with a string becomes an object, so "z"
    // holds an object with its keys out of order, while the array has to keep its order.
    writeJSONFile(nlohmann::json{{"z", {{"b", 1}, {"a", 2}}}, {"a", nlohmann::json::array({3, 4})}}, file, dir.path());
    EXPECT_EQ(readFile(file), R"({"a":[3,4],"z":{"a":2,"b":1}})");
}

TEST(WriteJSONFileTest, tightensAStoreFolderAndAFileThatExistedOpen)
{
    TempDir dir;
    const QString store = dir.filePath("CrashReports");
    QDir().mkpath(store + "/pending");
    ::chmod(QFile::encodeName(store).constData(), 0755);
    const QString file = store + "/pending/report.json";
    writeFile(file, "old");
    ::chmod(QFile::encodeName(file).constData(), 0644);

    writeJSONFile(nlohmann::json{{"k", "v"}}, file, store);

    EXPECT_EQ(readFile(file), R"({"k":"v"})");
    EXPECT_EQ(test::modeOf(file), 0600u);
    // The file lies one level further down, in "pending", yet the store folder named in the call
    // is the one that gets tightened.
    EXPECT_EQ(test::modeOf(store), 0700u);
}

TEST(WriteJSONFileTest, anUnencodableValueLeavesTheFileAsItWas)
{
    TempDir dir;
    const QString file = dir.filePath("session.json");
    writeFile(file, "previous");

    // The library throws when it is asked to write out text that is not valid UTF-8. That has to
    // happen before the file is touched, and the exception must not reach the caller.
    writeJSONFile(nlohmann::json{{"bad", std::string("\xff\xfe")}}, file, dir.path()); // not UTF-8

    EXPECT_EQ(readFile(file), "previous");
}

TEST(WriteJSONFileTest, replacesAtomicallyAndLeavesNoTemporaryFiles)
{
    TempDir dir;
    const QString file = dir.filePath("session.json");
    writeFile(file, "previous");
    const auto inodeBefore = inodeOf(file);

    writeJSONFile(nlohmann::json{{"n", 1}}, file, dir.path());

    EXPECT_EQ(readFile(file), R"({"n":1})");
    // A new file was renamed into place rather than the old one rewritten.
    EXPECT_NE(inodeOf(file), inodeBefore);
    // Hidden names are included, so a leftover temporary file would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"session.json"});
}

TEST(WriteJSONFileTest, aLinkInTheFilesPlaceIsReplacedAndNeverWrittenThrough)
{
    TempDir dir;
    const QString elsewhere = dir.filePath("elsewhere.txt");
    writeFile(elsewhere, "someone else's");
    ::chmod(QFile::encodeName(elsewhere).constData(), 0644);
    const QString store = dir.filePath("CrashReports");
    QDir().mkpath(store);
    const QString file = store + "/session.json";
    ASSERT_TRUE(QFile::link(elsewhere, file));

    writeJSONFile(nlohmann::json{{"n", 1}}, file, store);

    // Renaming over a link replaces the link itself, whereas opening it for writing would have
    // changed the content of the file it points to.
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readFile(file), R"({"n":1})");
    EXPECT_EQ(readFile(elsewhere), "someone else's");
    EXPECT_EQ(test::modeOf(elsewhere), 0644u);
}

TEST(WriteJSONFileTest, aFailedWriteIsSilent)
{
    TempDir dir;
    const QString blocker = dir.filePath("blocker");
    writeFile(blocker, "a file where a folder should be");
    // A plain file stands where the store folder belongs, so the folder cannot be made and the
    // write has nowhere to go.
    writeJSONFile(nlohmann::json{{"n", 1}}, blocker + "/session.json", blocker); // must not throw or crash
    EXPECT_EQ(readFile(blocker), "a file where a folder should be");
}

} // namespace
} // namespace quorvel

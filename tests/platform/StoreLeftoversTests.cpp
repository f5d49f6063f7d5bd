/*
 * Checks, on real files, which leftover temporaries a store deletes beside its JSON file and which
 * entries it must not touch. To go, an entry needs a matching name and must be a regular file. The
 * first test goes through a store's read, the second calls the removal directly on a folder
 * reached by a link.
 */
#include "platform/JSONFileStore.h"
#include "platform/PlatformLog.h"
#include "platform/StoreLeftovers.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quorvel {
namespace {

using namespace test;

TEST(StoreLeftovers, AJSONStoreRemovesOnlyItsOwnTemporariesWhenItReadsAndFollowsNoLink)
{
    TempDir dir;
    const QString folder = dir.filePath("Store");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "/library.json", "[]");
    // The pattern is the store's file name, a dot and six letters or digits. AbC12 is one short,
    // AbC-23 holds a hyphen, and other.json is not this store's file.
    const QStringList leftovers{"library.json.AbC123", "library.json.zz9ZZ9"};
    const QStringList kept{"library.json.AbC12", "library.json.AbC-23", "other.json.AbC123", "library.json.bak",
                           "notes.txt"};
    for (const QString& name : leftovers + kept)
        writeFile(folder + "/" + name, "{}");
    // Of the pattern but no regular file: a link to a file outside, and a folder.
    writeFile(dir.filePath("outside"), "keep");
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("outside")).constData(),
                        QFile::encodeName(folder + "/library.json.LnK123").constData()),
              0);
    ASSERT_TRUE(QDir().mkpath(folder + "/library.json.DiR123/inside"));

    // Reading is what triggers the removal; the decoder accepts anything, as its result does not
    // matter here.
    JSONFileStore store(folder + "/library.json", "Library", &platformLog);
    (void)store.read<bool>([](const QByteArray&) { return std::optional(true); }, [] { return QDateTime(); });

    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    for (const QString& name : kept + QStringList{"library.json", "library.json.DiR123/inside"})
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    // isSymLink looks at the link itself, whereas exists would ask about its target.
    EXPECT_TRUE(QFileInfo(folder + "/library.json.LnK123").isSymLink());
    EXPECT_EQ(readFile(dir.filePath("outside")), "keep");
}

TEST(StoreLeftovers, AFolderThatIsALinkIsNotEntered)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("real")));
    writeFile(dir.filePath("real/library.json.AbC123"), "{}");
    ASSERT_EQ(::symlink("real", QFile::encodeName(dir.filePath("linked")).constData()), 0);
    // The filter accepts every name, so only the link can be the reason that nothing is removed.
    EXPECT_TRUE(removeStoreLeftovers(dir.filePath("linked"), [](const QString&) { return true; }).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("real/library.json.AbC123")));
}

} // namespace
} // namespace quorvel

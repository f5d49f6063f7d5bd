/*
 * Runs the folder lookup against real files, with the environment pointed into a temporary folder
 * so that the user's own folders stay out of it. The fixture replaces the variables before each
 * test and puts them back after. The tests check where folders land, that private ones have mode
 * 0700, and what happens when something already occupies the path. For the temporary root, a link
 * or another user's entry leads to a fresh folder, while a file of the user's own is an error.
 */
#include "platform/StandardFolders.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::modeOf;
using quorvel::test::TempDir;
using quorvel::test::writeFile;

namespace {

// Points HOME, the XDG folders and TMPDIR into a temporary folder for the test's lifetime.
class StandardFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable is stored as nullopt, apart from one set to an empty value, so that
        // TearDown can unset it again.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"})
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        // Only the folder for TMPDIR is made here; the data folder is not, so supportRoot() has to
        // create the parent too.
        QDir().mkpath(m_dir.filePath("tmp"));
    }
    // gtest runs this even after a failed ASSERT in the test body, and before the fixture's
    // members are destroyed.
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // The expected temporary root, one per user: uid 1000 gets tmp/quorvel-1000.
    QString privateRoot() const { return m_dir.filePath("tmp/quorvel-%1").arg(::getuid()); }

    TempDir m_dir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace

TEST_F(StandardFoldersTest, SupportRootIsCreatedPrivateUnderTheDataFolder)
{
    auto root = StandardFolders::supportRoot();
    ASSERT_TRUE(root) << root.error().message().toStdString();
    EXPECT_EQ(*root, m_dir.filePath("data/Quorvel"));
    EXPECT_TRUE(QFileInfo(*root).isDir());
    EXPECT_EQ(modeOf(*root), 0700u);
    EXPECT_EQ(StandardFolders::supportRoot().value(), *root);

    writeFile(m_dir.filePath("data2/Quorvel"), "a file in the way");
    // The variable is read again on the next call, so changing it in mid-test moves the root.
    // TearDown still restores the value saved in SetUp.
    qputenv("XDG_DATA_HOME", m_dir.filePath("data2").toUtf8());
    auto blocked = StandardFolders::supportRoot();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, StandardFolderError::Code::NotADirectory);
}

TEST_F(StandardFoldersTest, PicturesAndMoviesFollowTheXdgUserFolders)
{
    // With no user-dirs.dirs yet, the answer is Pictures in the home folder. The file written next
    // is picked up by the following call, with $HOME expanded.
    EXPECT_EQ(StandardFolders::pictures(), m_dir.filePath("home/Pictures"));
    writeFile(m_dir.filePath("config/user-dirs.dirs"),
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    EXPECT_EQ(StandardFolders::pictures(), m_dir.filePath("home/Bilder"));
    EXPECT_EQ(StandardFolders::movies(), m_dir.filePath("home/Videos"));
}

TEST_F(StandardFoldersTest, TemporaryRootIsCreatedWithMode0700AndRepaired)
{
    auto root = StandardFolders::temporaryRoot();
    ASSERT_TRUE(root) << root.error().message().toStdString();
    EXPECT_EQ(*root, privateRoot());
    EXPECT_EQ(modeOf(*root), 0700u);

    // Widens the folder so that the next call has to bring it back to 0700; setting the mode on
    // creation alone would not pass.
    ASSERT_EQ(::chmod(QFile::encodeName(*root).constData(), 0777), 0);
    ASSERT_TRUE(StandardFolders::temporaryRoot());
    EXPECT_EQ(modeOf(*root), 0700u);
}

TEST_F(StandardFoldersTest, TemporaryRootLeavesWhatIsNotOursAloneAndUsesAFreshFolder)
{
    const QString elsewhere = m_dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    // Set outright because the mode mkpath leaves depends on the umask, and the check at the end
    // relies on exactly 0755.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);

    // The dangling row shows that the link itself is examined: following it would find nothing
    // there and not report a link.
    const struct {
        const char* name;
        std::function<void()> arrange;
        StandardFolderError::Code code;
    } cases[] = {
        {"link to a folder", [&] { QFile::link(elsewhere, privateRoot()); }, StandardFolderError::Code::IsSymlink},
        {"dangling link", [&] { QFile::link(m_dir.filePath("nowhere"), privateRoot()); },
         StandardFolderError::Code::IsSymlink},
    };
    QString fresh;
    for (const auto& c : cases) {
        QFile::remove(privateRoot());
        c.arrange();
        // The name itself is still refused…
        auto refused = StandardFolders::ensurePrivateFolder(privateRoot());
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().code, c.code) << c.name;
        // …and the run goes on in a private folder of its own, the same one every time.
        auto root = StandardFolders::temporaryRoot();
        ASSERT_TRUE(root) << c.name;
        EXPECT_NE(*root, privateRoot()) << c.name;
        EXPECT_TRUE(QFileInfo(*root).fileName().startsWith(QFileInfo(privateRoot()).fileName() + "-")) << c.name;
        EXPECT_EQ(QFileInfo(*root).absolutePath(), m_dir.filePath("tmp")) << c.name;
        EXPECT_EQ(modeOf(*root), 0700u) << c.name;
        // The first row records the folder, the second is held against it.
        if (fresh.isEmpty())
            fresh = *root;
        EXPECT_EQ(*root, fresh) << c.name;
        auto folder = StandardFolders::makeTemporaryFolder("Quorvel-Push-");
        ASSERT_TRUE(folder) << c.name;
        EXPECT_EQ(QFileInfo(*folder).absolutePath(), fresh) << c.name;
    }
    // The link's target was not touched.
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("nowhere")));
}

TEST_F(StandardFoldersTest, AFileOfOurOwnInTheWayOfTheTemporaryRootIsAnError)
{
    // Unlike a link or another user's file, this gets no fresh folder in its place.
    writeFile(privateRoot(), "x");
    auto root = StandardFolders::temporaryRoot();
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().code, StandardFolderError::Code::NotADirectory);
    EXPECT_EQ(root.error().message(), QString("“%1” is not a folder.").arg(privateRoot()));
}

TEST_F(StandardFoldersTest, TemporaryRootLeavesAFileOfAnotherUserAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a file away";
    writeFile(privateRoot(), "x");
    // The same file as in the test above but with another owner, which turns the error into a
    // fresh folder.
    ASSERT_EQ(::chown(QFile::encodeName(privateRoot()).constData(), 65534, 65534), 0);
    auto root = StandardFolders::temporaryRoot();
    ASSERT_TRUE(root) << root.error().message().toStdString();
    EXPECT_NE(*root, privateRoot());
    EXPECT_EQ(modeOf(*root), 0700u);
    EXPECT_EQ(test::readFile(privateRoot()), "x");
}

TEST_F(StandardFoldersTest, TemporaryRootLeavesAFolderOfAnotherUserAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    QDir().mkpath(privateRoot());
    ASSERT_EQ(::chown(QFile::encodeName(privateRoot()).constData(), 65534, 65534), 0);
    // Root could narrow this mode, so finding 0777 afterwards shows that the folder was left alone
    // because of its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(privateRoot()).constData(), 0777), 0);
    auto refused = StandardFolders::ensurePrivateFolder(privateRoot());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, StandardFolderError::Code::WrongOwner);
    EXPECT_EQ(refused.error().message(), QString("The folder “%1” belongs to another user.").arg(privateRoot()));

    auto root = StandardFolders::temporaryRoot();
    ASSERT_TRUE(root);
    EXPECT_NE(*root, privateRoot());
    EXPECT_EQ(modeOf(*root), 0700u);
    EXPECT_EQ(modeOf(privateRoot()), 0777u); // not ours to repair
    EXPECT_TRUE(QDir(privateRoot()).isEmpty());
}

TEST_F(StandardFoldersTest, MakesUniquePrivateFoldersBelowTheRoot)
{
    auto first = StandardFolders::makeTemporaryFolder("Quorvel-Reset-");
    auto second = StandardFolders::makeTemporaryFolder("Quorvel-Reset-");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const QString& folder : {*first, *second}) {
        EXPECT_EQ(QFileInfo(folder).absolutePath(), privateRoot());
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("Quorvel-Reset-"));
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    // A slash would move the folder out of the root or into another one below it; the two names
    // without a slash are refused as well.
    for (const QString prefix : {"../escape", "a/b", "..", "."}) {
        auto refused = StandardFolders::makeTemporaryFolder(prefix);
        ASSERT_FALSE(refused) << prefix.toStdString();
        EXPECT_EQ(refused.error().code, StandardFolderError::Code::InvalidName);
    }
}

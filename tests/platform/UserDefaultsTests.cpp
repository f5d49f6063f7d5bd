/*
 * Runs UserDefaults against real files in temporary folders and checks both what the object
 * answers and what is left on disk. A setter changes the store in memory and saves at once, so
 * many tests write through one object and read back through a second one on the same path. A typed
 * read has three outcomes: a value, an empty optional for an absent key, or a TypeMismatch error.
 * Other tests lay out a damaged or unreadable item before construction, because the constructor
 * decides whether it is read, set aside under a .corrupt name or left alone. When a save fails for
 * a reason on disk, memory stays ahead of the file until a later write or saveAgain succeeds.
 */
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::TempDir;
using quorvel::test::writeFile;

namespace {

// GoogleTest builds a new fixture for each test, so no settings file carries over from one test to
// the next.
class UserDefaultsTest : public ::testing::Test {
protected:
    // The fixture does not create the two folders in this path, so the first save has to make
    // them.
    QString path() const { return m_dir.filePath("config/Quorvel/Quorvel.plist"); }

    TempDir m_dir;
};

// Reduces a typed read to its error, so that reads of different types fit in one table. An absent
// key gives nullopt just like a matching type, because both are successful reads.
template <typename T>
std::optional<UserDefaults::TypeMismatch> mismatchOf(const UserDefaults::Read<T>& read)
{
    if (read)
        return std::nullopt;
    return read.error();
}

// Fixes the time to UTC so that the expected values do not depend on the time zone of the machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST_F(UserDefaultsTest, DefaultPathFollowsTheXdgConfigFolder)
{
    // The environment belongs to the whole process, so the override lasts only for the one call
    // that computes the path.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    const QString path = UserDefaults::defaultFilePath();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(path, m_dir.path() + "/Quorvel/Quorvel.plist");
}

TEST_F(UserDefaultsTest, EveryTypeSurvivesAReload)
{
    PlistDictionary placement;
    placement.insert("displayID", PlistValue(3));
    placement.insert("height", PlistValue(412.5));
    {
        // The inner scope ends the life of this store before the file is examined, and the reads
        // further down go through a new object.
        UserDefaults defaults(path());
        ASSERT_TRUE(defaults.setString("Quorvel.Toolbar.style", "splitIsland"));
        ASSERT_TRUE(defaults.setBoolean("Quorvel.Analytics.enabled", false));
        ASSERT_TRUE(defaults.setInteger("count", -7));
        ASSERT_TRUE(defaults.setReal("ratio", 0.25));
        ASSERT_TRUE(defaults.setData("Quorvel.CommandPalette.recents", QByteArray("[{\"id\":\"app.launch\"}]")));
        // A leap day with whole seconds: dates in an XML property list carry no fraction of a
        // second.
        ASSERT_TRUE(defaults.setDate("Quorvel.CrashReports.enabledAt", utc(2024, 2, 29, 12, 0, 1)));
        ASSERT_TRUE(defaults.setStringArray("Quorvel.Toolbar.quickActions", {"apps", "openURL"}));
        ASSERT_TRUE(defaults.setDictionary("placement", placement));
        ASSERT_TRUE(defaults.setObject("mixed", PlistValue(PlistArray{PlistValue(1), PlistValue("two")})));
    }
    // Written at once, as XML, readable by this user only.
    EXPECT_TRUE(readFile(path()).startsWith("<?xml"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the file type and keeps the permission and special bits, so any access for
    // group or others fails the check.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    UserDefaults defaults(path());
    // In these lines value() unwraps only the outer result. What is left is an optional, so a key
    // missing after the reload fails the comparison instead of passing as a default.
    EXPECT_EQ(defaults.string("Quorvel.Toolbar.style").value(), "splitIsland");
    EXPECT_EQ(defaults.boolean("Quorvel.Analytics.enabled").value(), false);
    EXPECT_EQ(defaults.integer("count").value(), -7);
    EXPECT_EQ(defaults.real("ratio").value(), 0.25);
    EXPECT_EQ(defaults.data("Quorvel.CommandPalette.recents").value(), QByteArray("[{\"id\":\"app.launch\"}]"));
    EXPECT_EQ(defaults.date("Quorvel.CrashReports.enabledAt").value(), utc(2024, 2, 29, 12, 0, 1));
    EXPECT_EQ(defaults.stringArray("Quorvel.Toolbar.quickActions").value(), QStringList({"apps", "openURL"}));
    EXPECT_EQ(defaults.dictionary("placement").value(), placement);
    // Compares the keys as an ordered list too, which pins the order inside a nested dictionary.
    EXPECT_EQ(defaults.dictionary("placement").value()->keys(), QStringList({"displayID", "height"}));
    // object() accepts every kind, so it has no mismatch to report and returns a plain optional.
    EXPECT_EQ(defaults.object("mixed"), PlistValue(PlistArray{PlistValue(1), PlistValue("two")}));
}

TEST_F(UserDefaultsTest, TellsAbsentFromPresentWithAnotherType)
{
    UserDefaults defaults(path());
    ASSERT_TRUE(defaults.setString("text", "5"));
    ASSERT_TRUE(defaults.setInteger("number", 5));
    ASSERT_TRUE(defaults.setReal("fraction", 5.5));
    // The second item is an integer, so this is an array but not a string array.
    ASSERT_TRUE(defaults.setObject("mixedList", PlistValue(PlistArray{PlistValue("a"), PlistValue(2)})));

    // Absent: a value, holding nothing.
    for (auto read : {defaults.string("missing").has_value() && !defaults.string("missing")->has_value(),
                      defaults.integer("missing").has_value() && !defaults.integer("missing")->has_value(),
                      defaults.stringArray("missing").has_value() && !defaults.stringArray("missing")->has_value()})
        EXPECT_TRUE(read);
    EXPECT_FALSE(defaults.contains("missing"));
    EXPECT_FALSE(defaults.object("missing"));

    // The reads run while the table is being built, against the four settings above. For a list of
    // strings the mismatch can sit at two levels: a value that is no array reports Array as
    // expected, while the mixed list reports String as expected and Integer as found, the kinds of
    // the item that does not fit.
    const struct {
        const char* name;
        std::optional<UserDefaults::TypeMismatch> mismatch;
        PlistValue::Kind expected;
        PlistValue::Kind actual;
    } cases[] = {
        // No parsing of text into numbers.
        {"string as integer", mismatchOf(defaults.integer("text")), PlistValue::Kind::Integer,
         PlistValue::Kind::String},
        {"string as boolean", mismatchOf(defaults.boolean("text")), PlistValue::Kind::Boolean,
         PlistValue::Kind::String},
        {"integer as string", mismatchOf(defaults.string("number")), PlistValue::Kind::String,
         PlistValue::Kind::Integer},
        {"real as integer", mismatchOf(defaults.integer("fraction")), PlistValue::Kind::Integer,
         PlistValue::Kind::Real},
        {"integer as boolean", mismatchOf(defaults.boolean("number")), PlistValue::Kind::Boolean,
         PlistValue::Kind::Integer},
        {"string as string array", mismatchOf(defaults.stringArray("text")), PlistValue::Kind::Array,
         PlistValue::Kind::String},
        {"mixed array as string array", mismatchOf(defaults.stringArray("mixedList")), PlistValue::Kind::String,
         PlistValue::Kind::Integer},
    };
    for (const auto& c : cases) {
        // Stops the test here because the checks below dereference the mismatch.
        ASSERT_TRUE(c.mismatch.has_value() && !c.mismatch->key.isEmpty()) << c.name;
        EXPECT_EQ(c.mismatch->expected, c.expected) << c.name;
        EXPECT_EQ(c.mismatch->actual, c.actual) << c.name;
    }
    EXPECT_EQ(defaults.integer("text").error().message(), "The setting “text” holds a string, not an integer.");

    // The one loose conversion.
    EXPECT_EQ(defaults.real("number").value(), 5.0);
}

TEST_F(UserDefaultsTest, RemovePersistsAndSignalsOnlyRealChanges)
{
    UserDefaults defaults(path());
    QStringList changed;
    // Connected without a receiver object, the lambda runs directly inside the emitting call, so
    // the list is up to date as soon as a setter returns.
    QObject::connect(&defaults, &UserDefaults::valueChanged, [&](const QString& key) { changed.append(key); });

    ASSERT_TRUE(defaults.setString("a", "x"));
    ASSERT_TRUE(defaults.setString("a", "x")); // same value
    ASSERT_TRUE(defaults.setInteger("b", 1));
    ASSERT_TRUE(defaults.remove("a"));
    ASSERT_TRUE(defaults.remove("a")); // already gone
    // Five calls succeed but only three change something: "a" set, "b" set, "a" removed. Repeating
    // a value or removing an absent key is a success without a signal.
    EXPECT_EQ(changed, QStringList({"a", "b", "a"}));

    UserDefaults reloaded(path());
    EXPECT_FALSE(reloaded.contains("a"));
    EXPECT_EQ(reloaded.integer("b").value(), 1);
}

TEST_F(UserDefaultsTest, ReadsABinaryFileAndKeepsItsKeyOrder)
{
    // zeta goes in before alpha so that file order and sorted order differ.
    PlistDictionary stored;
    stored.insert("zeta", PlistValue("last letter"));
    stored.insert("alpha", PlistValue(true));
    writeFile(path(), *writeBinaryPropertyList(PlistValue(stored)));

    UserDefaults defaults(path());
    EXPECT_EQ(defaults.string("zeta").value(), "last letter");
    ASSERT_TRUE(defaults.setInteger("middle", 2));

    auto onDisk = parsePropertyList(readFile(path()));
    ASSERT_TRUE(onDisk);
    // The new key goes to the end. A store that sorted its keys would give alpha, middle, zeta.
    EXPECT_EQ(onDisk->dictionary()->keys(), QStringList({"zeta", "alpha", "middle"}));
}

TEST_F(UserDefaultsTest, SetsACorruptFileAsideAndStartsEmpty)
{
    // Not all of these are malformed. The array is a valid property list but cannot hold settings
    // by key, and "{ a = b; }" is valid text format, which is not accepted as a settings file. An
    // empty file counts as damaged too, not as an empty store.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "not a property list \x01\x02"},
        {"truncated XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b"},
        {"array at the top", "<plist><array><string>a</string></array></plist>"},
        {"text format", "{ a = b; }"},
        {"empty", ""},
        {"damaged binary", "bplist00\x01\x02\x03"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString file = dir.filePath("Quorvel.plist");
        writeFile(file, c.bytes);

        // Construction alone has to move the file away; the three checks that follow run before
        // anything is written. No partial content may leak in either, such as key "a" of the
        // truncated XML.
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("a")) << c.name;
        EXPECT_EQ(readFile(file + ".corrupt"), c.bytes) << c.name;
        EXPECT_FALSE(QFile::exists(file)) << c.name;

        ASSERT_TRUE(defaults.setString("fresh", "start")) << c.name;
        EXPECT_EQ(UserDefaults(file).string("fresh").value(), "start") << c.name;
        // Checked again because the save in between writes to the original path and must not touch
        // the copy.
        EXPECT_EQ(readFile(file + ".corrupt"), c.bytes) << c.name;
    }
}

TEST_F(UserDefaultsTest, RefusesValuesTheFileCannotHold)
{
    UserDefaults defaults(path());
    ASSERT_TRUE(defaults.setString("kept", "yes"));

    // The string is two characters long, the second being U+0000, which XML cannot represent even
    // as an escape.
    auto nul = defaults.setString("bad", QString("a") + QChar(0));
    ASSERT_FALSE(nul);
    EXPECT_EQ(
        nul.error().message(),
        "The settings could not be saved: A string holding the character U+0000 cannot be written to a property list.");
    EXPECT_FALSE(defaults.setDate("late", utc(2200, 1, 1, 0, 0, 0)));
    // A refused value must not stay in memory, unlike one whose save failed for a reason on disk.
    // Every later save would otherwise meet it again and fail, taking the good settings with it.
    EXPECT_FALSE(defaults.contains("bad"));
    EXPECT_FALSE(defaults.contains("late"));

    // The store is still writable afterwards.
    ASSERT_TRUE(defaults.setString("after", "ok"));
    UserDefaults reloaded(path());
    EXPECT_EQ(reloaded.string("kept").value(), "yes");
    EXPECT_EQ(reloaded.string("after").value(), "ok");
}

TEST_F(UserDefaultsTest, KeepsTheValueWhenSavingFailsAndSavesOnTheNextWrite)
{
    // A file where the folder should be: nothing can be saved below it.
    const QString blocker = m_dir.filePath("blocked");
    // A path component that is a regular file makes the save fail for root as well, which
    // permission bits would not do.
    writeFile(blocker, "x");
    const QString file = blocker + "/Quorvel.plist";

    UserDefaults defaults(file);
    auto failed = defaults.setString("a", "1");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().startsWith("The settings could not be saved: "));
    // The setter reported failure, yet the value stays readable for the rest of the session.
    EXPECT_EQ(defaults.string("a").value(), "1");

    // Frees the name, so the next save can create a folder called "blocked" in its place.
    ASSERT_TRUE(QFile::remove(blocker));
    // Setting the same value again still saves, since the file is behind.
    ASSERT_TRUE(defaults.setString("a", "1"));
    EXPECT_EQ(UserDefaults(file).string("a").value(), "1");
}

TEST_F(UserDefaultsTest, HoldsWhyASaveFailedUntilSavingAgainSucceeds)
{
    const QString blocker = m_dir.filePath("blocked");
    writeFile(blocker, "x");
    UserDefaults defaults(blocker + "/Quorvel.plist");
    int signalled = 0;
    // Counts changes of the held error, not failed saves.
    QObject::connect(&defaults, &UserDefaults::unsavedErrorChanged, [&] { ++signalled; });
    EXPECT_FALSE(defaults.unsavedError());
    ASSERT_TRUE(defaults.saveAgain()) << "nothing held, nothing to save";

    const auto failed = defaults.setString("a", "1");
    ASSERT_FALSE(failed);
    ASSERT_TRUE(defaults.unsavedError());
    // The held error equals the one the setter returned, so either can be shown to the user.
    EXPECT_EQ(*defaults.unsavedError(), failed.error());
    EXPECT_EQ(signalled, 1);
    // Both calls try again while the blocker is still there and fail for the same reason, so the
    // count stays at 1. The value of "b" is kept in memory all the same.
    EXPECT_FALSE(defaults.saveAgain());
    EXPECT_FALSE(defaults.setString("b", "2"));
    EXPECT_EQ(signalled, 1) << "the same reason is not told twice";

    ASSERT_TRUE(QFile::remove(blocker));
    // One successful save is enough for both pending values, "a" and "b", as the reload below
    // confirms.
    ASSERT_TRUE(defaults.saveAgain());
    EXPECT_FALSE(defaults.unsavedError());
    // The second signal reports that the error was cleared.
    EXPECT_EQ(signalled, 2);
    UserDefaults reread(blocker + "/Quorvel.plist");
    EXPECT_EQ(reread.string("a").value(), "1");
    EXPECT_EQ(reread.string("b").value(), "2");
}

TEST_F(UserDefaultsTest, WhatStandsAtTheSettingsPath)
{
    // Whatever is found there, the launch goes on at once; only a readable regular file is read.
    enum class Expect { setAside, leftAlone };
    // `make` lays the item out, or says false where it cannot show anything (root reads every file).
    const struct {
        const char* name;
        std::function<bool(const QString& file)> make;
        Expect expect;
    } cases[] = {
        {"a named pipe", [](const QString& file) { return ::mkfifo(QFile::encodeName(file), 0600) == 0; },
         Expect::setAside},
        {"a folder", [](const QString& file) { return QDir().mkpath(file + "/inside"); }, Expect::setAside},
        {"a link to a device", [](const QString& file) { return QFile::link("/dev/zero", file); }, Expect::setAside},
        {"a readable file past the size limit",
         [](const QString& file) {
             // These settings are valid, so the 9 MiB of newlines after them are the sole reason
             // to set the file aside.
             const QByteArray settings = "<plist><dict><key>a</key><string>kept</string></dict></plist>";
             writeFile(file, settings + QByteArray(9 << 20, '\n'));
             return true;
         },
         Expect::setAside},
        {"a link that loops",
         [](const QString& file) { return ::symlink("Quorvel.plist", QFile::encodeName(file)) == 0; },
         Expect::leftAlone},
        {"a file this user may not read",
         [](const QString& file) {
             writeFile(file, "<plist><dict/></plist>");
             // Root can read a file whatever its mode, so the case returns false there and the
             // loop skips it.
             return ::geteuid() != 0 && ::chmod(QFile::encodeName(file), 0) == 0;
         },
         Expect::leftAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.filePath("Quorvel.plist");
        if (!c.make(file))
            continue;
        struct stat before { };
        // lstat describes a link itself and not its target. stat would fail on the looping link
        // and would give the identity of /dev/zero for the device link.
        ASSERT_EQ(::lstat(QFile::encodeName(file), &before), 0);

        // This has to return for every case. A plain open of a pipe for reading waits for a
        // writer, and reading /dev/zero never ends, so the kind of item must be settled before its
        // content is read.
        UserDefaults defaults(file);
        auto written = defaults.setString("a", "b");
        EXPECT_EQ(defaults.string("a").value(), "b"); // kept in memory either way
        struct stat after { };
        if (c.expect == Expect::setAside) {
            // Moved out of the way, kind and all, and a fresh file saved in its place.
            ASSERT_EQ(::lstat(QFile::encodeName(file + ".corrupt"), &after), 0);
            // The same inode shows that the item was renamed and not copied, which is how a pipe,
            // a folder or a link keeps its kind.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(written.has_value());
            EXPECT_EQ(UserDefaults(file).string("a").value(), "b");
        } else {
            // Never replaced: the same item stays and every save says why it failed.
            ASSERT_FALSE(written.has_value());
            EXPECT_TRUE(written.error().message().contains("could not be read"))
                << written.error().message().toStdString();
            // The temporary folder itself is writable, so a save could have replaced the item. The
            // unchanged inode shows that it was held back and the user's unread settings survive.
            ASSERT_EQ(::lstat(QFile::encodeName(file), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_FALSE(QFile::exists(file + ".corrupt"));
        }
    }
}

TEST_F(UserDefaultsTest, ASetAsideCopyIsNeverReplaced)
{
    TempDir dir;
    const QString file = dir.filePath("Quorvel.plist");
    // Three rounds on one path. Each constructor has to find a free name, so the copies become
    // .corrupt, .corrupt-2 and .corrupt-3, oldest first.
    const QByteArray damaged[] = {"first damage", "second damage", "third damage"};
    for (const QByteArray& bytes : damaged) {
        writeFile(file, bytes);
        UserDefaults defaults(file);
        // The damaged file must be gone before the next round writes a new one to the same path.
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_EQ(readFile(file + ".corrupt"), "first damage");
    EXPECT_EQ(readFile(file + ".corrupt-2"), "second damage");
    EXPECT_EQ(readFile(file + ".corrupt-3"), "third damage");
}

TEST_F(UserDefaultsTest, RemovesTheTemporaryFilesOfAKilledSave)
{
    TempDir dir;
    const QString file = dir.filePath("Quorvel.plist");
    writeFile(file, "<plist><dict><key>kept</key><true/></dict></plist>");
    // Leftovers are recognised by shape: the settings file name, a dot and exactly six letters or
    // digits. Among the names below, "corrupt" and "AbC1234" have seven, "AbC12" has five, and the
    // last belongs to a different file.
    const QStringList leftovers{"Quorvel.plist.AbC123", "Quorvel.plist.zzzzzz"};
    // Not ours to remove: other names, set-aside copies, and anything that is not a plain file.
    const QStringList others{"Quorvel.plist.corrupt", "Quorvel.plist.corrupt-2", "Quorvel.plist.AbC12",
                             "Quorvel.plist.AbC1234", "Other.plist.AbC123"};
    for (const QString& name : leftovers + others)
        writeFile(dir.filePath(name), "partial");
    // "folder" also has six letters, so the name matches the pattern and only its being a
    // directory protects it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Quorvel.plist.folder")));

    // The cleanup happens during construction, with no save needed, and the real settings file is
    // still read as usual.
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.boolean("kept").value(), true);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("Quorvel.plist.folder")).isDir());
}

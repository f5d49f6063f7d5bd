// The profile store: the document in the user defaults, what is set aside and when.

#include "TestSupport.h"

#include "tools/quick-input/QuickInputStore.h"
#include "platform/UUIDText.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Kind = QuickInputFieldKind;
using test::TempDir;

// Exercises the store against a real defaults file in a temporary folder. Some tests save through
// the store and then read the file back through a new defaults object, so the comparison covers
// what reached the file and not what memory still held. Others plant raw values under the
// document's key, bypassing save, and check both what load returns and what it copies to the key
// for unreadable values. The members build on one another in declaration order: folder, then
// defaults, then store.
class QuickInputStoreTest : public testing::Test {
protected:
    TempDir folder;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder.filePath("Quorvel.plist"));
    QuickInputStore store{defaults.get()};

    // Every call draws new ids for the profile and its two fields, so two results differ even
    // under the same name; a test that needs a clash has to copy an id by hand.
    QuickInputProfile profile(const QString& name)
    {
        return {QUuid::createUuid(), name,
                {QuickInputField({.id = QUuid::createUuid(), .kind = Kind::email, .plainValue = QStringLiteral("a@b.c")}),
                 QuickInputField({.id = QUuid::createUuid(), .kind = Kind::password,
                                  .secretAccount = QStringLiteral("P/F")})}};
    }
    // A fresh defaults object over the same file: what the next launch reads.
    QuickInputStore::Loaded relaunch()
    {
        // The assignment destroys the old defaults object, whose pointer the current store was
        // built with, so the store has to be replaced before load is called.
        defaults = std::make_unique<UserDefaults>(folder.filePath("Quorvel.plist"));
        store = QuickInputStore(defaults.get());
        return store.load();
    }
};

TEST_F(QuickInputStoreTest, NothingStoredLoadsNothingAndWritesNothing)
{
    EXPECT_EQ(store.load(), QuickInputStore::Loaded{});
    EXPECT_FALSE(defaults->contains(QuickInputStore::key));
    EXPECT_FALSE(defaults->contains(QuickInputStore::unreadableKey));
}

TEST_F(QuickInputStoreTest, SavedProfilesAndSelectionSurviveARestart)
{
    const QuickInputProfile first = profile(QStringLiteral("Work"));
    const QuickInputProfile second = profile(QStringLiteral("Home"));
    ASSERT_TRUE(store.save({first, second}, second.id));
    EXPECT_EQ(relaunch(), (QuickInputStore::Loaded{{first, second}, second.id}));

    // Stored as the bytes of compact JSON, keys in their order, UUIDs upper-case.
    const QByteArray bytes = **defaults->data(QuickInputStore::key);
    EXPECT_TRUE(bytes.startsWith(R"({"schemaVersion":1,"profiles":[{"id":")" + uuidText(first.id).toUtf8()
                                 + R"(","name":"Work","fields":[{"id":")"));
    // The selection comes after the closing bracket of the profiles array, as the last key of the
    // document.
    EXPECT_TRUE(bytes.endsWith(R"(],"selectedProfileID":")" + uuidText(second.id).toUtf8() + R"("})"));
    EXPECT_FALSE(bytes.contains("hunter")) << "no secret values";
}

TEST_F(QuickInputStoreTest, AnEmptyListIsStoredWithoutASelection)
{
    ASSERT_TRUE(store.save({}, std::nullopt));
    // Without a selection the selectedProfileID key is left out altogether, not written as null.
    EXPECT_EQ(**defaults->data(QuickInputStore::key), QByteArray(R"({"schemaVersion":1,"profiles":[]})"));
    EXPECT_EQ(relaunch(), QuickInputStore::Loaded{});
    // An empty list is a readable document, so loading it must not set a copy aside.
    EXPECT_FALSE(defaults->contains(QuickInputStore::unreadableKey));
}

TEST_F(QuickInputStoreTest, RepeatedIdsAndForeignSelections)
{
    const QuickInputProfile first = profile(QStringLiteral("First"));
    QuickInputProfile twin = profile(QStringLiteral("Twin"));
    // The twin shares only the profile id; its name and field ids differ, so the comparison below
    // can tell which of the two was kept.
    twin.id = first.id;
    const QuickInputProfile other = profile(QStringLiteral("Other"));
    ASSERT_TRUE(store.save({first, twin, other}, first.id));
    EXPECT_EQ(relaunch(), (QuickInputStore::Loaded{{first, other}, first.id})) << "the first of an id wins";

    ASSERT_TRUE(store.save({first}, other.id));
    EXPECT_EQ(relaunch().selectedProfileID, std::nullopt) << "a selection naming no profile";
    ASSERT_TRUE(store.save({first}, std::nullopt));
    EXPECT_EQ(relaunch().selectedProfileID, std::nullopt);
}

TEST_F(QuickInputStoreTest, UnreadableValuesAreSetAsideOnceAndLoadNothing)
{
    const QString id = uuidText(QUuid::createUuid());
    const QString fieldID = uuidText(QUuid::createUuid());
    struct Row {
        const char* name;
        PlistValue stored;
        // Expected as the third member of Loaded. It is 1 only for the unknown field kind, where
        // the one bad field costs its whole profile.
        qsizetype badProfiles = 0; // left out of a document that reads
    };
    // The first row holds valid JSON and fails only because it is stored as a string instead of
    // data.
    const std::vector<Row> rows{
        {"a string", PlistValue(QStringLiteral(R"({"schemaVersion":1,"profiles":[]})"))},
        {"bad JSON", PlistValue(QByteArray("{\"schemaVersion\":1,"))},
        {"not an object", PlistValue(QByteArray("[]"))},
        {"schema version 2", PlistValue(QByteArray(R"({"schemaVersion":2,"profiles":[]})"))},
        {"version as text", PlistValue(QByteArray(R"({"schemaVersion":"1","profiles":[]})"))},
        {"no profiles key", PlistValue(QByteArray(R"({"schemaVersion":1})"))},
        {"a field of an unknown kind",
         PlistValue(QStringLiteral(R"({"schemaVersion":1,"profiles":[{"id":"%1","name":"P","fields":[{"id":"%2","kind":"pin"}]}]})")
                        .arg(id, fieldID)
                        .toUtf8()),
         1},
        {"a malformed selection",
         PlistValue(QByteArray(R"({"schemaVersion":1,"profiles":[],"selectedProfileID":"not-a-uuid"})"))},
        {"invalid UTF-8", PlistValue(QByteArray("{\"schemaVersion\":1,\"profiles\":[{\"id\":\"\xff\"}]}"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the copy made for the previous row. An existing copy is never replaced, so
        // without this the check for an unchanged copy would fail from the second row on.
        ASSERT_TRUE(defaults->remove(QuickInputStore::unreadableKey));
        ASSERT_TRUE(defaults->setObject(QuickInputStore::key, row.stored));
        EXPECT_EQ(store.load(), (QuickInputStore::Loaded{{}, std::nullopt, row.badProfiles}));
        EXPECT_EQ(defaults->object(QuickInputStore::unreadableKey), row.stored) << "copied unchanged";
        EXPECT_EQ(defaults->object(QuickInputStore::key), row.stored) << "left where it was until the next save";
    }

    // A second unreadable value leaves the first where it is.
    ASSERT_TRUE(defaults->setObject(QuickInputStore::key, PlistValue(QByteArray("second"))));
    EXPECT_EQ(store.load(), QuickInputStore::Loaded{});
    // The last row is the expected copy because the loop cleared the key before each row and its
    // final load filled it again.
    EXPECT_EQ(defaults->object(QuickInputStore::unreadableKey), rows.back().stored);

    // The next save replaces the unreadable document and leaves the copy alone.
    ASSERT_TRUE(store.save({}, std::nullopt));
    EXPECT_EQ(relaunch(), QuickInputStore::Loaded{});
    EXPECT_EQ(defaults->object(QuickInputStore::unreadableKey), rows.back().stored);
}

TEST_F(QuickInputStoreTest, AFailedWriteIsReported)
{
    // A file where the settings folder should be: nothing can be saved below it.
    test::writeFile(folder.filePath("blocked"), "x");
    UserDefaults blocked(folder.filePath("blocked/Quorvel.plist"));
    const auto saved = QuickInputStore(&blocked).save({profile(QStringLiteral("P"))}, std::nullopt);
    // Stops the test if the save succeeded, since the error may only be read when there is one.
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message().startsWith(QStringLiteral("The settings could not be saved: ")));
}

} // namespace
} // namespace quorvel

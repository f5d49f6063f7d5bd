/*
 * Checks the store of recent commands at two levels: through load(), and through the raw JSON it
 * leaves in the preferences. Tests either call record() or plant bytes of their own, then read
 * back, with a counter as the clock so that times are exact. The rules held here are newest first,
 * at most fifteen entries after a record, one copy of the recorded id, and an empty list for a
 * value that cannot be read.
 */
#include "palette/CommandRecentsStore.h"

#include "TestSupport.h"
#include "platform/ReferenceDate.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::TempDir;

class CommandRecentsStoreTest : public ::testing::Test {
protected:
    TempDir folder;
    UserDefaults defaults{folder.filePath("Quorvel.plist")};
    // 2001-01-01 00:01:40.5 UTC, then a second later at each call.
    double seconds = 100.5;
    // The store points at defaults and its clock reads seconds, so both are declared first. As the
    // clock moves on at each call, stored times also reveal how often it was asked.
    CommandRecentsStore store{&defaults, [this] {
                                  const QDateTime now = *ReferenceDate::dateFromSeconds(seconds);
                                  seconds += 1;
                                  return now;
                              }};

    nlohmann::json stored() const
    {
        // Goes past the store, so the stored format is checked independently of load().
        return nlohmann::json::parse(defaults.data(CommandRecentsStore::key()).value().value().toStdString());
    }
    void storeBytes(const QByteArray& bytes) { ASSERT_TRUE(defaults.setData(CommandRecentsStore::key(), bytes)); }
    QStringList ids() const
    {
        QStringList list;
        for (const auto& entry : store.load())
            list << entry.actionID;
        return list;
    }
};

TEST_F(CommandRecentsStoreTest, StoresTheBytesOfAJSONArrayOfBareIdsAndReferenceSeconds)
{
    store.record("navigation.apps");
    store.record("simulator.screenshot");
    const auto data = defaults.data(CommandRecentsStore::key());
    ASSERT_TRUE(data && *data); // stored as data, not as a string or an array
    // The second record took the clock's second reading, 101.5, and stands ahead of the first at
    // 100.5.
    EXPECT_EQ(stored(), nlohmann::json::parse(R"([{"actionID":"simulator.screenshot","recordedAt":101.5},
                                                   {"actionID":"navigation.apps","recordedAt":100.5}])"));
    EXPECT_EQ(store.load().front().recordedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 41, 500), Qt::UTC));
}

TEST_F(CommandRecentsStoreTest, KeepsFifteenAndMovesARepeatToTheFront)
{
    for (int i = 0; i < 16; ++i)
        store.record(QStringLiteral("c%1").arg(i));
    EXPECT_EQ(ids().size(), 15);
    EXPECT_EQ(ids().front(), "c15");
    EXPECT_EQ(ids().back(), "c1"); // c0 dropped
    store.record("c7");
    EXPECT_EQ(ids().size(), 15);
    EXPECT_EQ(ids().front(), "c7");
    EXPECT_EQ(ids().count("c7"), 1);
    // The sixteen records above were stamped 100.5 to 115.5, so the seventeenth gets 116.5: a
    // repeat takes a new time as well as a new place.
    EXPECT_DOUBLE_EQ(stored()[0]["recordedAt"].get<double>(), 116.5);
}

// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores, and it must be unique within the suite.
struct BadValue {
    const char* name;
    QByteArray bytes;
};

class CommandRecentsBadValueTest : public CommandRecentsStoreTest, public ::testing::WithParamInterface<BadValue> { };

TEST_P(CommandRecentsBadValueTest, ReadsAsEmptyAndIsOverwrittenByTheNextRecord)
{
    storeBytes(GetParam().bytes);
    EXPECT_TRUE(store.load().isEmpty());
    store.record("navigation.files");
    // The time is still the clock's first reading, so the load() above did not consult the clock.
    EXPECT_EQ(stored(), nlohmann::json::parse(R"([{"actionID":"navigation.files","recordedAt":100.5}])"));
}

INSTANTIATE_TEST_SUITE_P(
    BadValues, CommandRecentsBadValueTest,
    ::testing::Values(BadValue{"notJSON", "not json"}, BadValue{"object", R"({"actionID":"a","recordedAt":1})"},
                      BadValue{"idAsObject", R"([{"actionID":{"raw":"a"},"recordedAt":1}])"},
                      BadValue{"dateAsString", R"([{"actionID":"a","recordedAt":"1"}])"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// Recents are not the user's work: one element that cannot be read empties the list, nothing is
// copied aside, and the next record stores a list of one.
TEST_F(CommandRecentsStoreTest, OneElementThatCannotBeReadEmptiesTheListUntilTheNextRecord)
{
    storeBytes(R"([{"actionID":"a","recordedAt":1},{"actionID":"b"},{"actionID":"c","recordedAt":3}])");
    EXPECT_TRUE(store.load().isEmpty());
    store.record("navigation.files");
    EXPECT_EQ(stored(), nlohmann::json::parse(R"([{"actionID":"navigation.files","recordedAt":100.5}])"));
    EXPECT_FALSE(defaults.contains(CommandRecentsStore::key() + ".unreadable"));
}

TEST_F(CommandRecentsStoreTest, AValueThatIsNotDataReadsAsEmpty)
{
    // Stored as data, this text would be a readable list; it is the type of the value that makes
    // it unreadable.
    ASSERT_TRUE(defaults.setString(CommandRecentsStore::key(), R"([{"actionID":"a","recordedAt":1}])"));
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_TRUE(CommandRecentsStore(&defaults).load().isEmpty());
}

TEST_F(CommandRecentsStoreTest, ReadsWhatOthersWroteAsItIsAndTrimsOnTheNextRecord)
{
    nlohmann::json list = nlohmann::json::array();
    // Index 3 repeats c1, and each element carries an extra key that reading has to tolerate.
    for (int i = 0; i < 20; ++i)
        list.push_back({{"actionID", i == 3 ? "c1" : "c" + std::to_string(i)}, {"recordedAt", i}, {"extra", true}});
    storeBytes(QByteArray::fromStdString(list.dump()));
    EXPECT_EQ(ids().size(), 20);
    EXPECT_EQ(ids().count("c1"), 2);
    store.record("new");
    // The new entry and the elements at indices 0 to 13 make fifteen, so both c1, at 1 and 3,
    // survive the trim.
    EXPECT_EQ(ids().size(), 15);
    EXPECT_EQ(ids().count("c1"), 2); // a repetition of another id stays
}

} // namespace
} // namespace quorvel

// The recent payloads kept in the user defaults.
#include "tools/push-privacy/PushHistoryStore.h"

#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvel::test {
namespace {

// The tests use this key to read and plant raw values behind the store's back, so it has to match
// the key the store uses.
const QString key = QStringLiteral("Quorvel.Push.recents");

// Member order matters: the defaults file lies in dir and the store is built on defaults.
// Destruction runs in reverse, so the directory outlives both.
struct StoreFixture {
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    PushHistoryStore store{defaults};

    // Unwraps two layers: a failed read and an absent value both end up as empty bytes. Tests that
    // must tell them apart ask defaults directly.
    QByteArray stored() const { return defaults.data(key).value_or(std::nullopt).value_or(QByteArray()); }
    // Renders the loaded list as "payload@app" in stored order, so one comparison covers content,
    // order and length.
    QStringList payloads() const
    {
        QStringList list;
        for (const PushHistoryEntry& entry : store.load())
            list << entry.payload + "@" + entry.bundleIdentifier;
        return list;
    }
    // Entry i has payload "i" and is i seconds older than the first, so the list starts with the
    // newest. It goes through save, which writes any count, so a test can plant a list longer than
    // the limit.
    void fill(int count, const QString& app = QStringLiteral("com.example.Notes"))
    {
        QList<PushHistoryEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.append({QUuid::createUuid(), QString::number(i), app, "iPhone 15",
                            QDateTime::fromSecsSinceEpoch(1700000000 - i, Qt::UTC)});
        store.save(entries);
    }
};

TEST(PushHistoryStoreTest, writesTheDocumentedJSONAndReadsItBack)
{
    StoreFixture f;
    // Given in lower case on purpose: the stored form expected below is upper case and has no
    // braces.
    const QUuid id = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    // 2001-01-02 00:00:01.5 UTC: 86401.5 s after the reference date.
    const QDateTime sentAt = QDateTime::fromMSecsSinceEpoch(978307200000 + 86401500, Qt::UTC);
    const PushHistoryEntry entry{id, "{\"aps\":{}}\n", "com.example.Notes", "iPhone 15 Pro", sentAt};
    f.store.save({entry});

    const QByteArray bytes = f.stored();
    const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    // Compares parsed values, so neither key order nor spacing is fixed. The date must be a number
    // of seconds with its fraction kept.
    EXPECT_EQ(json[0], nlohmann::json::parse(R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
        "payload":"{\"aps\":{}}\n","bundleIdentifier":"com.example.Notes","simulatorName":"iPhone 15 Pro",
        "sentAt":86401.5})"));
    // The whole entry must survive the round trip, including the half second and the line break in
    // the payload.
    EXPECT_EQ(f.store.load(), QList<PushHistoryEntry>({entry}));
}

TEST(PushHistoryStoreTest, readsWhatOthersWroteInAnyKeyOrderWithExtraKeys)
{
    StoreFixture f;
    // Differs from what the store writes in three ways: key order, an unknown member and a
    // lower-case identifier. All three must be accepted.
    f.defaults.setData(key, R"([{"sentAt":0,"extra":true,"simulatorName":"iPad","bundleIdentifier":"b",
        "payload":"p","id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427"}])");
    const QList<PushHistoryEntry> entries = f.store.load();
    ASSERT_EQ(entries.size(), 1);
    // Zero seconds is the reference date itself, midnight UTC on 1 January 2001.
    EXPECT_EQ(entries[0].sentAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(entries[0].simulatorName, QStringLiteral("iPad"));
}

TEST(PushHistoryStoreTest, anUnreadableValueOrEntryReadsAsNothingAndLeavesTheValue)
{
    const QByteArray good = R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","payload":"p","bundleIdentifier":"b",
        "simulatorName":"s","sentAt":1})";
    // An entry that cannot be read costs only itself.
    {
        StoreFixture f;
        // One good entry followed by the bare number 1: load gives one entry, and the stored bytes
        // keep both.
        const QByteArray bytes = "[" + good + ",1]";
        f.defaults.setData(key, bytes);
        EXPECT_EQ(f.store.load().size(), 1);
        EXPECT_EQ(f.stored(), bytes) << "nothing repaired or rewritten";
    }
    // The first two values are unusable as a whole. The others are arrays whose single entry has a
    // missing member, a member of the wrong type or a braced identifier, so they load as empty
    // too.
    const std::vector<std::pair<const char*, QByteArray>> rows{
        {"notJSON", "recents"},
        {"notAnArray", "{}"},
        {"sentAtAsText", R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","payload":"p","bundleIdentifier":"b",
            "simulatorName":"s","sentAt":"1"}])"},
        {"missingName", R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","payload":"p","bundleIdentifier":"b",
            "sentAt":1}])"},
        {"bracedUUID", R"([{"id":"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}","payload":"p","bundleIdentifier":"b",
            "simulatorName":"s","sentAt":1}])"},
        {"payloadNotText", R"([{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","payload":{},"bundleIdentifier":"b",
            "simulatorName":"s","sentAt":1}])"},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        StoreFixture f;
        f.defaults.setData(key, bytes);
        EXPECT_TRUE(f.store.load().isEmpty());
        EXPECT_EQ(f.stored(), bytes) << "nothing repaired or rewritten";
    }
    StoreFixture wrongType;
    // Stores a string where the store expects data, so the read fails on the type before any JSON
    // is parsed.
    wrongType.defaults.setString(key, "recents");
    EXPECT_TRUE(wrongType.store.load().isEmpty());
    EXPECT_EQ(wrongType.defaults.string(key).value(), std::optional<QString>("recents"));
    // The next change of the list replaces what could not be read.
    wrongType.store.insert("p", "b", "s");
    // The unreadable value counted as an empty list, so the new entry is the only one.
    EXPECT_EQ(wrongType.payloads(), QStringList({"p@b"}));
}

// Payload and app together decide whether an entry is the same. The simulator does not count, and
// neither identifier nor date is carried over from the replaced entry.
TEST(PushHistoryStoreTest, insertMovesTheSamePayloadForTheSameAppToTheFront)
{
    StoreFixture f;
    f.store.insert("one", "com.a", "iPhone");
    f.store.insert("two", "com.a", "iPhone");
    f.store.insert("one", "com.b", "iPhone"); // another app: its own entry
    f.store.insert("one ", "com.a", "iPhone"); // white space makes another payload
    EXPECT_EQ(f.payloads(), QStringList({"one @com.a", "one@com.b", "two@com.a", "one@com.a"}));

    // Inserts go to the front, so the last entry is the first one made, "one" for com.a. The next
    // insert is expected to replace it.
    const PushHistoryEntry older = f.store.load().last();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    f.store.insert("one", "com.a", "iPad"); // another simulator replaces it all the same
    const QList<PushHistoryEntry> entries = f.store.load();
    EXPECT_EQ(f.payloads(), QStringList({"one@com.a", "one @com.a", "one@com.b", "two@com.a"}));
    // The replacement is a new entry with its own identifier, not the old one moved.
    EXPECT_NE(entries[0].id, older.id);
    EXPECT_EQ(entries[0].simulatorName, QStringLiteral("iPad"));
    // The date is stored as fractional seconds, so one millisecond is allowed for rounding on the
    // way back.
    EXPECT_GE(entries[0].sentAt.toMSecsSinceEpoch(), before.toMSecsSinceEpoch() - 1);

    // Canonically equivalent spellings are the same payload.
    f.store.insert(QStringLiteral("caf\u00E9"), "com.a", "iPhone");
    f.store.insert(QStringLiteral("cafe\u0301"), "com.a", "iPhone");
    // Four entries plus one: the second spelling replaced the first, otherwise there would be six.
    EXPECT_EQ(f.store.load().size(), 5);
    // The spelling inserted last is kept as typed; normalization serves the comparison only.
    EXPECT_EQ(f.store.load()[0].payload, QStringLiteral("cafe\u0301"));
}

TEST(PushHistoryStoreTest, keepsTwentyFiveAndCutsLongerStoredListsOnlyWhenReading)
{
    StoreFixture f;
    f.fill(30);
    EXPECT_EQ(f.store.load().size(), 25);
    EXPECT_EQ(nlohmann::json::parse(f.stored().toStdString()).size(), 30u) << "the cut is not written back";
    // Payloads run from "0" to "29" with the newest first, so the 25 kept end at "24".
    EXPECT_EQ(f.store.load().last().payload, QStringLiteral("24"));

    // Replaces the 30 entries with exactly the limit, so the insert below has to push one out.
    f.fill(25);
    f.store.insert("new", "com.example.Notes", "iPhone");
    const QList<PushHistoryEntry> entries = f.store.load();
    ASSERT_EQ(entries.size(), 25);
    EXPECT_EQ(entries.first().payload, QStringLiteral("new"));
    EXPECT_EQ(entries.last().payload, QStringLiteral("23")) << "the oldest went";
    // Unlike load, insert writes the shortened list back.
    EXPECT_EQ(nlohmann::json::parse(f.stored().toStdString()).size(), 25u);
}

TEST(PushHistoryStoreTest, removeRewritesAndClearRemovesTheKey)
{
    StoreFixture f;
    f.store.insert("a", "com.a", "s");
    f.store.insert("b", "com.a", "s");
    // Index 1 is "a", since "b" was inserted later and stands in front of it.
    f.store.remove(f.store.load()[1].id);
    EXPECT_EQ(f.payloads(), QStringList({"b@com.a"}));

    // An unknown identifier still writes the list back (here: cleaned of an over-long tail).
    f.fill(27);
    // The list is loaded, cut from 27 to 25, and written back although no entry matched.
    f.store.remove(QUuid::createUuid());
    EXPECT_EQ(nlohmann::json::parse(f.stored().toStdString()).size(), 25u);

    f.store.clear();
    EXPECT_FALSE(f.defaults.contains(key)) << "the key goes, not an empty list";
    EXPECT_TRUE(f.store.load().isEmpty());
}

} // namespace
} // namespace quorvel::test

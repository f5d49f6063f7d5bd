// Favourite preference keys in Quorvel's own defaults: the stored bytes, the limits, the eviction
// order and the one-time copy of a document that cannot be read.
#include "tools/user-defaults/UserDefaultsFavoritesStore.h"

#include "TestSupport.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace quorvel::test {
namespace {

using Store = UserDefaultsFavoritesStore;

// The order of the members matters: the store is built from the defaults, and the defaults from a
// path in the folder. They are destroyed in reverse, so the folder outlasts both of its users.
struct FavoritesFixture {
    TempDir folder;
    std::unique_ptr<UserDefaults> defaults =
        std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("Quorvel.plist")));
    Store store{*defaults};

    // Parses the stored bytes, or gives a null JSON value when the key holds no data. Both layers
    // of the result are checked before it is read. Bytes that are not JSON throw and fail the
    // test.
    nlohmann::json document() const
    {
        const auto bytes = defaults->data(Store::key);
        return bytes && *bytes ? nlohmann::json::parse((*bytes)->toStdString()) : nlohmann::json();
    }
    // Quits and launches again over the same file.
    void relaunch()
    {
        // The store was built from the object this assignment destroys, so it has to be rebuilt
        // straight afterwards and not be used in between.
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("Quorvel.plist")));
        store = Store(*defaults);
    }
};

// The parentheses of this call keep the commas of a braced list together; a bare braced list would
// be split into several arguments by EXPECT_EQ.
QSet<QString> setOf(std::initializer_list<QString> keys)
{
    return QSet<QString>(keys);
}

TEST(UserDefaultsFavoritesStoreTest, togglesArePerAppKeptInOrderAndStoredAsCompactJSONData)
{
    FavoritesFixture f;
    EXPECT_TRUE(f.store.favorites("com.example.Notes").isEmpty());
    // toggle returns the app's whole set after the change, so a caller needs no second read.
    EXPECT_EQ(f.store.toggle("Volume", "com.example.Notes"), setOf({"Volume"}));
    EXPECT_EQ(f.store.toggle("", "com.example.Notes"), setOf({"Volume", ""})) << "the empty key is a key";
    EXPECT_EQ(f.store.toggle("volume", "com.example.Notes"), setOf({"Volume", "", "volume"})) << "exact comparison";
    EXPECT_EQ(f.store.toggle("Volume", "com.example.Shop"), setOf({"Volume"}));

    const auto stored = f.defaults->data(Store::key);
    ASSERT_TRUE(stored && *stored) << "JSON bytes, not a string";
    // Compared byte for byte, so the order counts: schemaVersion comes before favorites, where a
    // JSON object with sorted keys would put it last, and an app's keys stand in the order they
    // were added.
    EXPECT_EQ(**stored, QByteArray(R"({"schemaVersion":1,"favorites":{"com.example.Notes":["Volume","","volume"],)"
                                  R"("com.example.Shop":["Volume"]}})"));

    f.relaunch();
    EXPECT_EQ(f.store.favorites("com.example.Notes"), setOf({"Volume", "", "volume"}));
    EXPECT_EQ(f.store.toggle("Volume", "com.example.Notes"), setOf({"", "volume"}));
    EXPECT_EQ(f.store.toggle("", "com.example.Notes"), setOf({"volume"}));
    EXPECT_EQ(f.store.toggle("volume", "com.example.Notes"), QSet<QString>());
    // Parsed before comparing, so here the order of the members does not matter.
    EXPECT_EQ(f.document(), nlohmann::json::parse(R"({"schemaVersion":1,"favorites":{"com.example.Shop":["Volume"]}})"))
        << "an app without keys leaves the document";
    EXPECT_EQ(f.store.favorites("com.example.Shop"), setOf({"Volume"})) << "apps never share keys";
}

TEST(UserDefaultsFavoritesStoreTest, anAppKeepsItsNewest200Keys)
{
    FavoritesFixture f;
    for (int i = 0; i < 200; ++i)
        f.store.toggle(QStringLiteral("key%1").arg(i), "com.example.Notes");
    // The loop filled the list to its limit with key0 to key199. This 201st key pushes out key0
    // and leaves key1 to key199 plus the new one, again 200.
    const QSet<QString> after = f.store.toggle("newest", "com.example.Notes");
    EXPECT_EQ(after.size(), 200);
    EXPECT_TRUE(after.contains("newest"));
    EXPECT_FALSE(after.contains("key0")) << "the oldest goes";
    EXPECT_TRUE(after.contains("key1"));
    const nlohmann::json document = f.document();
    const auto& list = document["favorites"]["com.example.Notes"];
    // The list is stored oldest first, and that position is the sole record of age. Sorting it
    // would change which key is dropped next.
    EXPECT_EQ(list.front(), "key1");
    EXPECT_EQ(list.back(), "newest");
}

TEST(UserDefaultsFavoritesStoreTest, past100AppsTheFirstByIdentifierGoesButNeverTheOneChanged)
{
    FavoritesFixture f;
    // Written out of order, so the document's order is not the eviction order.
    for (int i = 100; i >= 1; --i)
        f.store.toggle("k", QStringLiteral("app.%1").arg(i, 3, 10, QLatin1Char('0')));
    // Exactly 100 apps are still within the limit. The zero padding makes the order of the texts
    // the same as the order of the numbers.
    ASSERT_EQ(f.document()["favorites"].size(), 100u);

    // The 101st app. app.001 was the last one added by the loop, yet it is the one that goes, so
    // eviction follows the identifier and not the age.
    f.store.toggle("k", "app.050b");
    EXPECT_EQ(f.document()["favorites"].size(), 100u);
    EXPECT_FALSE(f.document()["favorites"].contains("app.001")) << "sorts first";
    EXPECT_TRUE(f.document()["favorites"].contains("app.050b"));

    // The app being changed sorts first: the next one goes.
    f.store.toggle("k", "a.first");
    // "a.first" sorts before "app.002" because "." comes before "p". Without the exception for the
    // app being changed, the toggle would evict its own new entry.
    EXPECT_TRUE(f.document()["favorites"].contains("a.first"));
    EXPECT_FALSE(f.document()["favorites"].contains("app.002"));
    EXPECT_EQ(f.document()["favorites"].size(), 100u);
}

struct UnreadableCase {
    const char* name;
    // A whole property list value and not just bytes, so that a row can also store the wrong type.
    PlistValue stored;
};

class UnreadableFavoritesTest : public ::testing::TestWithParam<UnreadableCase> { };

TEST_P(UnreadableFavoritesTest, isCopiedAsideOnceAndReplacedByTheNextToggleAndALaterOneKeptBesideIt)
{
    FavoritesFixture f;
    const PlistValue& stored = GetParam().stored;
    // The store exists already when the value is put in place, so it has to read the defaults when
    // it is asked and not when it is built.
    ASSERT_TRUE(f.defaults->setObject(Store::key, stored));
    EXPECT_TRUE(f.store.favorites("com.example.Notes").isEmpty());
    EXPECT_EQ(f.defaults->object(Store::unreadableKey), stored) << "kept unchanged";
    EXPECT_EQ(f.defaults->object(Store::key), stored) << "reading changes nothing else";

    // The toggle starts from an empty document. Nothing is salvaged from the unreadable one, whose
    // copy must already be set aside before the original is overwritten.
    EXPECT_EQ(f.store.toggle("k", "com.example.Notes"), setOf({"k"}));
    EXPECT_EQ(f.document(), nlohmann::json::parse(R"({"schemaVersion":1,"favorites":{"com.example.Notes":["k"]}})"));
    EXPECT_EQ(f.defaults->object(Store::unreadableKey), stored);

    // A later unreadable value never replaces the first copy: it is kept beside it, once.
    ASSERT_TRUE(f.defaults->setString(Store::key, "later"));
    // Read twice on purpose: the second read meets the same value and has to recognise the copy it
    // already made. Otherwise each read would add another, starting with "-3".
    EXPECT_TRUE(f.store.favorites("com.example.Notes").isEmpty());
    EXPECT_TRUE(f.store.favorites("com.example.Notes").isEmpty());
    EXPECT_EQ(f.defaults->object(Store::unreadableKey), stored);
    EXPECT_EQ(f.defaults->object(Store::unreadableKey + "-2"), PlistValue(QStringLiteral("later")));
    EXPECT_FALSE(f.defaults->contains(Store::unreadableKey + "-3"));
}

// Each row breaks one rule and keeps the rest. The string holds valid JSON but is not stored as
// data, the second document is well formed but has another version, and one key that is no string
// spoils the whole document. In the last row the byte 0xff cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Documents, UnreadableFavoritesTest,
    ::testing::Values(
        UnreadableCase{"aString", PlistValue(QStringLiteral(R"({"schemaVersion":1,"favorites":{}})"))},
        UnreadableCase{"schemaVersion2", PlistValue(QByteArray(R"({"schemaVersion":2,"favorites":{"a":["k"]}})"))},
        UnreadableCase{"noFavorites", PlistValue(QByteArray(R"({"schemaVersion":1})"))},
        UnreadableCase{"noVersion", PlistValue(QByteArray(R"({"favorites":{}})"))},
        UnreadableCase{"notJSON", PlistValue(QByteArray("{schemaVersion"))},
        UnreadableCase{"keyNotAString", PlistValue(QByteArray(R"({"schemaVersion":1,"favorites":{"a":[1]}})"))},
        UnreadableCase{"badUtf8", PlistValue(QByteArray("{\"schemaVersion\":1,\"favorites\":{\"\xff\":[]}}"))}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvel::test

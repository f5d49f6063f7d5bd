// The favourite and recent URLs as the user defaults hold them: the stored bytes, the duplicate
// rules, blank labels, the cut at 25, unreadable values and the one copy kept of bad favourites.
#include "DeepLinkTestSupport.h"

#include "tools/deep-links/DeepLinkFavoriteStore.h"
#include "tools/deep-links/DeepLinkHistoryStore.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Both stores write to one defaults file under different keys, and the history store takes its
// time from the clock member. Tests move that clock by hand, so stored times can be compared
// exactly.
class Stores : public ::testing::Test {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    // This is 10.5 seconds after the start of 2001 in UTC, which the history store writes as 10.5.
    // The half second shows that fractions survive storage.
    QDateTime clock = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), QTimeZone::utc()).addMSecs(500);
    DeepLinkFavoriteStore favorites{&defaults};
    // The closure reads clock through this at the time of the call, so a later assignment to clock
    // affects the next record without rebuilding the store.
    DeepLinkHistoryStore history{&defaults, [this] {
                                     return clock;
                                 }};

    // An absent key gives a readable marker instead of an empty value, so a failed comparison
    // tells a missing entry from an empty one.
    QByteArray stored(const QString& key) const { return defaults.data(key).value().value_or("(absent)"); }
    QStringList favoriteURLs() const
    {
        QStringList urls;
        for (const DeepLinkFavorite& favorite : favorites.load())
            urls << favorite.urlString + (favorite.label ? " [" + *favorite.label + "]" : QString());
        return urls;
    }
    QStringList recentURLs() const
    {
        QStringList urls;
        for (const DeepLinkHistoryEntry& entry : history.load())
            urls << entry.urlString;
        return urls;
    }
};

// MARK: favourites

TEST_F(Stores, FavoritesAreStoredAsCompactJSONWithUpperCaseIdsAndNoEmptyLabel)
{
    ASSERT_TRUE(favorites.add("myapp://one", std::nullopt));
    ASSERT_TRUE(favorites.add("myapp://two", QStringLiteral("  Two  ")));
    // This label consists of a space, a tab and a Unicode line separator. It counts as blank, so
    // the third record is expected to have no label key at all.
    ASSERT_TRUE(favorites.add("myapp://three", QStringLiteral(" \t\u2028")));
    const QList<DeepLinkFavorite> loaded = favorites.load();
    ASSERT_EQ(loaded.size(), 3);
    // The ids are made by the store, so the expected text takes them from the loaded list.
    // Everything else is spelled out, including the key order and the lack of spaces.
    const QByteArray expected = "[{\"id\":\"" + loaded[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()
        + "\",\"urlString\":\"myapp://one\"},{\"id\":\""
        + loaded[1].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()
        + "\",\"urlString\":\"myapp://two\",\"label\":\"Two\"},{\"id\":\""
        + loaded[2].id.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "\",\"urlString\":\"myapp://three\"}]";
    EXPECT_EQ(stored(DeepLinkFavoriteStore::key()), expected);
    EXPECT_EQ(favoriteURLs(), (QStringList{"myapp://one", "myapp://two [Two]", "myapp://three"}));
}

TEST_F(Stores, AnEqualURLIsADuplicateButAnotherLetterCaseIsNot)
{
    ASSERT_TRUE(favorites.add("myapp://Item", std::nullopt));
    const QByteArray before = stored(DeepLinkFavoriteStore::key());
    EXPECT_FALSE(favorites.add("myapp://Item", QStringLiteral("again")));
    EXPECT_EQ(stored(DeepLinkFavoriteStore::key()), before) << "a refused add writes nothing";
    // Canonically equal spellings are the same text; another case is another URL.
    EXPECT_FALSE(favorites.add(QString::fromUtf16(u"myapp://Ite\u006D"), std::nullopt));
    ASSERT_TRUE(favorites.add(QString::fromUtf16(u"myapp://caf\u00E9"), std::nullopt));
    EXPECT_FALSE(favorites.add(QString::fromUtf16(u"myapp://cafe\u0301"), std::nullopt));
    EXPECT_TRUE(favorites.add("myapp://item", std::nullopt));
    EXPECT_TRUE(favorites.add(" myapp://item", std::nullopt)) << "the store neither trims nor validates";
    // The four are Item, the composed café, item and the item with a leading space; the three
    // refused adds left nothing behind.
    EXPECT_EQ(favorites.load().size(), 4);
}

TEST_F(Stores, UpdatingLabelsAndURLsFollowsTheDuplicateRule)
{
    ASSERT_TRUE(favorites.add("myapp://a", QStringLiteral("A")));
    ASSERT_TRUE(favorites.add("myapp://b", std::nullopt));
    const QList<DeepLinkFavorite> loaded = favorites.load();
    // The ids are taken before any edit, because they are the handle for the later calls and the
    // last check relies on b still having the same one.
    const QUuid a = loaded[0].id;
    const QUuid b = loaded[1].id;

    favorites.updateLabel(b, QStringLiteral(" Bee "));
    // A blank label clears the old one: A had the label "A" and is listed without brackets
    // afterwards.
    favorites.updateLabel(a, QStringLiteral("   "));
    EXPECT_EQ(favoriteURLs(), (QStringList{"myapp://a", "myapp://b [Bee]"}));

    // The duplicate check leaves out the favourite being edited. Setting a to its present URL
    // succeeds, while b's URL is refused; an id that is not in the list is refused too.
    EXPECT_FALSE(favorites.updateURL(a, "myapp://b")) << "another favourite's URL";
    EXPECT_TRUE(favorites.updateURL(a, "myapp://a")) << "its own URL";
    EXPECT_TRUE(favorites.updateURL(a, "myapp://A"));
    EXPECT_FALSE(favorites.updateURL(QUuid::createUuid(), "myapp://z"));
    EXPECT_EQ(favoriteURLs(), (QStringList{"myapp://A", "myapp://b [Bee]"}));

    // Edits aimed at an unknown id must leave the stored bytes as they are, ids and order
    // included.
    const QByteArray before = stored(DeepLinkFavoriteStore::key());
    favorites.updateLabel(QUuid::createUuid(), QStringLiteral("nobody"));
    favorites.remove(QUuid::createUuid());
    EXPECT_EQ(stored(DeepLinkFavoriteStore::key()), before);
    favorites.remove(a);
    EXPECT_EQ(favoriteURLs(), QStringList{"myapp://b [Bee]"});
    EXPECT_EQ(favorites.load()[0].id, b) << "ids never change";
}

TEST_F(Stores, StoredFavoritesThatDoNotDecodeReadAsNoneAndAreCopiedOnceBeforeTheNextSave)
{
    const QString id = "0F6A1F1E-2B3C-4D5E-8F90-A1B2C3D4E5F6";
    // One stored value and whether it decodes. A single bad record makes the whole list
    // unreadable, so readable covers the value as a whole.
    struct Row {
        const char* name;
        PlistValue value;
        bool readable;
    };
    // The first row shows that lower-case ids and a null label are accepted on reading, although
    // the store itself writes upper-case ids and omits the label. The last row must stay last,
    // since the check after the loop expects its value in the copy.
    const std::vector<Row> rows{
        {"lower-case ids",
         PlistValue(QByteArray("[{\"id\":\"" + id.toLower().toUtf8() + "\",\"urlString\":\"a://x\",\"label\":null}]")),
         true},
        {"not JSON", PlistValue(QByteArray("[{\"id\":")), false},
        {"not UTF-8", PlistValue(QByteArray("[{\"id\":\"\xff\"}]")), false},
        {"an object, not an array", PlistValue(QByteArray("{}")), false},
        {"a record without its URL", PlistValue(QByteArray("[{\"id\":\"" + id.toUtf8() + "\"}]")), false},
        {"an id that is no UUID",
         PlistValue(QByteArray("[{\"id\":\"{" + id.toUtf8() + "}\",\"urlString\":\"a://x\"}]")), false},
        {"a label that is no text",
         PlistValue(QByteArray("[{\"id\":\"" + id.toUtf8() + "\",\"urlString\":\"a://x\",\"label\":3}]")), false},
        {"text instead of data", PlistValue(QStringLiteral("[]")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An existing copy is not replaced, so a leftover from the previous row would hide whether
        // this row made its own.
        defaults.remove(DeepLinkFavoriteStore::unreadableKey());
        ASSERT_TRUE(defaults.setObject(DeepLinkFavoriteStore::key(), row.value));
        EXPECT_EQ(favorites.load().size(), row.readable ? 1 : 0);
        EXPECT_EQ(defaults.object(DeepLinkFavoriteStore::key()), row.value) << "reading changes nothing";
        EXPECT_FALSE(defaults.contains(DeepLinkFavoriteStore::unreadableKey()));

        // The copy is made by the save, not by the load before it. With a readable value the new
        // favourite joins the old one, giving two; with an unreadable one it stands alone and the
        // old value moves to the copy.
        ASSERT_TRUE(favorites.add("myapp://new", std::nullopt));
        EXPECT_EQ(favorites.load().size(), row.readable ? 2 : 1);
        EXPECT_EQ(defaults.object(DeepLinkFavoriteStore::unreadableKey()),
                  row.readable ? std::nullopt : std::optional<PlistValue>(row.value));
    }

    // The first copy is kept: a second bad value never replaces it, and goes beside it.
    ASSERT_TRUE(defaults.setData(DeepLinkFavoriteStore::key(), "second bad value"));
    // No favourite has this id, yet the call still saves, because the present value does not
    // decode. The bad bytes go to the key ending in "-2" and an empty array takes their place.
    favorites.remove(QUuid::createUuid());
    // This is the value of the loop's last row, the text "[]" rather than data, still held from
    // its pass.
    EXPECT_EQ(defaults.object(DeepLinkFavoriteStore::unreadableKey()), PlistValue(QStringLiteral("[]")));
    EXPECT_EQ(defaults.data(DeepLinkFavoriteStore::unreadableKey() + "-2"), QByteArray("second bad value"));
    EXPECT_EQ(stored(DeepLinkFavoriteStore::key()), "[]");
}

// MARK: recents

TEST_F(Stores, RecentsAreStoredNewestFirstWithSecondsSince2001)
{
    history.record("myapp://first");
    clock = clock.addSecs(60);
    history.record("myapp://second");
    const QList<DeepLinkHistoryEntry> loaded = history.load();
    ASSERT_EQ(loaded.size(), 2);
    // The clock moved by 60 seconds between the records, so the newer entry reads 70.5 against
    // 10.5, and it comes first.
    const QByteArray expected = "[{\"id\":\"" + loaded[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()
        + "\",\"urlString\":\"myapp://second\",\"openedAt\":70.5},{\"id\":\""
        + loaded[1].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()
        + "\",\"urlString\":\"myapp://first\",\"openedAt\":10.5}]";
    EXPECT_EQ(stored(DeepLinkHistoryStore::key()), expected);
    EXPECT_EQ(loaded[0].openedAt, clock);
}

TEST_F(Stores, RecordingAgainMovesTheURLToTheFrontWithANewIdAndTime)
{
    // Both are recorded at the same clock reading, so their order comes from the order of the
    // calls and not from comparing times.
    history.record("myapp://a");
    history.record("myapp://b");
    const QUuid oldId = history.load()[1].id;
    clock = clock.addSecs(5);
    history.record("myapp://a");
    const QList<DeepLinkHistoryEntry> loaded = history.load();
    EXPECT_EQ(recentURLs(), (QStringList{"myapp://a", "myapp://b"}));
    EXPECT_NE(loaded[0].id, oldId);
    EXPECT_EQ(loaded[0].openedAt, clock);
}

TEST_F(Stores, OnlyThe25NewestRecentsAreKept)
{
    for (int i = 1; i <= 26; ++i)
        history.record(QStringLiteral("myapp://%1").arg(i));
    const QStringList urls = recentURLs();
    ASSERT_EQ(urls.size(), 25);
    EXPECT_EQ(urls.first(), "myapp://26");
    EXPECT_EQ(urls.last(), "myapp://2");
}

TEST_F(Stores, UnreadableRecentsReadAsNoneAndTheNextRecordReplacesThem)
{
    // As with the favourites, one record with a missing or mistyped field makes the whole value
    // unreadable, and so does the wrong property list type.
    const std::vector<std::pair<const char*, PlistValue>> rows{
        {"not JSON", PlistValue(QByteArray("nope"))},
        {"a record without openedAt",
         PlistValue(QByteArray("[{\"id\":\"0F6A1F1E-2B3C-4D5E-8F90-A1B2C3D4E5F6\",\"urlString\":\"a://x\"}]"))},
        {"a date as text",
         PlistValue(QByteArray("[{\"id\":\"0F6A1F1E-2B3C-4D5E-8F90-A1B2C3D4E5F6\",\"urlString\":\"a://x\","
                               "\"openedAt\":\"2024-01-01T00:00:00Z\"}]"))},
        {"text instead of data", PlistValue(QStringLiteral("[]"))},
    };
    for (const auto& [name, value] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(defaults.setObject(DeepLinkHistoryStore::key(), value));
        EXPECT_TRUE(history.load().isEmpty());
        // Loading leaves the bad value in place; it goes when record writes a new list.
        EXPECT_EQ(defaults.object(DeepLinkHistoryStore::key()), value);
        history.record("myapp://fresh");
        EXPECT_EQ(recentURLs(), QStringList{"myapp://fresh"});
    }
    // Unlike favourites, recents are dropped without a copy.
    EXPECT_FALSE(defaults.contains(DeepLinkHistoryStore::key() + ".unreadable"));
}

TEST_F(Stores, RemovingARecentKeepsTheOthersInOrderAndLeavesFavoritesAlone)
{
    for (const char* url : {"myapp://a", "myapp://b", "myapp://c"})
        history.record(url);
    ASSERT_TRUE(favorites.add("myapp://b", std::nullopt));
    history.remove(history.load()[1].id);
    EXPECT_EQ(recentURLs(), (QStringList{"myapp://c", "myapp://a"}));
    EXPECT_EQ(favoriteURLs(), QStringList{"myapp://b"});
    history.remove(QUuid::createUuid());
    EXPECT_EQ(recentURLs(), (QStringList{"myapp://c", "myapp://a"}));
}

} // namespace

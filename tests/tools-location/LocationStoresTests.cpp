// Presets, recent locations and the JSON slot they share, over a defaults file of their own.
#include "tools/location/LocationHistoryStore.h"
#include "tools/location/LocationPresetStore.h"

#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using Code = LocationSimulationError::Code;

namespace {

// Checks the preset and recent-location stores against a real defaults file in a temporary
// directory. Both keep a whole list as JSON under one key and share the same rule for stored data
// they cannot read: it reads as empty, and the next write first copies it to a side key. Presets
// are unique by coordinate and keep their order; recent locations are ordered newest first and
// limited to 25. Coordinates passed to this helper must be in range, since the result is
// dereferenced unchecked.
SimulatedLocation location(double latitude, double longitude)
{
    return *SimulatedLocation::make(latitude, longitude);
}

class LocationStores : public ::testing::Test {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    // The history store reads this through its clock function, so a test moves time by assigning
    // to it.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    LocationPresetStore presets{LocationPersistence(&defaults, LocationPresetStore::key)};
    LocationHistoryStore history{LocationPersistence(&defaults, LocationHistoryStore::key), [this] {
                                     return now;
                                 }};

    QStringList labels() const
    {
        QStringList list;
        for (const LocationPreset& preset : presets.presets())
            list << preset.label;
        return list;
    }
};

} // namespace

TEST_F(LocationStores, PresetsAreTrimmedUniqueByCoordinateAndEditedInPlace)
{
    // The label is trimmed before the check, so spaces alone count as empty.
    EXPECT_EQ(presets.save(std::nullopt, "   ", location(1, 1)).error(), Code::emptyLabel);
    EXPECT_FALSE(defaults.contains(LocationPresetStore::key)) << "nothing is written for a blank label";
    ASSERT_TRUE(presets.save(std::nullopt, "  Home\n", location(48.137154, 11.576124)));
    ASSERT_TRUE(presets.save(std::nullopt, "Office", location(52.52, 13.405)));
    // The coordinate decides, not the label: "Again" is a new name and is still refused, while a
    // second "Home" at another place is accepted below.
    EXPECT_EQ(presets.save(std::nullopt, "Again", location(48.137154, 11.576124)).error(), Code::duplicatePreset);
    // The latitude differs by only 0.0000000001 degrees, which is enough for a separate preset.
    EXPECT_TRUE(presets.save(std::nullopt, "Home", location(48.1371540001, 11.576124))) << "no tolerance";
    EXPECT_EQ(labels(), QStringList({"Home", "Office", "Home"}));

    // A copy, because its id is still needed after the preset has been removed.
    const LocationPreset office = presets.presets()[1];
    // Passing an id edits that preset: it keeps its id and its place in the middle, and is left
    // out of the duplicate check.
    ASSERT_TRUE(presets.save(office.id, "Work", office.location)) << "its own coordinate is no duplicate";
    EXPECT_EQ(labels(), QStringList({"Home", "Work", "Home"}));
    EXPECT_EQ(presets.presets()[1].id, office.id);

    ASSERT_TRUE(presets.remove(office.id));
    EXPECT_EQ(presets.save(office.id, "Gone", location(0, 0)).error(), Code::presetNotFound);
    // The id is gone and the coordinate is taken, so both errors apply and the result shows which
    // is tested first.
    EXPECT_EQ(presets.save(office.id, "Gone", location(48.137154, 11.576124)).error(), Code::duplicatePreset)
        << "the duplicate check comes first";
    ASSERT_TRUE(presets.remove(QUuid::createUuid())) << "an unknown id is no error";
    EXPECT_EQ(labels(), QStringList({"Home", "Home"}));
}

TEST_F(LocationStores, PresetsAreStoredInTheirJSONForm)
{
    ASSERT_TRUE(presets.save(std::nullopt, "Home", location(48.1, -0.5)));
    const QByteArray stored = **defaults.data(LocationPresetStore::key);
    const nlohmann::json document = nlohmann::json::parse(stored.toStdString());
    ASSERT_EQ(document.size(), 1u);
    const QString id = QString::fromStdString(document[0]["id"].get<std::string>());
    // Ids are stored in upper case and without braces: 32 hex digits and 4 hyphens make 36
    // characters.
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(document[0]["label"], "Home");
    EXPECT_EQ(document[0]["coordinate"], nlohmann::json::parse(R"({"latitude":48.1,"longitude":-0.5})"));
    EXPECT_FALSE(stored.contains(' ')) << "compact";
}

TEST_F(LocationStores, RecentLocationsKeepTheNewest25OnceEach)
{
    // 26 locations go in, from 0,0 to 25,25, so exactly one has to drop out. The clock moves a
    // second each time to give every entry its own time.
    for (int i = 0; i < 26; ++i) {
        now = now.addSecs(1);
        ASSERT_TRUE(history.record(location(i, i)));
    }
    QList<LocationHistoryEntry> entries = history.entries();
    ASSERT_EQ(entries.size(), 25);
    EXPECT_EQ(entries.first().location, location(25, 25));
    EXPECT_EQ(entries.last().location, location(1, 1)) << "the oldest fell off";

    // Newest first, the list starts 25, 24, 23, 22, so index 3 is the location recorded again
    // below.
    const QUuid oldID = entries[3].id;
    now = now.addSecs(60);
    // Recording a known location replaces its entry: it moves to the front with a new id and time,
    // and the count stays at 25.
    ASSERT_TRUE(history.record(location(22, 22)));
    entries = history.entries();
    EXPECT_EQ(entries.size(), 25);
    EXPECT_EQ(entries.first().location, location(22, 22));
    EXPECT_NE(entries.first().id, oldID);
    EXPECT_EQ(entries.first().setAt, now);
    EXPECT_EQ(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.location == location(22, 22); }), 1);

    ASSERT_TRUE(history.remove(entries.first().id));
    EXPECT_EQ(history.entries().size(), 24);
}

TEST_F(LocationStores, ReadsDatesFromThe2001ReferenceDate)
{
    // Dates are stored as seconds since 2001-01-01 UTC. The 0.25 shows that fractions survive as
    // milliseconds.
    defaults.setData(
        LocationHistoryStore::key,
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","coordinate":{"latitude":1,"longitude":2},"setAt":0.25}])");
    const QList<LocationHistoryEntry> entries = history.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].setAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 250), Qt::UTC));
}

TEST_F(LocationStores, UnreadableListsReadEmptyAndAreSetAsideOnceBeforeASave)
{
    // One bad field makes the whole list unreadable, not just its entry. The last case would be a
    // valid empty list if stored as data; as a string it has the wrong type.
    const struct {
        const char* name;
        PlistValue stored;
    } cases[] = {
        {"not JSON", PlistValue(QByteArray("{"))},
        {"a blank label",
         PlistValue(QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","label":" ",)"
                               R"("coordinate":{"latitude":1,"longitude":2}}])"))},
        {"a coordinate out of range",
         PlistValue(QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
                               R"("label":"A","coordinate":{"latitude":91,"longitude":2}}])"))},
        {"a bad id",
         PlistValue(QByteArray(R"([{"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","label":"A",)"
                               R"("coordinate":{"latitude":1,"longitude":2}}])"))},
        {"a string, not data", PlistValue(QStringLiteral("[]"))},
    };
    for (const auto& c : cases) {
        // Both keys are emptied each round. A copy left from the previous case would push the next
        // one to a numbered key.
        defaults.remove(LocationPresetStore::key);
        defaults.remove(LocationPresetStore::key + ".unreadable");
        defaults.setObject(LocationPresetStore::key, c.stored);
        EXPECT_TRUE(presets.presets().isEmpty()) << c.name;
        EXPECT_EQ(defaults.object(LocationPresetStore::key), c.stored) << c.name << ": reading changes nothing";
        // The save starts from an empty list, so the new preset is the only one afterwards and the
        // old value survives only under the side key.
        ASSERT_TRUE(presets.save(std::nullopt, "New", location(3, 3))) << c.name;
        EXPECT_EQ(defaults.object(LocationPresetStore::key + ".unreadable"), c.stored) << c.name;
        EXPECT_EQ(labels(), QStringList({"New"})) << c.name;
    }

    // A second unreadable value does not replace the first copy: it is kept beside it.
    const PlistValue first = *defaults.object(LocationPresetStore::key + ".unreadable");
    // The first side key is still taken, so this value goes to the next name, with "-2" added.
    defaults.setData(LocationPresetStore::key, "garbage");
    ASSERT_TRUE(presets.save(std::nullopt, "Newer", location(4, 4)));
    EXPECT_EQ(defaults.object(LocationPresetStore::key + ".unreadable"), first);
    EXPECT_EQ(defaults.data(LocationPresetStore::key + ".unreadable-2"), QByteArray("garbage"));

    // The recent locations share the slot and its rule.
    defaults.setData(LocationHistoryStore::key, "[1]");
    EXPECT_TRUE(history.entries().isEmpty());
    ASSERT_TRUE(history.record(location(5, 5)));
    EXPECT_EQ(defaults.data(LocationHistoryStore::key + ".unreadable"), QByteArray("[1]"));
}

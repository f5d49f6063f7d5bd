// A detached tool panel's place: its stored form relative to its display, the checks that decide
// whether it comes back after a restart, and the store in the user defaults.

#include "panels/ToolPanelPlacement.h"
#include "panels/ToolPanelPlacementStore.h"
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

using Detached = ToolPanelPlacement::Detached;

// A 1440 × 900 display whose visible frame starts at y 25 and is 875 tall, and one to its right.
const ScreenArea laptop{7, Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)};
// Starts where the laptop ends, at x 1440. Its visible frame reaches up to y 1050 of 1080, so the
// top 30 points are outside it.
const ScreenArea external{9, Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1050)};
const std::vector<ScreenArea> screens{laptop, external};

// The defaults describe the laptop, so a case spells out only what it changes.
PersistedToolPanelPlacement persisted(double relativeX, double relativeTop, double height = 400,
                                      std::uint32_t displayID = 7, double width = 1440, double screenHeight = 900)
{
    return {displayID, width, screenHeight, relativeX, relativeTop, height};
}

TEST(ToolPanelPlacement, RestoresOnlyWhatStillFitsADisplayOfNow)
{
    // Comparisons with NaN are false, so a check that only rejects values below 0 or above 1 would
    // let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ToolPanelPlacement attached;
    const struct {
        const char* name;
        std::optional<PersistedToolPanelPlacement> stored;
        ToolPanelPlacement expected;
    } cases[] = {
        {"nothing stored", std::nullopt, attached},
        {"a fifth down the visible frame", persisted(0.25, 0.2), Detached{{360, 725}, 400}},
        {"the left and bottom ends are accepted", persisted(0.0, 1.0), Detached{{0, 25}, 400}},
        {"the right and top ends are accepted", persisted(1.0, 0.0), Detached{{1440, 900}, 400}},
        {"the height comes back as stored, even taller than the screen", persisted(0.5, 0.5, 2000),
         Detached{{720, 462.5}, 2000}},
        {"on the second display", persisted(0.5, 0.5, 300, 9, 1920, 1080), Detached{{2400, 525}, 300}},
        {"left of the visible frame", persisted(-0.01, 0.5), attached},
        {"right of it", persisted(1.01, 0.5), attached},
        {"above it, in the top bar", persisted(0.5, -0.01), attached},
        {"below it", persisted(0.5, 1.01), attached},
        {"not a number", persisted(nan, 0.5), attached},
        {"infinite", persisted(0.5, inf), attached},
        {"an infinite height", persisted(0.5, 0.5, inf), attached},
        {"no height", persisted(0.5, 0.5, 0), attached},
        {"a negative height", persisted(0.5, 0.5, -10), attached},
        {"a display that is gone", persisted(0.5, 0.5, 400, 8), attached},
        {"the same display at another resolution", persisted(0.5, 0.5, 400, 7, 1680, 1050), attached},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolPanelPlacement::restored(c.stored, screens), c.expected);
    }
    EXPECT_EQ(ToolPanelPlacement::restored(persisted(0.5, 0.5), {}), attached);
}

TEST(ToolPanelPlacement, StoresAPlacementRelativeToItsDisplay)
{
    // The inverse of restoring: 360 / 1440 = 0.25 and (900 − 725) / 875 = 0.2.
    const auto onLaptop = PersistedToolPanelPlacement::make(Detached{{360, 725}, 400}, screens);
    ASSERT_TRUE(onLaptop);
    EXPECT_EQ(*onLaptop, persisted(0.25, 0.2));
    EXPECT_EQ(ToolPanelPlacement::restored(onLaptop, screens), ToolPanelPlacement(Detached{{360, 725}, 400}));

    // Only the left edge counts: a panel reaching onto the second display belongs to the first.
    const auto straddling = PersistedToolPanelPlacement::make(Detached{{1439, 800}, 400}, screens);
    // x 1439 is one point short of the second display's edge at 1440.
    ASSERT_TRUE(straddling);
    EXPECT_EQ(straddling->displayID, 7u);

    // Dragged into the top bar: stored with a negative fraction, and attached after a restart.
    const auto intoTheBar = PersistedToolPanelPlacement::make(Detached{{100, 910}, 400}, screens);
    ASSERT_TRUE(intoTheBar);
    // (900 − 910) / 875 is about −0.011. Saving keeps the fraction as it is; it is restoring that
    // refuses one below 0.
    EXPECT_LT(intoTheBar->relativeTop, 0);
    EXPECT_EQ(ToolPanelPlacement::restored(intoTheBar, screens), ToolPanelPlacement());

    EXPECT_FALSE(PersistedToolPanelPlacement::make(ToolPanelPlacement(), screens));
    EXPECT_FALSE(PersistedToolPanelPlacement::make(Detached{{100, 800}, 400}, {}));
    // The visible frame's width divides the left offset, so with a width of 0 there is no fraction
    // to store.
    const ScreenArea noVisibleArea{3, Rect(0, 0, 1440, 900), Rect(0, 0, 0, 900)};
    EXPECT_FALSE(PersistedToolPanelPlacement::make(Detached{{100, 800}, 400}, {noVisibleArea}));
}

// Members are made in the order declared: the folder comes before the defaults that keep a file in
// it, and the defaults before the store. The store shares the defaults, so a test can look at the
// raw value behind it.
class ToolPanelPlacementStoreTest : public testing::Test {
protected:
    test::TempDir temp;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temp.filePath("Quorvel.plist"));
    ToolPanelPlacementStore store{defaults};
    const QString key = QStringLiteral("Quorvel.ToolPanel.detachedPlacement");
};

TEST_F(ToolPanelPlacementStoreTest, KeepsCompactJSONBytesAndRemovesTheKeyForNothing)
{
    EXPECT_FALSE(store.load());
    const PersistedToolPanelPlacement placement = persisted(0.25, 0.5, 420.5);
    store.save(placement);
    const auto bytes = defaults->data(key);
    ASSERT_TRUE(bytes && *bytes);
    // Exact bytes pin the stored form: member order, no spaces, and whole doubles written with .0
    // while the display id stays an integer.
    EXPECT_EQ(**bytes,
              QByteArray(R"({"displayID":7,"screenWidth":1440.0,"screenHeight":900.0,"relativeX":0.25,)"
                         R"("relativeTop":0.5,"height":420.5})"));
    // A fresh reader of the same file.
    EXPECT_EQ(ToolPanelPlacementStore(std::make_shared<UserDefaults>(temp.filePath("Quorvel.plist"))).load(),
              placement);

    store.save(std::nullopt);
    EXPECT_FALSE(defaults->contains(key));

    // A value with no JSON form is not stored either.
    store.save(placement);
    // JSON has no NaN. The good placement saved just before goes too, so an older place does not
    // come back in its stead.
    store.save(persisted(std::numeric_limits<double>::quiet_NaN(), 0.5));
    EXPECT_FALSE(defaults->contains(key));
}

TEST_F(ToolPanelPlacementStoreTest, UnreadableValuesGiveNothingAndStayStored)
{
    // In turn: no height, a width given as a string, a negative id, a fractional id, an id one
    // past the 32-bit maximum of 4294967295, an array instead of an object, text that does not
    // parse, and no bytes.
    const QByteArray unreadable[] = {
        R"({"displayID":7,"screenWidth":1440,"screenHeight":900,"relativeX":0.25,"relativeTop":0.5})",
        R"({"displayID":7,"screenWidth":"1440","screenHeight":900,"relativeX":0.25,"relativeTop":0.5,"height":1})",
        R"({"displayID":-7,"screenWidth":1440,"screenHeight":900,"relativeX":0.25,"relativeTop":0.5,"height":1})",
        R"({"displayID":7.5,"screenWidth":1440,"screenHeight":900,"relativeX":0.25,"relativeTop":0.5,"height":1})",
        R"({"displayID":4294967296,"screenWidth":1,"screenHeight":1,"relativeX":0.25,"relativeTop":0.5,"height":1})",
        R"([7, 1440, 900, 0.25, 0.5, 400])",
        "not JSON at all",
        "",
    };
    for (const QByteArray& bytes : unreadable) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(defaults->setData(key, bytes));
        EXPECT_FALSE(store.load());
        // Loading must only read: the value it could not use is still there, byte for byte.
        EXPECT_EQ(defaults->data(key).value_or(std::nullopt), bytes);
    }
    // A string rather than data is not the stored form either.
    ASSERT_TRUE(defaults->setString(key, QStringLiteral(R"({"displayID":7})")));
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(defaults->contains(key));

    // Keys not listed are ignored; whole numbers are numbers.
    ASSERT_TRUE(defaults->setData(key,
                                  R"({"height":400,"extra":true,"relativeTop":0.2,"relativeX":0.25,)"
                                  R"("screenHeight":900,"screenWidth":1440,"displayID":7.0})"));
    // The id 7.0 is taken because it is whole, where 7.5 above is refused. The order of the keys
    // does not matter.
    EXPECT_EQ(store.load(), persisted(0.25, 0.2));
}

} // namespace
} // namespace quorvel

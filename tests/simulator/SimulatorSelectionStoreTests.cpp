/*
 * Checks that the chosen simulator and the chosen app per simulator are written to a defaults file
 * and read back by a second store. The store works on a UserDefaults it is given by pointer, which
 * must outlive it.
 */
#include "TestSupport.h"

#include "platform/UserDefaults.h"
#include "simulator/SimulatorSelectionStore.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(SimulatorSelectionStore, KeepsTheChoicesUnderTheirKeysAcrossRestarts)
{
    test::TempDir dir;
    const QString file = dir.filePath("Quorvel.plist");
    {
        // Lives in its own scope, so the reads further down go through a new object opened on the
        // same file.
        UserDefaults defaults(file);
        const SimulatorSelectionStore store{&defaults};
        EXPECT_EQ(store.storedSimulatorUDID(), std::nullopt);
        store.storeSimulatorUDID(QString("UDID-A"));
        store.storeBundleIdentifier(QString("com.example.a"), "UDID-A");
        store.storeBundleIdentifier(QString("com.example.b"), "UDID-B");
        EXPECT_EQ(*defaults.string("Quorvel.FileBridge.selectedSimulatorUDID"), QString("UDID-A"));
        EXPECT_EQ(*defaults.string("Quorvel.FileBridge.selectedApp.UDID-A"), QString("com.example.a"));
    }
    UserDefaults defaults(file);
    const SimulatorSelectionStore store{&defaults};
    EXPECT_EQ(store.storedSimulatorUDID(), QString("UDID-A"));
    EXPECT_EQ(store.storedBundleIdentifier("UDID-B"), QString("com.example.b"));

    // Storing nullopt removes the key; the choice for UDID-B has its own key and stays.
    store.storeBundleIdentifier(std::nullopt, "UDID-A");
    EXPECT_FALSE(defaults.contains("Quorvel.FileBridge.selectedApp.UDID-A"));
    EXPECT_EQ(store.storedBundleIdentifier("UDID-B"), QString("com.example.b"));
    store.storeSimulatorUDID(std::nullopt);
    EXPECT_FALSE(defaults.contains("Quorvel.FileBridge.selectedSimulatorUDID"));

    // Another type under the key is no choice.
    (void)defaults.setInteger("Quorvel.FileBridge.selectedSimulatorUDID", 7);
    EXPECT_EQ(store.storedSimulatorUDID(), std::nullopt);
}

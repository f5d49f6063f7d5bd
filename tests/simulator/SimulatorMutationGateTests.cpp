/*
 * Checks that a gate lets one tag at a time hold a simulator and that only a release with that
 * same tag frees it. An acquire on a held simulator returns false, and a release that doesn't
 * match is ignored.
 */
#include "simulator/SimulatorMutationGate.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(SimulatorMutationGate, OneHolderPerSimulatorAndOnlyItReleases)
{
    SimulatorMutationGate gate;
    EXPECT_TRUE(gate.acquire("A", "apps"));
    EXPECT_FALSE(gate.acquire("A", "apps")); // no re-entry
    EXPECT_FALSE(gate.acquire("A", "app-data"));
    EXPECT_TRUE(gate.acquire("B", "apps")); // another simulator, the same tag
    EXPECT_TRUE(gate.acquire("C", "UserDefaults"));

    gate.release("A", "app-data"); // not the holder
    EXPECT_EQ(gate.holders().value("A"), "apps");
    gate.release("Z", "apps"); // nobody holds it
    gate.release("A", "Apps"); // tags compare exactly
    EXPECT_TRUE(gate.isHeld("A"));
    // A, B and C: none of the three mismatched releases removed an entry.
    EXPECT_EQ(gate.holders().size(), 3);

    gate.release("A", "apps");
    EXPECT_FALSE(gate.isHeld("A"));
    EXPECT_TRUE(gate.acquire("A", "app-data"));
    EXPECT_EQ(gate.holders().value("A"), "app-data");
}

TEST(SimulatorMutationGate, SeparateGatesDoNotBlockEachOther)
{
    SimulatorMutationGate shared;
    SimulatorMutationGate scenarioRuns;
    EXPECT_TRUE(scenarioRuns.acquire("A", "scenario-run"));
    EXPECT_TRUE(shared.acquire("A", "apps"));
    shared.release("A", "apps");
    EXPECT_TRUE(shared.acquire("A", "scenario-reset"));
    // The refusal depends on the simulator alone, so each of these tags is turned away while
    // "scenario-reset" holds A.
    for (const char* tag : {"apps", "app-data", "DataInspector", "ScreenRecording", "UserDefaults"})
        EXPECT_FALSE(shared.acquire("A", tag)) << tag;
}

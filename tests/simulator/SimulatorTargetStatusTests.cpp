#include "simulator/SimulatorTargetStatus.h"

#include <gtest/gtest.h>

using namespace quorvel;
using S = SimulatorTargetStatus;

namespace {

SimulatorDevice device(const char* udid, SimulatorState state)
{
    return SimulatorDevice{udid, QString("Device ") + udid, state, "r", "iOS 17.5", std::nullopt};
}

} // namespace

TEST(SimulatorTargetStatus, Resolves)
{
    const SimulatorDevice a = device("A", SimulatorState::booted);
    const SimulatorDevice b = device("B", SimulatorState::booted);
    const SimulatorDevice c = device("C", SimulatorState::shutdown);
    const QList<SimulatorDevice> all = {a, b, c};
    const QList<SimulatorDevice> booted = {a, b};
    const struct {
        std::optional<QString> stored;
        QList<SimulatorDevice> booted;
        SimulatorTargetStatus expected;
    } cases[] = {
        {std::nullopt, booted, S::NeedsChoice{2}},
        {std::nullopt, {a}, S::NeedsChoice{1}},
        {std::nullopt, {}, S::NoBootedSimulator{}},
        {QString("B"), booted, S::Selected{b}},
        {QString("C"), booted, S::Lost{"C", c}},
        {QString("X"), booted, S::Lost{"X", std::nullopt}},
        {QString("a"), booted, S::Lost{"a", std::nullopt}}, // exact, case-sensitive
        {QString(""), booted, S::Lost{"", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::resolve(c.stored, c.booted, all), c.expected) << c.stored.value_or("<none>").toStdString();
}

TEST(SimulatorTargetStatus, EqualityComparesPayloads)
{
    EXPECT_EQ(S(S::NeedsChoice{2}), S(S::NeedsChoice{2}));
    EXPECT_NE(S(S::NeedsChoice{2}), S(S::NeedsChoice{3}));
    EXPECT_EQ(S(S::Lost{"A", std::nullopt}), S(S::Lost{"A", std::nullopt}));
    EXPECT_NE(S(S::Lost{"A", std::nullopt}), S(S::Lost{"B", std::nullopt}));
    SimulatorDevice renamed = device("A", SimulatorState::booted);
    renamed.name = "Other";
    EXPECT_NE(S(S::Selected{device("A", SimulatorState::booted)}), S(S::Selected{renamed}));
}

/*
 * Feeds the status resolver a stored device identifier, the booted devices and the full device
 * list, and checks which alternative comes back with which payload. A stored identifier is looked
 * up among the booted devices first, then in the full list, and a reason for an unreadable list
 * turns a loss into an unknown. The last test pins the equality that the two tables rely on.
 */
#include "simulator/SimulatorTargetStatus.h"

#include <gtest/gtest.h>

using namespace quorvel;
using S = SimulatorTargetStatus;

namespace {

// The udid also goes into the name, so devices built from different udids differ in both fields.
SimulatorDevice device(const char* udid, SimulatorState state)
{
    return SimulatorDevice{udid, QString("Device ") + udid, state, "r", "iOS 17.5", std::nullopt};
}

} // namespace

TEST(SimulatorTargetStatus, Resolves)
{
    // B is booted and so selected. C is only in the full list, so it is lost but its device is
    // still known. X is in neither list, so only the identifier remains. An empty stored string
    // counts as a choice, unlike nullopt.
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

// While the newest device list could not be read, a simulator missing from the booted devices of
// the last list read is not known to be missing: the status carries why instead. What that list
// shows booted still counts.
TEST(SimulatorTargetStatus, AnUnreadableListLeavesWhatItCannotTellUnknown)
{
    const SimulatorDevice a = device("A", SimulatorState::booted);
    const SimulatorDevice c = device("C", SimulatorState::shutdown);
    const QString why = "simctl is not answering: no answer within 15 s.";
    const struct {
        const char* name;
        std::optional<QString> stored;
        QList<SimulatorDevice> booted;
        QList<SimulatorDevice> all;
        SimulatorTargetStatus expected;
    } cases[] = {
        {"never read, one chosen", QString("A"), {}, {}, S::Unknown{"A", std::nullopt, why}},
        {"never read, none chosen", std::nullopt, {}, {}, S::Unknown{std::nullopt, std::nullopt, why}},
        {"shut down when last read", QString("C"), {a}, {a, c}, S::Unknown{"C", c, why}},
        {"booted when last read", QString("A"), {a}, {a, c}, S::Selected{a}},
        {"a choice to make", std::nullopt, {a}, {a, c}, S::NeedsChoice{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth argument makes the difference: C, shut down in the list, would be Lost
        // without it and is Unknown with it.
        const S status = S::resolve(c.stored, c.booted, c.all, why);
        EXPECT_EQ(status, c.expected);
        // The reason was passed in for each row, yet Selected and NeedsChoice must not report it.
        EXPECT_EQ(status.unknownReason(), status.is<S::Unknown>() ? std::optional(why) : std::nullopt);
    }
}

TEST(SimulatorTargetStatus, EqualityComparesPayloads)
{
    EXPECT_EQ(S(S::NeedsChoice{2}), S(S::NeedsChoice{2}));
    EXPECT_NE(S(S::NeedsChoice{2}), S(S::NeedsChoice{3}));
    EXPECT_EQ(S(S::Lost{"A", std::nullopt}), S(S::Lost{"A", std::nullopt}));
    EXPECT_NE(S(S::Lost{"A", std::nullopt}), S(S::Lost{"B", std::nullopt}));
    // Same udid and state, only the name differs: equality covers the whole device, not just its
    // identifier.
    SimulatorDevice renamed = device("A", SimulatorState::booted);
    renamed.name = "Other";
    EXPECT_NE(S(S::Selected{device("A", SimulatorState::booted)}), S(S::Selected{renamed}));
}

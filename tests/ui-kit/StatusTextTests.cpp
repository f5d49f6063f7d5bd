// The texts the ui-kit makes for the status menu and the support page.
#include "ui-kit/SupportPage.h"
#include "ui-kit/TargetStatusText.h"

#include "simulator/SimulatorDevice.h"
#include "simulator/SimulatorTargetStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

// Runs one row for each status through targetStatusText, with a name formatter whose brackets show
// where it is applied.
TEST(StatusTextTest, targetLineForEveryStatus)
{
    // Shut down on purpose or not, the state leaves no trace in the expected texts; only the name
    // and the runtime's "iOS 17.5" appear.
    const SimulatorDevice device{"UDID-1", "iPhone 15", SimulatorState::shutdown, "rt", "iOS 17.5", std::nullopt};
    const auto bracketed = [](const SimulatorDevice& d) {
        return "[" + d.name + "]";
    };
    struct Row {
        SimulatorTargetStatus status;
        QString text;
    };
    // Only the Selected row expects brackets: a lost target shows its plain name, or "Simulator"
    // when no device is known, and never its UDID.
    const std::vector<Row> rows{
        {SimulatorTargetStatus::NeedsChoice{2}, "2 Simulators booted \u2014 choose a target in any tool"},
        {SimulatorTargetStatus::Selected{device}, "Target: [iPhone 15] \u00B7 iOS 17.5"},
        {SimulatorTargetStatus::Lost{"UDID-1", device}, "Target iPhone 15 is no longer booted \u2014 choose another"},
        {SimulatorTargetStatus::Lost{"UDID-9", std::nullopt},
         "Target Simulator is no longer booted \u2014 choose another"},
        {SimulatorTargetStatus::NoBootedSimulator{}, "No Simulator booted \u2014 boot one to use Quorvel's tools"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(targetStatusText(row.status, bracketed), row.text);
}

TEST(StatusTextTest, validatedURLsReadBackAsTheirParts)
{
    struct Row {
        QString scheme, host, path;
        bool accepted;
    };
    // Each refused row differs from the accepted first one in a single part. In the last, a URL
    // parser would read "user" as user info and "example.org" as the host.
    const std::vector<Row> rows{
        {"https", "example.org", "/donate", true},
        {"http", "example.org", "/donate", false},
        {"https", "", "/donate", false},
        {"https", "example.org", "/a b", false}, // the path would be re-encoded
        {"https", "user@example.org", "/donate", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host.toStdString() + row.path.toStdString());
        EXPECT_EQ(makeValidatedURL(row.scheme, row.host, row.path).has_value(), row.accepted);
    }
    // The support page address is optional, so its scheme is checked only when there is one.
    if (supportPageURL()) {
        EXPECT_EQ(supportPageURL()->scheme(), "https");
    }
}

} // namespace
} // namespace quorvel

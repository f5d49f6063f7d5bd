/*
 * Checks how a press on a tool becomes a drag, how files dropped on the Files tile open that tool,
 * and which texts the simulator badge and the collapse handle give. The gesture is fed a scripted
 * list of pointer steps, and its callbacks append to a list of strings that is compared at the
 * end. The drop target runs against a fake panel owner and a manual clock, so delayed work happens
 * when a test advances or drains that clock and no test waits for real time.
 */
#include "ManualScheduler.h"
#include "Printers.h"

#include "toolbar/EdgeToolDrag.h"
#include "toolbar/FilesTileDropTarget.h"
#include "toolbar/SimulatorTargetBadge.h"
#include "toolbar/ToolPanelOpening.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using enum EdgeTool;

TEST(EdgeToolDragGesture, ReportsChangesEndAndFinish)
{
    struct Case {
        const char* name;
        std::vector<std::pair<char, Point>> steps; // p: press, m: move, r: release, c: cancel
        QStringList reports;
        bool releaseEndsDrag;
    };
    // The distance from the press decides when a click becomes a drag: (3, 4.9) is about 5.7 pt
    // away and (3, 4) is 5 pt, so neither is reported, while (3, 9) is about 9.5 pt and is. Once
    // the drag runs the limit no longer applies, so (1, 1) is reported although it lies within 6
    // pt again.
    const std::vector<Case> cases{
        {"under 6 pt stays a click", {{'p', {0, 0}}, {'m', {3, 4.9}}, {'r', {3, 4.9}}}, {}, false},
        {"a drag",
         {{'p', {0, 0}}, {'m', {3, 4}}, {'m', {3, 9}}, {'m', {1, 1}}, {'r', {2, 2}}},
         {"changed 3,9", "changed 1,1", "ended 2,2", "finished"},
         true},
        {"cancelled", {{'p', {0, 0}}, {'m', {10, 0}}, {'c', {}}}, {"changed 10,0", "finished"}, false},
        {"cancel before moving", {{'p', {0, 0}}, {'c', {}}, {'m', {20, 0}}}, {}, false},
    };
    for (const auto& c : cases) {
        QStringList reports;
        auto text = [](Point p) {
            return QString::number(p.x) + "," + QString::number(p.y);
        };
        EdgeToolDrag drag{QStringLiteral("IslandPanel"),
                          [&](EdgeTool tool, Point p) {
                              EXPECT_EQ(tool, push);
                              reports << "changed " + text(p);
                          },
                          [&](EdgeTool, Point p) { reports << "ended " + text(p); },
                          [&](EdgeTool) {
                              reports << "finished";
                          }};
        EdgeToolDragGesture gesture(push, drag);
        // Stays false in the cases without a release step, which is what they expect.
        bool ended = false;
        for (const auto& [kind, point] : c.steps) {
            switch (kind) {
            case 'p':
                gesture.press(point);
                break;
            case 'm':
                gesture.move(point);
                break;
            case 'r':
                ended = gesture.release(point);
                break;
            case 'c':
                gesture.cancel();
                break;
            }
        }
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(ended, c.releaseEndsDrag) << c.name;
        EXPECT_FALSE(gesture.isDragging()) << c.name;
    }
}

// Records the calls a drop target makes. Only toggleTool() changes `open`, so the tests can tell
// from the state as well as from the record that the tool was opened by a toggle.
class DropPanels : public ToolPanelOpening {
public:
    std::optional<EdgeTool> open;
    QStringList calls;
    std::optional<EdgeTool> expandedTool() const override { return open; }
    void toggleTool(EdgeTool tool) override
    {
        calls << "toggle:" + rawValue(tool);
        // Toggling the open tool closes it, and toggling another one replaces it. A superfluous
        // toggle for Files would therefore show up as a closed panel.
        open = open == tool ? std::nullopt : std::optional(tool);
    }
    void showTool(EdgeTool tool) override { calls << "show:" + rawValue(tool); }
    void closeTool() override { calls << "close"; }
};

struct DropRig {
    // The target's callbacks and its scheduler refer to the members above it, so these must stay
    // declared first: they are then built before the target and destroyed after it.
    test::ManualScheduler clock;
    DropPanels panels;
    QList<QList<QUrl>> handed;
    FilesTileDropTarget target{panels,
                               {[this] { return panels.open == files; },
                                [this](const QList<QUrl>& urls) {
                                    handed << urls;
                                }},
                               clock.scheduler()};
};

TEST(FilesTileDropTarget, DropsOpenFilesAndHandOverTheUrls)
{
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.txt")};
    struct Case {
        const char* name;
        std::optional<EdgeTool> open;
        QStringList calls;
    };
    // With another tool open a single toggle is enough, as it replaces that tool. With Files open
    // there must be no call, because a toggle would close it.
    for (const auto& c :
         {Case{"nothing open", std::nullopt, {"toggle:files"}}, Case{"another tool open", console, {"toggle:files"}},
          Case{"files already open", files, {}}}) {
        DropRig rig;
        rig.panels.open = c.open;
        EXPECT_TRUE(rig.target.drop(files, urls)) << c.name;
        EXPECT_EQ(rig.panels.calls, c.calls) << c.name;
        EXPECT_EQ(rig.panels.open, files) << c.name;
        // drop() opens the panel at once but leaves the URLs to a scheduled step, so the list
        // stays empty until the clock runs.
        EXPECT_TRUE(rig.handed.isEmpty()) << "handed over after the drop returns";
        rig.clock.runAll();
        EXPECT_EQ(rig.handed, QList<QList<QUrl>>{urls}) << c.name;
    }
    DropRig rig;
    // A tool other than Files is refused, and hovering over it neither marks the target nor
    // schedules an opening.
    EXPECT_FALSE(rig.target.drop(console, urls));
    rig.target.setTargeted(console, true);
    rig.clock.runAll();
    EXPECT_TRUE(rig.panels.calls.isEmpty());
    EXPECT_TRUE(rig.handed.isEmpty());
    EXPECT_FALSE(rig.target.isDropTargeted());
}

TEST(FilesTileDropTarget, HoverOpensFilesAfterHalfASecondOnce)
{
    DropRig rig;
    rig.target.setTargeted(files, true);
    EXPECT_TRUE(rig.target.isDropTargeted());
    rig.clock.advanceBy(0.4);
    rig.target.setTargeted(files, false); // left early
    // Draining the clock shows that leaving at 0.4 s called off the opening; it is not merely
    // late.
    rig.clock.runAll();
    EXPECT_TRUE(rig.panels.calls.isEmpty());

    rig.target.setTargeted(files, true);
    rig.clock.advanceBy(0.5);
    EXPECT_EQ(rig.panels.calls, QStringList{"toggle:files"});
    rig.target.setTargeted(files, false);
    EXPECT_TRUE(rig.target.drop(files, {QUrl::fromLocalFile("/tmp/a")}));
    EXPECT_EQ(rig.panels.calls, QStringList{"toggle:files"}) << "the later drop does not close it";
    // The two hovers asked for 0.5 s each, the first one being listed although it was called off,
    // and the drop asked for 0 s to hand over its URLs.
    EXPECT_EQ(rig.clock.delays(), (std::vector<double>{0.5, 0.5, 0}));
}

TEST(SimulatorTargetBadge, MessagesAndHandleTexts)
{
    SimulatorDevice phone;
    phone.udid = "A";
    phone.name = "iPhone 15";
    struct Case {
        SimulatorTargetStatus status;
        std::optional<QString> message;
    };
    // A lost simulator is named when its device is still known and described in general words
    // otherwise. The last two states have nothing to announce and give no message.
    for (const auto& c : {
             Case{SimulatorTargetStatus::NeedsChoice{3},
                  QStringLiteral("3 simulators are booted \u2014 choose a target in any tool")},
             Case{SimulatorTargetStatus::Lost{"A", phone}, QStringLiteral("iPhone 15 is no longer booted")},
             Case{SimulatorTargetStatus::Lost{"A", std::nullopt},
                  QStringLiteral("The chosen simulator is no longer booted")},
             Case{SimulatorTargetStatus::Selected{phone}, std::nullopt},
             Case{SimulatorTargetStatus::NoBootedSimulator{}, std::nullopt},
         })
        EXPECT_EQ(SimulatorTargetBadge::message(c.status), c.message);

    EXPECT_EQ(EdgeCollapseHandle::helpText(true), QStringLiteral("Show Quorvel toolbar"));
    EXPECT_EQ(EdgeCollapseHandle::accessibilityLabel(true), QStringLiteral("Expand Quorvel"));
    EXPECT_EQ(EdgeCollapseHandle::helpText(false), QStringLiteral("Collapse Quorvel"));
    EXPECT_EQ(EdgeCollapseHandle::accessibilityLabel(false), QStringLiteral("Collapse Quorvel"));
}

} // namespace
} // namespace quorvel

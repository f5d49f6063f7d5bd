// An opened workspace's dashboard in the real tool panel. The test starts its own Xvfb server with
// openbox and the simulator-window stand-in, then runs the scenario in a second copy of this program
// that uses the server as its display. The scenario launches Quorvel's application delegate, saves a
// workspace with two dashboard tools, opens it from the Workspaces list and checks the grid of live
// tool cards beside the toolbar at the dashboard's width; a card's button leaves for its tool alone,
// and "Back to Workspaces" returns to the list. Every wait polls for what it needs until the shared
// deadline.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "attachment/WindowSnapshot.h"
#include "panels/EdgePanelController.h"
#include "panels/ToolPanelPlacementGeometry.h"
#include "platform/X11WindowList.h"
#include "toolbar/ToolContentView.h"
#include "tools/workspaces/WorkspaceDashboardView.h"
#include "tools/workspaces/WorkspaceRowView.h"
#include "tools/workspaces/WorkspacesView.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/SecondaryIconButton.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

const char scenarioVariable[] = "QUORVEL_WORKSPACES_WINDOW_SCENARIO";
const QString phoneUDID = test::demo::phone;

using WorkspacesWindowTest = test::PhoneWindowTest;

TEST_F(WorkspacesWindowTest, AWorkspaceOpensItsDashboardOfLiveToolsBesideTheToolbar)
{
    m_session.runCopyOfThisProgram(scenarioVariable, "WorkspacesWindowScenario.Dashboard");
}

// MARK: the scenario, on the server's display

using test::describe;

class DashboardScenario : public testing::Test {
public:
    void TestBody() override
    {
        m_windowList = std::make_unique<X11WindowList>();
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        ASSERT_TRUE(spinUntil([&] { return (m_device = findDeviceWindow()) != 0; }))
            << "the stand-in shows no device window";
        m_client->activate(m_device);

        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        AppEnvironment* environment = m_delegate->environment();
        ASSERT_TRUE(environment);
        auto* controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(controller);
        ToolPanelController& toolPanel = controller->toolPanelController();
        ASSERT_TRUE(spinUntil([&] { return shownBounds(controller->panel()).has_value(); })) << "no toolbar";
        // To the right, so that the wide panel has room left of the toolbar.
        std::optional<Rect> deviceBounds;
        ASSERT_TRUE(spinUntil([&] { return (deviceBounds = shownBounds(m_device)).has_value(); }))
            << "the device window went";
        m_client->move(m_device, 700, int(deviceBounds->minY()));
        ASSERT_TRUE(spinUntil([&] {
            const auto device = shownBounds(m_device);
            const auto toolbar = shownBounds(controller->panel());
            return device && toolbar && toolbar->maxX() + controller->attachmentGap() == device->minX();
        })) << "the toolbar did not follow the device window";
        ASSERT_TRUE(spinUntil([&] { return !environment->simulatorDiscovery().devices().isEmpty(); }))
            << "no simulators listed";

        // A saved workspace on the booted iPhone with two dashboard tools.
        WorkspacesViewModel& workspaces = environment->workspaces();
        workspaces.setDraft(Workspace::make({.name = "Checkout",
                                             .simulatorPreference = {.exactUDID = phoneUDID},
                                             .dashboardTools = {EdgeTool::files, EdgeTool::controls}}));
        ASSERT_TRUE(workspaces.saveDraft());

        // Opened from its row in the Workspaces list.
        environment->toggleTool(EdgeTool::workspaces);
        WorkspacesView* list = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            list = shown<WorkspacesView>(toolPanel.panel());
            return list && list->isVisible() && shownBounds(toolPanel.panel());
        })) << "the Workspaces list did not show";
        WorkspaceRowView* row = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (row = shown<WorkspaceRowView>(list)) != nullptr; }));
        QTest::mouseClick(row->openButton(), Qt::LeftButton);

        WorkspaceDashboardView* dashboard = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            dashboard = shown<WorkspaceDashboardView>(toolPanel.panel());
            return dashboard && dashboard->isVisible();
        })) << "no dashboard";
        EXPECT_EQ(environment->selection().selectedSimulatorUDID(), phoneUDID);
        const double width = ToolPanelPlacementGeometry::dashboardPanelWidth({EdgeTool::files, EdgeTool::controls});
        ASSERT_TRUE(spinUntil([&] {
            const auto panel = shownBounds(toolPanel.panel());
            return panel && panel->width() == width;
        })) << "the panel is "
            << describe(shownBounds(toolPanel.panel())) << ", not " << width << " wide";
        const Rect toolbar = *shownBounds(controller->panel());
        const Rect panel = *shownBounds(toolPanel.panel());
        EXPECT_EQ(panel.maxX() + 8, toolbar.minX()) << describe(panel) << " beside " << describe(toolbar);

        // Two live cards side by side, each holding the tool's own view.
        ASSERT_EQ(dashboard->cards().size(), 2);
        WorkspaceDashboardCard* files = dashboard->card(EdgeTool::files);
        WorkspaceDashboardCard* controls = dashboard->card(EdgeTool::controls);
        ASSERT_TRUE(files && controls);
        ASSERT_TRUE(spinUntil([&] { return files->isVisible() && files->width() > 0; }));
        const int columns = dashboard->gridLayout().columns;
        if (columns == 2) {
            EXPECT_EQ(files->y(), controls->y());
            EXPECT_LT(files->x() + files->width(), controls->x());
        } else {
            EXPECT_LT(files->y() + files->height(), controls->y() + 1);
        }
        EXPECT_GE(files->height(), WorkspaceDashboardGrid::minimumCardHeight);
        const ToolContentView* content = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            content = files->findChild<ToolContentView*>();
            return content && content->view();
        })) << "the card holds no tool view";
        EXPECT_FALSE(qobject_cast<EmptyStateView*>(content->view())) << "the card shows no tool view";
        EXPECT_TRUE(content->view()->isVisible());
        EXPECT_EQ(files->openAloneButton()->toolTip(), "Open Files on its own");
        QWidget* window = toolPanel.panel()->window();
        window->grab().save(QStringLiteral("/tmp/quorvel-workspace-dashboard.png"));

        // A card's button leaves the dashboard for that tool alone.
        QTest::mouseClick(files->openAloneButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return toolPanel.hostedTool() == EdgeTool::files; }))
            << "the Files tool did not open alone";
        EXPECT_FALSE(environment->workspaceDashboard());
        ASSERT_TRUE(spinUntil([&] {
            const auto alone = shownBounds(toolPanel.panel());
            return alone && alone->width() == 280;
        })) << describe(shownBounds(toolPanel.panel()));

        // Opened again, then "Back to Workspaces" returns to the list.
        environment->toggleTool(EdgeTool::workspaces);
        ASSERT_TRUE(spinUntil([&] {
            list = shown<WorkspacesView>(toolPanel.panel());
            return list && list->isVisible() && (row = shown<WorkspaceRowView>(list)) != nullptr;
        }));
        QTest::mouseClick(row->openButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return environment->workspaceDashboard().has_value(); })) << "no dashboard again";
        SecondaryIconButton* back = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (auto* button : toolPanel.panel()->findChildren<SecondaryIconButton*>()) {
                if (button->accessibleName() == "Back to Workspaces" && button->isVisible())
                    back = button;
            }
            return back != nullptr;
        })) << "no back button";
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] {
            list = shown<WorkspacesView>(toolPanel.panel());
            return !environment->workspaceDashboard() && list && list->isVisible();
        })) << "the list did not return";
        EXPECT_EQ(environment->expandedTool(), EdgeTool::workspaces);
        EXPECT_FALSE(shown<WorkspaceDashboardView>(toolPanel.panel()));
        m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

private:
    // Replaced views linger hidden until their deferred deletion: only a shown one counts.
    template <typename T>
    static T* shown(QWidget* root)
    {
        for (T* candidate : root->findChildren<T*>()) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    std::uint32_t findDeviceWindow()
    {
        for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID == simulatorBundleID && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 && entry.bounds->height() >= 100)
                return entry.windowNumber.value_or(0);
        }
        return 0;
    }
    std::optional<Rect> shownBounds(std::uint32_t window)
    {
        const auto entry = m_windowList->describeWindow(window);
        if (!entry || !entry->isOnScreen.value_or(false))
            return std::nullopt;
        return entry->bounds;
    }
    std::optional<Rect> shownBounds(const QWidget* panel)
    {
        return panel->isVisible() ? shownBounds(std::uint32_t(panel->winId())) : std::nullopt;
    }

    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    std::uint32_t m_device = 0;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool scenarioRegistered =
    test::registerCopyScenario<DashboardScenario>(scenarioVariable, "WorkspacesWindowScenario", "Dashboard");

} // namespace
} // namespace quorvel

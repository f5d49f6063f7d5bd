// Docked to the Device Hub that Xcode shows in one of its windows (the stand-in's), a tool panel is
// used as a person uses it, through the window server: clicked, typed into, its menus opened, its
// header dragged. Taking the keyboard is no leaving of the Device Hub: the panel stays the same
// panel, nothing is listed again, and what is typed reaches the panel. The scenario runs in a copy
// of this program on its own Xvfb server with openbox.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "QuietWait.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "attachment/AttachmentTracker.h"
#include "attachment/WindowSnapshot.h"
#include "panels/EdgePanelController.h"
#include "platform/X11WindowList.h"
#include "selection/SimulatorPicker.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/ToolPanelContentView.h"
#include "tools/apps/AppsView.h"
#include "tools/apps/AppsViewModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

const char hubScenarioVariable[] = "QUORVEL_DEVICE_HUB_DOCKING_SCENARIO";

// The stand-in's demo set with only the iPhone booted, shown in the stand-in's Device Hub window.
class DeviceHubWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::XvfbSession::isXvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
#ifndef QUORVEL_SIMULATOR_WINDOW
        GTEST_SKIP() << "the simulator-window stand-in is not built";
#else
        m_session.startWithStandin();
        if (HasFatalFailure())
            return;
        m_session.simctl({"shutdown", QFile::encodeName(test::demo::pad)});
        m_hub = ChildProcess::start({QUORVEL_SIMULATOR_WINDOW, "--device-hub"}, m_session.environment);
        ASSERT_TRUE(m_hub) << "the Device Hub stand-in did not start";
#endif
    }

    void TearDown() override
    {
        m_hub.reset();
        m_session.stop();
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_hub;
};

TEST_F(DeviceHubWindowTest, AToolPanelDockedToTheDeviceHubStaysThePanelTheUserClicksTypesAndDrags)
{
    m_session.runCopyOfThisProgram(hubScenarioVariable, "DeviceHubScenario.ClicksTypesAndDrags");
}

// MARK: the scenario, on the server's display

// What the program asked the stand-in so far; complete once every invocation has ended.
struct Invocations {
    int deviceLists = 0;
    int appLists = 0;
    bool allEnded = true;
};

// Whether a child of this process still runs (a simctl invocation that may not have logged itself).
bool hasRunningChild()
{
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid …: the name may hold spaces, so read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1] == self)
            return true;
    }
    return false;
}

Invocations readInvocations()
{
    Invocations read;
    QFile log(qEnvironmentVariable("SIMCTL_STANDIN_HOME") + QStringLiteral("/invocations.log"));
    if (!log.open(QIODevice::ReadOnly))
        return read;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject invocation = QJsonDocument::fromJson(line).object();
        if (invocation.isEmpty())
            continue; // the last line may not be whole yet
        const auto pid = pid_t(invocation.value(QStringLiteral("pid")).toInteger());
        if (pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH))
            read.allEnded = false;
        const QJsonArray arguments = invocation.value(QStringLiteral("argv")).toArray();
        if (arguments.contains(QStringLiteral("list")) && arguments.contains(QStringLiteral("devices")))
            ++read.deviceLists;
        if (arguments.contains(QStringLiteral("listapps")))
            ++read.appLists;
    }
    return read;
}

class DeviceHubScenario : public testing::Test {
public:
    void SetUp() override
    {
        // Each failure reaches the report at once, even from a copy ended at its deadline.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        m_windowList = std::make_unique<X11WindowList>();
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        ASSERT_TRUE(m_client->hasXTest()) << "the server has no XTEST";
        ASSERT_TRUE(spinUntil([&] {
            for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
                if (entry.ownerBundleID == xcodeBundleID && entry.isOnScreen.value_or(false) && entry.windowNumber)
                    m_hub = *entry.windowNumber;
            }
            return m_hub != 0;
        })) << "the stand-in shows no Device Hub window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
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
        return panel && panel->isVisible() ? shownBounds(std::uint32_t(panel->winId())) : std::nullopt;
    }

    // The centre of a widget on the screen as the server has it (y down); off the screen when the
    // server cannot tell.
    QPoint centreOf(const QWidget* widget)
    {
        return m_client->onScreen(widget, widget->rect().center()).value_or(QPoint(-1, -1));
    }

    bool type(const QString& text)
    {
        for (const QChar character : text) {
            if (!m_client->pressChord({std::uint32_t(character.unicode())}))
                return false;
        }
        return true;
    }

    // Pressed at one point and moved towards another: the window manager takes the move over once
    // the press has reached the program, so the pointer keeps moving until `moved` holds.
    bool drag(QPoint from, QPoint to, const std::function<bool()>& moved)
    {
        if (!m_client->press(from.x(), from.y()))
            return false;
        // A little further each time, towards the end point.
        const QPoint way = to - from;
        int step = 0;
        const bool done = spinUntil([&] {
            step = std::min(step + 1, 20);
            const QPoint at = from + way * step / 20;
            m_client->moveTo(at.x(), at.y());
            return moved();
        });
        m_client->release();
        return done;
    }

    EdgeToolTile* tile(EdgeTool tool)
    {
        for (EdgeToolTile* tile : m_controller->panel()->findChildren<EdgeToolTile*>()) {
            if (tile->tool() == tool && tile->isVisible())
                return tile;
        }
        return nullptr;
    }

    bool dockedToTheHub()
    {
        const AttachmentState state = m_delegate->environment()->attachmentTracker()->state();
        const auto* attached = state.as<AttachmentState::Attached>();
        return attached && attached->target.kind == AttachmentTargetKind::deviceHub
            && shownBounds(m_controller->panel()).has_value();
    }

    void TestBody() override
    {
        // Room for the toolbar and a tool panel left of the window.
        m_client->move(m_hub, 480, 120);
        ASSERT_TRUE(spinUntil([&] {
            const auto bounds = shownBounds(m_hub);
            return bounds && bounds->minX() == 480;
        }));
        m_client->activate(m_hub);
        ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_hub; }));
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->environment());
        AppEnvironment& environment = *m_delegate->environment();
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller);
        ASSERT_TRUE(spinUntil([&] { return dockedToTheHub(); })) << "the toolbar did not dock to the Device Hub";
        // Only a change of docking lists the devices again, not the half-minute timer.
        environment.simulatorDiscovery().setFallbackInterval(std::chrono::hours(1));
        environment.simulatorDiscovery().startFallbackTimer();

        // Apps opened from its tile, its list read.
        EdgeToolTile* apps = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (apps = tile(EdgeTool::apps)) != nullptr; })) << "no Apps tile";
        QTest::mouseClick(apps, Qt::LeftButton);
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        ASSERT_TRUE(spinUntil([&] { return environment.expandedTool() == EdgeTool::apps && shownBounds(toolPanel.panel()); }))
            << "the Apps panel did not show";
        // The opening asks for the apps for the panel and for the chosen simulator, perhaps one after
        // the other: both have their answer, and nothing the program started is still under way.
        const auto* appsView = toolPanel.hostedContent()->findChild<AppsView*>();
        ASSERT_TRUE(appsView) << "no Apps view";
        Invocations before;
        ASSERT_TRUE(test::quietAnd(
            [&] {
                const SharedTargetSelection& selection = environment.selection();
                before = readInvocations();
                return appsView->model().listState().is<AppsListState::Loaded>()
                    && selection.selectedSimulatorUDID().has_value()
                    && selection.appDiscovery().loadedForUDID() == selection.selectedSimulatorUDID()
                    && before.allEnded && before.appLists > 0 && !hasRunningChild();
            },
            "every listing of the apps"));
        // Every state the tracker takes from here on: none may leave the Device Hub.
        AttachmentTracking* tracker = environment.attachmentTracker();
        QObject::connect(tracker, &AttachmentTracking::stateChanged, tracker, [this, tracker] {
            if (!tracker->state().isAttached())
                ++m_leavings;
        });
        const QPointer<QWidget> content = toolPanel.hostedContent();
        QPointer<QLineEdit> search;
        for (QLineEdit* field : content->findChildren<QLineEdit*>()) {
            if (field->accessibleName() == QLatin1String("Search apps"))
                search = field;
        }
        ASSERT_TRUE(search) << "no search field";
        const auto panelWindow = std::uint32_t(toolPanel.panel()->winId());

        // The device window takes the keyboard back; a click into the search field gives it to the
        // field, and what is typed lands there.
        m_client->activate(m_hub);
        ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == m_hub; }));
        const QPoint field = centreOf(search);
        ASSERT_TRUE(m_client->click(field.x(), field.y()));
        EXPECT_TRUE(spinUntil([&] {
            return search && QApplication::focusWidget() == search && m_client->inputFocus() == panelWindow;
        })) << "the click did not give the field the keyboard";
        ASSERT_TRUE(type(QStringLiteral("sho")));
        EXPECT_TRUE(spinUntil([&] { return search && search->text() == QLatin1String("sho"); }))
            << "the field reads \"" << (search ? search->text().toStdString() : std::string("(gone)")) << "\"";
        ASSERT_TRUE(search);
        search->clear();

        // A menu of the panel opens and stays open until Escape.
        SimulatorPicker* picker = content ? content->findChild<SimulatorPicker*>() : nullptr;
        ASSERT_TRUE(picker) << "no target picker";
        ASSERT_TRUE(spinUntil([&] { return picker->button() && picker->button()->isVisible(); }));
        // The menu runs its own loop until it closes: it is looked at, and closed by Escape, from
        // within that loop, once it has had its turn to go away by itself.
        const QPointer<QMenu> menu = picker->menu();
        ASSERT_TRUE(menu);
        bool stayedOpen = false;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
            QTimer::singleShot(0, menu, [&] {
                stayedOpen = menu && menu->isVisible();
                m_client->pressChord({0xff1b /* Escape */});
            });
        });
        const QPoint button = centreOf(picker->button());
        ASSERT_TRUE(m_client->click(button.x(), button.y()));
        EXPECT_TRUE(spinUntil([&] { return stayedOpen && !QApplication::activePopupWidget(); }))
            << "the target picker's menu did not stay open";

        // All along the same panel, docked, and nothing listed again.
        EXPECT_EQ(toolPanel.hostedContent(), content.data()) << "the panel was made anew";
        EXPECT_TRUE(content && content->isVisible());
        EXPECT_TRUE(dockedToTheHub());
        EXPECT_EQ(m_leavings, 0) << "the toolbar left the Device Hub";
        const Invocations after = readInvocations();
        EXPECT_EQ(after.deviceLists, before.deviceLists) << "the devices were listed again";
        EXPECT_EQ(after.appLists, before.appLists) << "the apps were listed again";

        // The header dragged away detaches the panel.
        ASSERT_FALSE(environment.toolPanelPlacement().isDetached());
        const auto* title = content ? content->findChild<ToolPanelHeader*>() : nullptr;
        ASSERT_TRUE(title) << "no header";
        // Left of centre, clear of the header's buttons.
        const QPoint header =
            m_client->onScreen(title, QPoint(title->width() / 3, title->height() / 2)).value_or(QPoint(-1, -1));
        EXPECT_TRUE(drag(header, header + QPoint(-40, 60), [&] { return environment.toolPanelPlacement().isDetached(); }))
            << "a drag of the header did not detach the panel";
        EXPECT_TRUE(dockedToTheHub());
    }

private:
    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_hub = 0;
    int m_leavings = 0;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool hubScenarioRegistered =
    test::registerCopyScenario<DeviceHubScenario>(hubScenarioVariable, "DeviceHubScenario", "ClicksTypesAndDrags");

} // namespace
} // namespace quorvel

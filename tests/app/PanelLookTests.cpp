// Every tool's panel at its default width, against the simulator stand-in's demo set, offscreen, in
// its main states, and the windows the panels open: what a person would see wrong in them (text that
// does not stand out, controls cut sideways, text cut short, light surfaces on the dark panel,
// a chosen segment that looks like the others), each failure naming the tool and the widget.
#include "AppFakes.h"
#include "PanelLook.h"
#include "RunEventsUntil.h"

#include "app/AppEnvironment.h"
#include "panels/InteractivePanel.h"
#include "panels/ToolPanelPlacementGeometry.h"
#include "process/ProcessRunner.h"
#include "toolbar/ToolPanelContentView.h"
#include "tools/capture/SimulatorRecordingService.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/controls/SimulatorControlsView.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/ValueEditorSheet.h"
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "ui-kit/SandboxPreviewPanel.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel {
namespace {

using namespace test;

// The height of a panel beside the stand-in's phone window.
constexpr int panelHeight = 700;

// Lets the panel's models load from the stand-in and the views follow.
void settle(int milliseconds = 1200)
{
    runEventsUntil([] { return false; }, milliseconds, 5);
    finishBackgroundWork();
}

QAbstractButton* buttonNamed(QWidget& root, const QString& name)
{
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root) && (button->accessibleName() == name || button->text() == name))
            return button;
    ADD_FAILURE() << "no button " << name.toStdString();
    return nullptr;
}

void click(QWidget& root, const QString& name)
{
    if (QAbstractButton* button = buttonNamed(root, name))
        button->click();
}

ProcessRunner::Output simctl(const QStringList& arguments)
{
    auto result = await(ProcessRunner::run(QStringLiteral(QUORVEL_STANDIN_XCRUN), QStringList{"simctl"} + arguments));
    EXPECT_TRUE(result) << arguments.join(' ').toStdString();
    return result ? *result : ProcessRunner::Output{};
}

// One environment over the stand-in's demo set for all the cases of a suite, its phone and the Notes
// app chosen, as a person would have them after a first look around; with the panel palette made
// the application's, as the program does at launch.
class Demo {
public:
    static Demo& shared()
    {
        if (!instance())
            instance().reset(new Demo);
        return *instance();
    }
    // Ends it while the application still runs, and gives the application its own palette back.
    static void release()
    {
        instance().reset();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    AppEnvironment& environment() { return *m_environment; }

    // A tool panel as the panel controller makes it, at the tool's default width.
    std::unique_ptr<InteractivePanel> showPanel(EdgeTool tool, const QList<EdgeTool>& dashboardTools = {})
    {
        auto panel = makeToolPanel(PanelPresentation::visible);
        auto* layout = new QVBoxLayout(panel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(new ToolPanelContentView(tool, *m_environment, panel.get()));
        panel->setGeometry(100, 100, int(ToolPanelPlacementGeometry::preferredWidth(tool, dashboardTools)),
                           panelHeight);
        panel->show();
        settle();
        return panel;
    }

private:
    Demo()
    {
        Theme::useForApplication();
        qputenv("SIMCTL_STANDIN_HOME", QFile::encodeName(m_dir.filePath("standin")));
        qputenv("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        EXPECT_EQ(simctl({"standin-demo"}).terminationStatus, 0);
        // Usage analytics on: its pane then shows all it has.
        m_defaults.defaults->setBoolean("Quorvel.Analytics.enabled", true);
        AppEnvironment::Options options;
        options.recordingService = SimulatorRecordingService({.temporaryDirectory = m_dir.filePath("recordings")});
        // The environment's own tracker would read the X server named by DISPLAY.
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        m_environment = std::make_unique<AppEnvironment>(m_defaults.persistence(), std::move(options));
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        await(m_environment->simulatorDiscovery().refresh());
        m_environment->selection().selectSimulator(demo::phone);
        await(m_environment->selection().refreshApps(demo::phone));
        m_environment->selection().selectApp(demo::notes);
        settle();
    }

    static std::unique_ptr<Demo>& instance()
    {
        static std::unique_ptr<Demo> demo;
        return demo;
    }

    TempDir m_dir;
    TestDefaults m_defaults;
    std::unique_ptr<AppEnvironment> m_environment;
};

template <typename Base>
class WithDemo : public Base {
protected:
    static void TearDownTestSuite() { Demo::release(); }
};

template <typename View>
View& viewIn(QWidget& panel)
{
    View* view = panel.findChild<View*>();
    EXPECT_NE(view, nullptr);
    return *view;
}

// A panel in one of its states.
struct LookCase {
    std::string name;
    EdgeTool tool;
    // Brings the shown panel into the state; nothing for the state it opens in.
    std::function<void(QWidget& panel, AppEnvironment& environment)> enter{};
    QList<EdgeTool> dashboard{}; // the Workspaces panel: the dashboard it shows
};

void PrintTo(const LookCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<LookCase> lookCases()
{
    std::vector<LookCase> cases;
    for (EdgeTool tool : allEdgeTools)
        cases.push_back({rawValue(tool).toStdString(), tool});
    cases.push_back({"consoleStreaming", EdgeTool::console, [](QWidget&, AppEnvironment& environment) {
                         environment.consoleLogsModel()->start();
                         settle();
                         for (const char* type : {"Default", "Info", "Debug", "Error", "Fault"})
                             simctl({"standin-log", "booted", "--type", type, "--app", demo::notes,
                                     "Sync finished for the account"});
                         settle();
                     }});
    cases.push_back({"locationRoute", EdgeTool::location, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("Route"));
                     }});
    cases.push_back({"locationScenarios", EdgeTool::location, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("Scenarios"));
                     }});
    cases.push_back({"appsUserFilter", EdgeTool::apps, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("User"));
                     }});
    cases.push_back({"controlsAfterApply", EdgeTool::controls, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("Apply"));
                     }});
    cases.push_back({"scenarioEditor", EdgeTool::scenarios, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("New Scenario"));
                     }});
    cases.push_back({"scenariosWithoutApp", EdgeTool::scenarios, [](QWidget&, AppEnvironment& environment) {
                         environment.selection().selectApp(std::nullopt);
                     }});
    cases.push_back({"workspaceEditor", EdgeTool::workspaces, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("New"));
                     }});
    cases.push_back({"quickInputProfileEditor", EdgeTool::quickInput, [](QWidget& panel, AppEnvironment&) {
                         click(panel, QStringLiteral("New Profile"));
                     }});
    cases.push_back({"narrowWorkspaceDashboard",
                     EdgeTool::workspaces,
                     [](QWidget&, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard(
                             {QUuid::createUuid(),
                              QStringLiteral("Privacy"),
                              {EdgeTool::privacy, EdgeTool::controls, EdgeTool::files, EdgeTool::userDefaults}});
                     },
                     {EdgeTool::privacy, EdgeTool::controls, EdgeTool::files, EdgeTool::userDefaults}});
    cases.push_back({"workspaceDashboard",
                     EdgeTool::workspaces,
                     [](QWidget&, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard(
                             {QUuid::createUuid(), QStringLiteral("Checkout"), {EdgeTool::apps, EdgeTool::controls}});
                     },
                     {EdgeTool::apps, EdgeTool::controls}});
    return cases;
}

class PanelLookTest : public WithDemo<::testing::TestWithParam<LookCase>> {
protected:
    void TearDown() override
    {
        AppEnvironment& environment = Demo::shared().environment();
        environment.closeWorkspaceDashboard();
        if (environment.selection().selectedBundleIdentifier() != demo::notes)
            environment.selection().selectApp(demo::notes);
        if (auto* console = environment.consoleLogsModel())
            console->stopStream();
        settle(100);
    }
};

TEST_P(PanelLookTest, readsAndFitsAtItsDefaultWidth)
{
    const LookCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    if (c.enter) {
        c.enter(*panel, demo.environment());
        settle();
    }
    if (!c.dashboard.isEmpty()) // the dashboard widens the panel once it shows
        panel->resize(int(ToolPanelPlacementGeometry::preferredWidth(c.tool, c.dashboard)), panelHeight);
    settle(200);
    for (const QString& fault : look::faults(*panel))
        ADD_FAILURE() << title(c.tool).toStdString() << " (" << c.name << "): " << fault.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryTool, PanelLookTest, ::testing::ValuesIn(lookCases()),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.name; });

// A status line appears below everything else in the Controls panel: a person sees it come into view
// rather than having to scroll to find out what happened.
using PanelStatusLineTest = WithDemo<::testing::Test>;

TEST_F(PanelStatusLineTest, theControlsStatusComesIntoViewWhenItAppearsBelowTheFold)
{
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(EdgeTool::controls);
    panel->resize(panel->width(), 420); // a short panel: the status line is below its fold
    settle(200);
    auto& view = viewIn<SimulatorControlsView>(*panel);
    click(*panel, QStringLiteral("Apply"));
    ASSERT_TRUE(runEventsUntil([&] {
        return view.statusLine()->isVisible() && view.model().state().is<SimulatorControlsOperationState::Success>();
    }));
    settle(300);
    const QWidget* viewport = view.viewport();
    const QRect line(view.statusLine()->mapTo(viewport, QPoint()), view.statusLine()->size());
    EXPECT_TRUE(viewport->rect().contains(line)) << "the status line is at " << line.top() << "..." << line.bottom()
                                                 << " of a viewport " << viewport->height() << " high";
}

// MARK: the windows the panels open

// A window a panel opens, and what is done in it before it is looked at.
struct OpenedCase {
    std::string name;
    EdgeTool tool;
    // Opens the window; may run it modally, returning once it is closed.
    std::function<void(QWidget& panel, AppEnvironment& environment)> open;
    std::function<void(QWidget& window)> inside{};
    // The window to look at, of those that open; the first by default.
    std::function<bool(const QWidget& window)> is{};
};

void PrintTo(const OpenedCase& c, std::ostream* out)
{
    *out << c.name;
}

QList<QWidget*> shownWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows << widget;
    return windows;
}

// Opens a window through `open` and hands it, shown, to `look` before it is closed again; also when
// `open` runs it modally.
bool withOpenedWindow(const std::function<void()>& open, const std::function<bool(const QWidget&)>& is,
                      const std::function<void(QWidget&)>& look)
{
    const QList<QWidget*> before = shownWindows();
    bool looked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : shownWindows()) {
            if (before.contains(window) || looked || (is && !is(*window)))
                continue;
            looked = true;
            poll.stop();
            settle(300);
            look(*window);
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
            return;
        }
    });
    poll.start();
    open();
    runEventsUntil([&] { return looked; }, 10000);
    settle(100);
    return looked;
}

// The roles a window's widgets draw with, in every group.
QStringList paletteDifferences(const QPalette& palette)
{
    QStringList differences;
    const QPalette& panel = Theme::panelPalette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
                          QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText,
                          QPalette::PlaceholderText, QPalette::ToolTipBase, QPalette::ToolTipText, QPalette::Link})
            if (palette.color(group, role) != panel.color(group, role))
                differences << QStringLiteral("role %1 in group %2 is %3, not the panel's %4")
                                   .arg(int(role))
                                   .arg(int(group))
                                   .arg(palette.color(group, role).name(QColor::HexArgb),
                                        panel.color(group, role).name(QColor::HexArgb));
    return differences;
}

// Opens the folders of the Sandbox browser's path, one after the other, and answers the item named
// last, once it is listed.
std::optional<SandboxItem> sandboxItem(SandboxBrowserView& view, const QStringList& path)
{
    SandboxBrowserViewModel& model = view.model();
    std::optional<SandboxItem> found;
    for (const QString& name : path) {
        found.reset();
        runEventsUntil([&] {
            if (const auto* loaded = model.currentListing().as<SandboxLoadState::Loaded>())
                for (const SandboxItem& item : loaded->items)
                    if (item.name == name)
                        found = item;
            return found.has_value();
        });
        if (!found)
            return std::nullopt;
        if (found->kind == SandboxItemKind::directory && name != path.last())
            view.openItem(*found);
    }
    return found;
}

void inspectInSandbox(QWidget& panel, AppEnvironment& environment, const QString& app, const QStringList& path)
{
    environment.selection().selectApp(app);
    settle();
    auto& view = viewIn<SandboxBrowserView>(panel);
    if (const auto item = sandboxItem(view, path))
        view.inspect(*item);
    else
        ADD_FAILURE() << "no " << path.join('/').toStdString() << " in the sandbox";
}

std::vector<OpenedCase> openedCases()
{
    return {
        {"locationPresetSheet", EdgeTool::location,
         [](QWidget& panel, AppEnvironment&) { click(panel, QStringLiteral("Add Preset")); },
         [](QWidget& sheet) {
             // A name too long to store shows the sheet's error text.
             for (QLineEdit* field : sheet.findChildren<QLineEdit*>())
                 field->setText(field->accessibleName() == QStringLiteral("Preset name") ? QString(300, u'x')
                                                                                         : QStringLiteral("north"));
             click(sheet, QStringLiteral("Save"));
             settle(200);
         }},
        {"openURLFavoriteSheet", EdgeTool::openURL,
         [](QWidget& panel, AppEnvironment&) {
             click(panel, QStringLiteral("Favorite"));
         }},
        {"openURLSchemeMenu", EdgeTool::openURL,
         [](QWidget& panel, AppEnvironment&) {
             viewIn<DeepLinkLauncherView>(panel).schemeMenuButton()->showMenu();
         }},
        {"controlsStatusBarEditor", EdgeTool::controls,
         [](QWidget& panel, AppEnvironment&) {
             click(panel, QStringLiteral("Custom\u2026"));
         }},
        {"controlsContentSizeList", EdgeTool::controls,
         [](QWidget& panel, AppEnvironment&) {
             for (QComboBox* picker : panel.findChildren<QComboBox*>())
                 if (picker->accessibleName() == QStringLiteral("Content Size"))
                     picker->showPopup();
         }},
        {"privacyResetAllConfirmation", EdgeTool::privacy,
         [](QWidget& panel, AppEnvironment&) {
             click(panel, QStringLiteral("Reset All Permissions\u2026"));
         }},
        {"appDataResetConfirmation", EdgeTool::appData,
         [](QWidget& panel, AppEnvironment&) {
             click(panel, QStringLiteral("Reset App Data\u2026"));
         }},
        {"userDefaultsMoreMenu", EdgeTool::userDefaults,
         [](QWidget& panel, AppEnvironment&) {
             if (auto* more = qobject_cast<QToolButton*>(buttonNamed(panel, QStringLiteral("More actions"))))
                 more->showMenu();
         }},
        {"userDefaultsClearAllConfirmation", EdgeTool::userDefaults,
         [](QWidget& panel, AppEnvironment&) {
             viewIn<UserDefaultsView>(panel).clearAllAction()->trigger();
         }},
        {"sandboxContextMenu", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment&) {
             auto& view = viewIn<SandboxBrowserView>(panel);
             // A folder: most of its entries are disabled.
             if (const auto item = sandboxItem(view, {QStringLiteral("Documents")}))
                 view.makeContextMenu(*item, &view)->exec(view.mapToGlobal(QPoint(40, 200)));
         }},
        {"sandboxPreview", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment&) {
             auto& view = viewIn<SandboxBrowserView>(panel);
             if (const auto item = sandboxItem(view, {QStringLiteral("Documents"), QStringLiteral("Welcome.txt")}))
                 view.quickLook(*item);
         }},
        {"dataInspectorSheet", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             inspectInSandbox(
                 panel, environment, demo::shop,
                 {QStringLiteral("Library"), QStringLiteral("Application Support"), QStringLiteral("Shop.sqlite")});
         }},
        {"workspaceDeleteConfirmation", EdgeTool::workspaces,
         [](QWidget&, AppEnvironment& environment) {
             environment.workspaces().setPendingDeleteID(QUuid::createUuid());
         }},
        {"consoleErrorAlert", EdgeTool::console,
         [](QWidget&, AppEnvironment& environment) {
             environment.consoleLogsModel()->setOperationError(ConsoleError(ConsoleError::ClipboardFailed{}));
         }},
        {"dataInspectorTable", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             inspectInSandbox(
                 panel, environment, demo::shop,
                 {QStringLiteral("Library"), QStringLiteral("Application Support"), QStringLiteral("Shop.sqlite")});
         },
         [](QWidget& sheet) {
             // The table with the most columns of the demo's database.
             QListWidget* tables = sheet.findChild<DataInspectorView*>()->tableList();
             for (int row = 0; row < tables->count(); ++row)
                 if (tables->item(row)->data(Qt::UserRole).toString() == QStringLiteral("orders"))
                     tables->setCurrentRow(row);
             settle(500);
         }},
        {"valueEditorSheet", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             // A JSON file: its values can be edited.
             inspectInSandbox(panel, environment, QStringLiteral("com.example.Weather"),
                              {QStringLiteral("Documents"), QStringLiteral("forecast.json")});
             settle();
             QDialog* sheet = viewIn<SandboxBrowserView>(panel).inspectorSheet();
             ASSERT_NE(sheet, nullptr);
             // The first row with a pencil, clicked where a person clicks it.
             auto* tree = sheet->findChild<StructuredValueTreeView*>();
             ASSERT_NE(tree, nullptr);
             for (QModelIndex row = tree->treeModel().index(0, 0); row.isValid(); row = tree->indexBelow(row))
                 if (const QRect pencil = tree->pencilRect(row); !pencil.isEmpty()) {
                     const QPointF at = pencil.center();
                     QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at),
                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                     QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at),
                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                     QApplication::sendEvent(tree->viewport(), &press);
                     QApplication::sendEvent(tree->viewport(), &release);
                     break;
                 }
         },
         [](QWidget& editor) {
             // It names the key whose value it changes.
             const QLabel* key = static_cast<ValueEditorSheet&>(editor).keyLabel();
             EXPECT_TRUE(key && key->isVisible() && !key->text().isEmpty())
                 << "the sheet does not say which key it edits";
         },
         [](const QWidget& window) {
             return qobject_cast<const ValueEditorSheet*>(&window) != nullptr;
         }},
        {"screenshotGallery", EdgeTool::screenshot,
         [](QWidget&, AppEnvironment& environment) { environment.showScreenshotSessionGallery(); },
         [](QWidget& gallery) {
             // As narrow as it can be made: its header still holds its title and buttons.
             gallery.resize(gallery.minimumSizeHint().width(), gallery.height());
             settle(200);
         }},
    };
}

class OpenedWindowLookTest : public WithDemo<::testing::TestWithParam<OpenedCase>> {
protected:
    void TearDown() override
    {
        AppEnvironment& environment = Demo::shared().environment();
        // What a case left open (the inspector under its value editor).
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        if (environment.selection().selectedBundleIdentifier() != demo::notes)
            environment.selection().selectApp(demo::notes);
        settle(100);
    }
};

TEST_P(OpenedWindowLookTest, takesThePanelPaletteReadsAndFits)
{
    const OpenedCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    const std::string where = title(c.tool).toStdString() + " (" + c.name + ")";
    const bool opened = withOpenedWindow([&] { c.open(*panel, demo.environment()); }, c.is,
                                         [&](QWidget& window) {
                                             if (c.inside)
                                                 c.inside(window);
                                             for (const QString& difference : paletteDifferences(window.palette()))
                                                 ADD_FAILURE() << where << ": " << look::describe(&window).toStdString()
                                                               << ": " << difference.toStdString();
                                             for (const QString& fault : look::faults(window))
                                                 ADD_FAILURE() << where << ": " << fault.toStdString();
                                             if (auto* box = qobject_cast<QMessageBox*>(&window)) {
                                                 // The window manager's title bar holds its buttons and
                                                 // icon beside the title: about 100 px of it.
                                                 QFont bold = box->font();
                                                 bold.setBold(true);
                                                 const int title =
                                                     QFontMetrics(bold).horizontalAdvance(box->windowTitle());
                                                 EXPECT_GE(box->width(), title + 100)
                                                     << where << ": the title \"" << box->windowTitle().toStdString()
                                                     << "\" is cut in the title bar";
                                             }
                                         });
    EXPECT_TRUE(opened) << where << ": nothing opened";
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, OpenedWindowLookTest, ::testing::ValuesIn(openedCases()),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvel

#endif

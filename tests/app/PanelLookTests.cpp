// Every tool's panel at its default width, against the simulator stand-in's demo set, offscreen, in
// its main states, and the windows the panels open: what a person would see wrong in them (text that
// does not stand out, controls cut sideways, text cut short, light surfaces on the dark panel,
// a chosen segment that looks like the others), each failure naming the tool and the widget.
#include "AccessibleTree.h"
#include "AppFakes.h"
#include "ApplicationFont.h"
#include "FocusMarkSupport.h"
#include "PanelLook.h"
#include "QuietWait.h"
#include "RunEventsUntil.h"
#include "StandinSupport.h"

#include "app/AppEnvironment.h"
#include "palette/CommandPalettePanel.h"
#include "palette/CommandPaletteViewModel.h"
#include "palette/CommandPaletteWindowController.h"
#include "panels/InteractivePanel.h"
#include "panels/ToolPanelPlacementGeometry.h"
#include "platform/BackgroundWork.h"
#include "platform/PropertyList.h"
#include "process/ProcessRunner.h"
#include "toolbar/ToolPanelContentView.h"
#include "toolbar/ToolbarCustomizationSettings.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/capture/SimulatorRecordingService.h"
#include "tools/console/ConsoleLogsView.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/controls/SimulatorControlsView.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/DataInspectorViewModel.h"
#include "tools/data-inspector/SQLiteTableView.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "tools/data-inspector/ValueEditorSheet.h"
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/location/LocationPresetEditor.h"
#include "tools/location/LocationSimulatorView.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/push-privacy/PushPreset.h"
#include "tools/push-privacy/PushSenderViewModel.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/sandbox/SandboxListingView.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/screenshot-sessions/AutoCaptureStatusView.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryView.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"
#include "tools/user-defaults/SwitchToggle.h"
#include "tools/user-defaults/UserDefaultsEditableKind.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"
#include "tools/workspaces/WorkspaceEditorView.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "ui-kit/SandboxPreviewPanel.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WindowPlacement.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel {
namespace {

using namespace test;

// The height of a panel beside the stand-in's phone window.
constexpr int panelHeight = 700;

// Names of 100 characters, far longer than a panel is wide: in words, as a test lab names its
// devices and a company its apps, and in one word, as a script joins them, which no line can wrap:
// a label must break it rather than widen the panel for it.
struct LongNames {
    std::string suffix; // of a case's name
    QString device;
    QString app;
    QString workspace;
    QString profile;
    QString scenario;
};

// A word of 100 characters: its start again and again.
QString oneWord(const QString& start)
{
    return start.repeated(100 / start.size() + 1).left(100);
}

const LongNames namesInWords{
    "",
    QStringLiteral(
        "Quality Assurance Regression iPhone 15 Pro Max with Extremely Long Device Name for Testing Lab Bench"),
    QStringLiteral(
        "Contoso Enterprise Field Service Scheduling and Dispatch Companion Pro for the Regional Crew Team EU"),
    QStringLiteral("Regression Pass for the Checkout Flow on the Quality Assurance Lab Bench with Every Tool Opened"),
    QStringLiteral(
        "Checkout Regression Profile for the Quality Assurance Lab Bench 1dev@example.com with Every Field Se"),
    QStringLiteral("Reset and Relaunch the Dispatch Companion before the Checkout Regression Pass on the Lab Bench"),
};
// The device's name narrower than the others: an alert's first text then holds the widest word of
// the alert (the device's name is in its second text, which sets the width of both).
const LongNames namesInOneWord{
    "InOneWord",
    oneWord(QStringLiteral("iPhoneFifteenTestRig")),
    oneWord(QStringLiteral("ContosoFieldServiceDispatchApp")),
    oneWord(QStringLiteral("RegressionPassCheckoutWorkspace")),
    oneWord(QStringLiteral("CheckoutRegressionQuickInputProfile")),
    oneWord(QStringLiteral("ResetAndRelaunchDispatchScenario")),
};
const QString longNamedApp = QStringLiteral("com.example.Dispatch");
// Letters under 40 stacked marks, which the font piles far above the line: drawn as they are, they
// would cover the rows above theirs.
const QString piledMarks = QStringLiteral("Pile") + QString(40, QChar(0x0301));
// Names whose direction override, shown as it is, would reverse "launch.exe" inside them, and whose
// right-to-left mark would set the direction of the whole name.
const QString hostileDeviceName = QStringLiteral("Pay\u202Elaunch.exe\u202C Phone \u200F") + piledMarks;
const QString hostileAppName = QStringLiteral("Pay\u202Elaunch.exe\u202C App \u200F") + piledMarks;
const QString hostileFileName = QStringLiteral("Pay\u202Elaunch.exe\u202C.txt");
// What else a file, a key, a table or a scheme may be named (their contents and values are plain): an isolate's end with none open and an
// isolate of its own, a line break, markup and "&", direction marks, stacked marks, a direction override in a name longer than a row.
const QStringList hostileNames{
    QStringLiteral("Pay\u202Elaunch.exe\u202C"),
    QStringLiteral("\u2069Closed\u2068 early \u2067open"),
    QStringLiteral("Two\nlines"),
    QStringLiteral("<b>Bold</b> & <i>more</i>"),
    QStringLiteral("\u200FMarked\u200E, \u061Cmarked!"),
    piledMarks,
    QStringLiteral("Quarterly Report for the Regional Crew Team with Notes from the Field \u202Etxt.exe\u202C Draft"),
};
// A workspace of the current target, saved under `name`.
void saveWorkspace(AppEnvironment& environment, const QString& name)
{
    WorkspacesViewModel& workspaces = environment.workspaces();
    workspaces.startDraftFromCurrent(environment, std::nullopt);
    ASSERT_TRUE(workspaces.draft());
    Workspace draft = *workspaces.draft();
    draft.name = name;
    workspaces.setDraft(draft);
    ASSERT_TRUE(workspaces.saveDraft());
}

QAbstractButton* buttonNamed(QWidget& root, const QString& name)
{
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root) && (button->accessibleName() == name || button->text() == name))
            return button;
    return nullptr;
}

// Clicks the shown button with that name or text once it can be clicked.
::testing::AssertionResult click(QWidget& root, const QString& name)
{
    QAbstractButton* button = nullptr;
    const auto found = eventually(
        [&] {
            button = buttonNamed(root, name);
            return button && button->isEnabled();
        },
        "an enabled button " + name.toStdString());
    if (found)
        button->click();
    return found;
}

// The widget of that class inside the root, once it is there.
template <typename Widget>
::testing::AssertionResult findIn(QWidget& root, Widget*& found)
{
    return eventually([&] { return (found = root.findChild<Widget*>()) != nullptr; },
                      std::string("a ") + Widget::staticMetaObject.className());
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
    enum class Names { demo, long_, oneWord, hostile };

    static Demo& shared(Names names = Names::demo)
    {
        if (instance() && instance()->m_names != names)
            release();
        if (!instance())
            instance().reset(new Demo(names));
        return *instance();
    }
    // The one there is, whichever its names.
    static Demo& current() { return *instance(); }
    // Ends it while the application still runs, and gives the application its own palette back.
    static void release()
    {
        instance().reset();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    AppEnvironment& environment() { return *m_environment; }
    // The app a case starts with, and goes back to.
    const QString& app() const { return m_app; }
    // What the long names are here, and what a case names a workspace, a profile or a scenario.
    const LongNames& longNames() const { return m_names == Names::oneWord ? namesInOneWord : namesInWords; }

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
        return panel;
    }

private:
    explicit Demo(Names names) : m_names(names)
    {
        Theme::useForApplication();
        qputenv("SIMCTL_STANDIN_HOME", QFile::encodeName(m_dir.filePath("standin")));
        qputenv("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        EXPECT_TRUE(layOutStandinDemo(m_dir.filePath("standin")));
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
        QString device = demo::phone;
        if (names == Names::long_ || names == Names::oneWord) {
            device = addNamedDeviceAndApp(longNames().device, longNames().app);
            m_app = longNamedApp;
        } else if (names == Names::hostile) {
            device = addNamedDeviceAndApp(hostileDeviceName, hostileAppName, QStringList{QStringLiteral("dispatch")} + hostileNames);
            m_app = longNamedApp;
            // A file of that name in the app's documents, listed in the Sandbox.
            const QString container = dataContainer(device, m_app);
            writeFile(container + QStringLiteral("/Documents/") + hostileFileName, "hostile\n");
            addHostileContents(device, container);
        }
        await(m_environment->simulatorDiscovery().refresh());
        m_environment->selection().selectSimulator(device);
        await(m_environment->selection().refreshApps(device));
        m_environment->selection().selectApp(m_app);
        EXPECT_TRUE(quiet());
    }

    static QString dataContainer(const QString& device, const QString& app)
    {
        return QString::fromUtf8(simctl({"get_app_container", device, app, "data"}).stdoutData).trimmed();
    }

    // A booted device and an app on it with these names, opening URLs of these schemes; answers the
    // device.
    QString addNamedDeviceAndApp(const QString& deviceName, const QString& appName, const QStringList& schemes = {})
    {
        const QString device = QString::fromUtf8(simctl({"create", deviceName, "iPhone 15 Pro"}).stdoutData).trimmed();
        EXPECT_EQ(simctl({"boot", device}).terminationStatus, 0);
        const QString bundle = m_dir.filePath("builds/Dispatch.app");
        PlistDictionary info;
        info.insert("CFBundleIdentifier", longNamedApp);
        info.insert("CFBundleName", appName);
        info.insert("CFBundleDisplayName", appName);
        info.insert("CFBundleShortVersionString", "1.0");
        info.insert("CFBundleExecutable", "Dispatch");
        if (!schemes.isEmpty()) {
            PlistDictionary type;
            type.insert("CFBundleURLSchemes", PlistArray(schemes.begin(), schemes.end()));
            info.insert("CFBundleURLTypes", PlistArray{PlistValue(type)});
        }
        writeFile(bundle + "/Info.plist", writeXmlPropertyList(info).value_or(QByteArray()));
        QFile executable(bundle + "/Dispatch");
        EXPECT_TRUE(executable.open(QIODevice::WriteOnly));
        executable.write("#!/bin/sh\n");
        executable.close();
        EXPECT_EQ(simctl({"install", device, bundle}).terminationStatus, 0);
        return device;
    }

    // The demo's apps on the device too, named with a direction override each, with their demo files
    // and files, keys and a table named as hostileNames are; the named app's container, at
    // `container`, with such files and keys too.
    void addHostileContents(const QString& device, const QString& container)
    {
        PlistDictionary preferences;
        PlistDictionary nested;
        for (const QString& name : hostileNames) {
            writeFile(container + QStringLiteral("/Documents/") + name + QStringLiteral(".txt"), "hostile\n");
            preferences.insert(name, "value");
            nested.insert(name, "value");
        }
        preferences.insert(hostileNames.first() + QStringLiteral(" nested"), nested);
        writeFile(container + QStringLiteral("/Library/Preferences/") + longNamedApp + QStringLiteral(".plist"),
                  writeXmlPropertyList(preferences).value_or(QByteArray()));

        for (const QString& app : {demo::notes, demo::shop, QStringLiteral("com.example.Weather")}) {
            // The demo's bundle, renamed, installed beside it; then the demo container's files.
            const QString from =
                QString::fromUtf8(simctl({"get_app_container", demo::phone, app, "app"}).stdoutData).trimmed();
            const QString bundle = m_dir.filePath(QStringLiteral("builds/") + app + QStringLiteral(".app"));
            copyFolder(from, bundle);
            auto info = parsePropertyList(readFile(bundle + QStringLiteral("/Info.plist")));
            ASSERT_TRUE(info && info->dictionary()) << app.toStdString();
            const PlistValue* shortName = info->dictionary()->find("CFBundleName");
            ASSERT_TRUE(shortName && shortName->string()) << app.toStdString();
            const QString name = *shortName->string() + QStringLiteral(" \u202Eppa.exe\u202C ") + piledMarks;
            info->dictionary()->insert("CFBundleName", name);
            info->dictionary()->insert("CFBundleDisplayName", name);
            writeFile(bundle + QStringLiteral("/Info.plist"), writeXmlPropertyList(*info).value_or(QByteArray()));
            ASSERT_EQ(simctl({"install", device, bundle}).terminationStatus, 0) << app.toStdString();
            const QString data = dataContainer(device, app);
            copyFolder(dataContainer(demo::phone, app), data);
            for (const QString& hostile : hostileNames)
                writeFile(data + QStringLiteral("/Documents/") + hostile + QStringLiteral(".txt"), "hostile\n");
        }

        // A table and a column so named in the shop's database; keys in the weather's forecast.
        const QString database = dataContainer(device, demo::shop) + QStringLiteral("/Library/Application Support/Shop.sqlite");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
        for (const QString& name : hostileNames) {
            QString quoted = name;
            quoted.replace(u'"', QStringLiteral("\"\""));
            const QString sql =
                QStringLiteral("CREATE TABLE \"%1\" (\"%1\" TEXT); INSERT INTO \"%1\" VALUES ('value');").arg(quoted);
            EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
        const QString forecast = dataContainer(device, QStringLiteral("com.example.Weather")) + QStringLiteral("/Documents/forecast.json");
        QJsonObject object = QJsonDocument::fromJson(readFile(forecast)).object();
        for (const QString& name : hostileNames)
            object.insert(name, QStringLiteral("value"));
        writeFile(forecast, QJsonDocument(object).toJson());
    }

    // A copy of the folder's files into `to`, replacing those of the same name.
    static void copyFolder(const QString& from, const QString& to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            writeFile(to + u'/' + QDir(from).relativeFilePath(file), readFile(file));
            QFile(to + u'/' + QDir(from).relativeFilePath(file)).setPermissions(QFile(file).permissions());
        }
    }

    static std::unique_ptr<Demo>& instance()
    {
        static std::unique_ptr<Demo> demo;
        return demo;
    }

    Names m_names;
    QString m_app = demo::notes;
    TempDir m_dir;
    TestDefaults m_defaults;
    std::unique_ptr<AppEnvironment> m_environment;
};

template <typename Base>
class WithDemo : public Base {
protected:
    static void TearDownTestSuite() { Demo::release(); }
};

// A panel in one of its states.
struct LookCase {
    std::string name;
    EdgeTool tool;
    // Brings the shown panel into the state; nothing for the state it opens in.
    std::function<void(QWidget& panel, AppEnvironment& environment)> enter{};
    QList<EdgeTool> dashboard{}; // the Workspaces panel: the dashboard it shows
    int width = 0; // narrower than it asks for, as a small screen leaves it; 0 for its own width
    int height = 0; // shorter than beside the phone window, as a small screen leaves it; 0 for that
};

void PrintTo(const LookCase& c, std::ostream* out)
{
    *out << c.name;
}

// The panel at the size the case gives it: narrower or shorter than beside the phone window, or as
// wide as the dashboard it shows.
void resizeAsLookCase(QWidget& panel, const LookCase& c)
{
    if (c.width > 0 || c.height > 0)
        panel.resize(c.width > 0 ? c.width : panel.width(), c.height > 0 ? c.height : panelHeight);
    else if (!c.dashboard.isEmpty()) // the dashboard widens the panel once it shows
        panel.resize(int(ToolPanelPlacementGeometry::preferredWidth(c.tool, c.dashboard)), panelHeight);
}

void showsDashboard(QWidget& panel)
{
    ToolPanelContentView* content = nullptr;
    ASSERT_TRUE(findIn(panel, content));
    WAIT_UNTIL(content->showsDashboard());
}

// The Console with a live stream showing a line of each level.
LookCase consoleStreamingCase()
{
    return {"consoleStreaming", EdgeTool::console, [](QWidget&, AppEnvironment& environment) {
             ConsoleLogsViewModel& console = *environment.consoleLogsModel();
             console.start();
             WAIT_UNTIL(console.isStreamRunning() && console.streamedDevice());
             const QString device = console.streamedDevice()->udid;
             // Lines of the app the panel shows, which the long-names demo names otherwise.
             const QString app = environment.selection().selectedBundleIdentifier().value_or(demo::notes);
             const auto log = [&](const char* type) {
                 simctl({"standin-log", device, "--type", type, "--app", app, "Sync finished for the account"});
             };
             // The stand-in streams what is appended once it follows the log: lines go in until one
             // shows.
             ASSERT_TRUE(eventually(
                 [&] {
                     if (console.entries().isEmpty())
                         log("Default");
                     return !console.entries().isEmpty();
                 },
                 "the stream's first line"));
             for (const char* type : {"Default", "Info", "Debug", "Error", "Fault"})
                 log(type);
             ASSERT_TRUE(eventually(
                 [&] {
                     return std::ranges::all_of(allSimulatorLogLevels, [&](SimulatorLogLevel level) {
                         return std::ranges::any_of(
                             console.entries(), [&](const SimulatorLogEntry& entry) { return entry.level == level; });
                     });
                 },
                 "a line of each level"));
         }};
}

std::optional<SandboxItem> sandboxItem(SandboxBrowserView& view, const QString& app, const QStringList& path);

// The states that show a name or a sentence of the program's after a step, as a person reaches them.
void addStatesAfterAStep(std::vector<LookCase>& cases)
{
    cases.push_back({"filesFinishedTransfer", EdgeTool::files, [](QWidget&, AppEnvironment& environment) {
                         const QString documents = QStringLiteral(
                             "/home/tester/Library/Developer/CoreSimulator/Devices/D3A0C1E5-15F0-4C2B-9E61-0000000000A1"
                             "/data/Containers/Data/Application/8F3C2B1A-4D5E-4F60-8A7B-9C0D1E2F3A4B/Documents/");
                         FileTransferResult result;
                         result.action = FileBridgeAction::copyToDocuments;
                         for (const QString& name : {QStringLiteral("Quarterly field service report for the regional "
                                                                    "crew team EU.pdf"),
                                                     QStringLiteral("Checkout flow 2024-05-01 at 10.15.42.mov")}) {
                             DroppedFile file;
                             file.id = QUuid::createUuid();
                             file.url = QUrl::fromLocalFile(QStringLiteral("/home/tester/Desktop/") + name);
                             file.filename = name;
                             result.perFile.append({file, FileTransferResult::Outcome::success(documents + name)});
                         }
                         environment.files().setTransferState(FileTransferState{FileTransferState::Success{result}});
                     }});
    cases.push_back(
        {"sandboxFiveFoldersDeep", EdgeTool::sandbox, [](QWidget& panel, AppEnvironment& environment) {
             const QString app = environment.selection().selectedBundleIdentifier().value_or(QString());
             const QString device = environment.selection().selectedSimulatorUDID().value_or(QString());
             const QString container =
                 QString::fromUtf8(simctl({"get_app_container", device, app, "data"}).stdoutData).trimmed();
             QStringList path{QStringLiteral("Documents")};
             for (int level = 1; level <= 5; ++level)
                 path << QStringLiteral("A folder whose name is longer than the path bar is wide %1").arg(level);
             ASSERT_TRUE(QDir().mkpath(container + u'/' + path.join(u'/')));
             SandboxBrowserView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             const auto deepest = sandboxItem(*view, app, path);
             ASSERT_TRUE(deepest);
             view->openItem(*deepest);
             WAIT_UNTIL(view->model().pathStack().size() == path.size()
                        && !view->model().currentListing().is<SandboxLoadState::Loading>());
             // The strip scrolls; its deepest level shows whole in it, shortened in its
             // middle, the whole name in its tool tip.
             ASSERT_TRUE(quiet());
             QAbstractButton* deepestLevel = view->levelButtons().last();
             const QWidget* strip = deepestLevel->parentWidget()->parentWidget();
             const QRect shown(deepestLevel->mapTo(strip, QPoint()), deepestLevel->size());
             EXPECT_TRUE(strip->rect().contains(shown)) << "the deepest level lies at " << shown.left() << "..."
                                                        << shown.right() << " of a strip " << strip->width() << " wide";
             EXPECT_TRUE(deepestLevel->text().contains(QChar(0x2026)));
             EXPECT_EQ(deepestLevel->toolTip(), path.last());
         }});
    cases.push_back({"screenshotSaved", EdgeTool::screenshot, [](QWidget&, AppEnvironment& environment) {
                         ScreenshotStudioViewModel& model = *environment.screenshotStudioModel();
                         await(model.capture());
                         ASSERT_TRUE(model.state().currentCapture());
                         static TempDir saved;
                         ASSERT_TRUE(await(model.saveAs(QUrl::fromLocalFile(saved.filePath(
                             QStringLiteral("Checkout flow on the regional crew team build 2024-05-01 at "
                                            "10.15.42.png"))))));
                     }});
    cases.push_back(
        {"screenshotSessionRecording", EdgeTool::screenshot, [](QWidget& panel, AppEnvironment& environment) {
             ASSERT_TRUE(click(panel, QStringLiteral("Session")));
             ScreenshotSessionController& session = *environment.screenshotSessionController();
             session.setMode(ScreenshotSessionCaptureMode::manual);
             session.start();
             WAIT_UNTIL(session.phase() == ScreenshotSessionController::Phase::recording && session.session());
         }});
    cases.push_back({"recordingInProgress", EdgeTool::recording, [](QWidget&, AppEnvironment& environment) {
                         ScreenRecordingViewModel& model = *environment.screenRecordingModel();
                         await(model.startRecording());
                         WAIT_UNTIL(model.session()
                                    && model.session()->state().is<SimulatorRecordingSession::State::Recording>());
                     }});
    cases.push_back(
        {"recordingSaved", EdgeTool::recording, [](QWidget&, AppEnvironment& environment) {
             ScreenRecordingViewModel& model = *environment.screenRecordingModel();
             await(model.startRecording());
             WAIT_UNTIL(model.session() && model.session()->state().is<SimulatorRecordingSession::State::Recording>());
             await(model.session()->stop());
             model.finishRecordingActivity();
             WAIT_UNTIL(model.artifact());
             static TempDir saved;
             ASSERT_TRUE(await(model.saveRecording(QUrl::fromLocalFile(
                 saved.filePath(QStringLiteral("Checkout flow on the regional crew team build 2024-05-01 at "
                                               "10.15.42.mov"))))));
         }});
    cases.push_back({"userDefaultsSavedKey", EdgeTool::userDefaults, [](QWidget&, AppEnvironment& environment) {
                         UserDefaultsViewModel& model = environment.userDefaults();
                         const QString key =
                             QStringLiteral("com.example.demo.settings.onboardingCompletedOnFirstLaunch");
                         WAIT_UNTIL(model.canChange());
                         auto adding = model.add(key, StructuredValue::string(QStringLiteral("no")));
                         WAIT_UNTIL(adding.isReady() && model.canChange());
                         auto saving = model.setValue(StructuredValue::string(QStringLiteral("yes")), key);
                         WAIT_UNTIL(saving.isReady());
                         WAIT_UNTIL(model.outcome() && model.outcome()->message().startsWith(QStringLiteral("Saved")));
                     }});
    cases.push_back({"pushSent", EdgeTool::push, [](QWidget&, AppEnvironment& environment) {
                         PushSenderViewModel& push = environment.pushSender();
                         await(push.send());
                         WAIT_UNTIL(!push.recents().isEmpty());
                     }});
    cases.push_back(
        {"locationRouteStarted", EdgeTool::location, [](QWidget& panel, AppEnvironment& environment) {
             ASSERT_TRUE(click(panel, QStringLiteral("Route")));
             const QString udid = environment.selection().selectedSimulatorUDID().value_or(QString());
             QString name;
             for (const SimulatorDevice& device : environment.simulatorDiscovery().bootedDevices())
                 if (device.udid == udid)
                     name = device.name;
             environment.locationSimulator().routes().recordActiveOperation(
                 {LocationActiveOperation::Route{QStringLiteral("Morning commute along the river"), 240, 1.4}, udid,
                  name, QDateTime::currentDateTime()});
         }});
    cases.push_back({"workspaceWithALongName", EdgeTool::workspaces, [](QWidget&, AppEnvironment& environment) {
                         saveWorkspace(environment, Demo::current().longNames().workspace);
                     }});
    cases.push_back({"workspaceDashboardWithALongName",
                     EdgeTool::workspaces,
                     [](QWidget& panel, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard(
                             {QUuid::createUuid(), Demo::current().longNames().workspace,
                              {EdgeTool::apps, EdgeTool::controls}});
                         showsDashboard(panel);
                     },
                     {EdgeTool::apps, EdgeTool::controls}});
}

LookCase privacyAfterAGrantCase()
{
    return {"privacyAfterAGrant", EdgeTool::privacy, [](QWidget& panel, AppEnvironment&) {
                ASSERT_TRUE(click(panel, QStringLiteral("Grant Photos")));
                WAIT_UNTIL(panel.findChild<QWidget*>(QStringLiteral("status"))
                           && panel.findChild<QWidget*>(QStringLiteral("status"))->isVisible());
            }};
}

// Whether a label that starts so shows in the panel: a result line.
bool showsLine(QWidget& panel, const QString& start)
{
    return std::ranges::any_of(panel.findChildren<QLabel*>(), [&](const QLabel* label) {
        return label->isVisibleTo(&panel) && label->text().startsWith(start);
    });
}

// Answers the confirmation the panel opened with its button that goes ahead.
void confirmIn(QWidget& panel, const QString& button)
{
    QMessageBox* box = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            box = panel.findChild<QMessageBox*>();
            return box && box->isVisible();
        },
        "the confirmation"));
    ASSERT_TRUE(click(*box, button));
}

// The result lines that name the app, after each action that shows one: the app reset, launched,
// granted a permission, and a scenario that resets and launches it run to its end.
std::vector<LookCase> resultLineCases()
{
    std::vector<LookCase> cases{privacyAfterAGrantCase()};
    cases.push_back({"appsLaunched", EdgeTool::apps, [](QWidget& panel, AppEnvironment& environment) {
                         environment.appsModel()->setSelectedBundleIdentifier(Demo::current().app());
                         ASSERT_TRUE(click(panel, QStringLiteral("Launch")));
                         WAIT_UNTIL(showsLine(panel, QStringLiteral("Launched ")));
                     }});
    // On an 800 × 600 screen at 144 dots per inch (400 of Qt's pixels high) the app's name on two
    // lines, its banner and the list share a short panel.
    cases.push_back({"appsLaunchedOnASmallScreen", EdgeTool::apps, cases.back().enter, {}, 0, 400});
    // On 800 × 600 at twice the scale (300 of Qt's pixels high) the lines above and below the list
    // no longer fit beside any list at all: the panel scrolls.
    cases.push_back({"appsLaunchedOnAShortPanel", EdgeTool::apps, cases.back().enter, {}, 0, 300});
    cases.push_back({"appDataReset", EdgeTool::appData, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Reset App Data") + QChar(0x2026)));
                         ASSERT_NO_FATAL_FAILURE(confirmIn(panel, QStringLiteral("Reset App Data")));
                         WAIT_UNTIL(showsLine(panel, QStringLiteral("Reset app data for ")));
                     }});
    cases.push_back({"scenarioRun", EdgeTool::scenarios, [](QWidget& panel, AppEnvironment& environment) {
                         ScenariosViewModel& scenarios = environment.scenarios();
                         ScenarioDefinition scenario = ScenarioDefinition::makeNew();
                         scenario.name = Demo::current().longNames().scenario;
                         for (const ScenarioStepKind& kind :
                              {ScenarioStepKind(ScenarioStepKindCases::ResetAppData{}),
                               ScenarioStepKind(ScenarioStepKindCases::LaunchApp{})})
                             scenario.steps << ScenarioStep{QUuid::createUuid(), kind};
                         scenarios.setDraft(scenario);
                         ASSERT_TRUE(scenarios.saveDraft());
                         ASSERT_TRUE(click(panel, QStringLiteral("Run ") + scenario.name));
                         ASSERT_NO_FATAL_FAILURE(confirmIn(panel, QStringLiteral("Run Scenario")));
                         WAIT_UNTIL(scenarios.lastResult() && !scenarios.isRunning());
                     }});
    return cases;
}

// Takes back what the states above leave behind, so that the next case starts as the first did.
void undoStatesAfterAStep(AppEnvironment& environment)
{
    environment.files().setTransferState(FileTransferState{FileTransferState::Idle{}});
    if (ScreenRecordingViewModel* recording = environment.screenRecordingModel())
        if (const auto session = recording->session();
            session && session->state().is<SimulatorRecordingSession::State::Recording>()) {
            await(session->discard());
            recording->finishRecordingActivity();
        }
    if (ScreenshotSessionController* session = environment.screenshotSessionController()) {
        if (session->phase() == ScreenshotSessionController::Phase::recording)
            session->endSession(ScreenshotSessionEndReason::stopped, false);
        session->setShowsSessionPanel(false);
    }
    if (const auto udid = environment.selection().selectedSimulatorUDID())
        environment.locationSimulator().routes().removeActiveOperations(*udid);
    environment.deepLinkLauncher().setRecents({});
    environment.pushSender().clearRecents();
    environment.toolbarState().setQuickActions({});
    LocationRoutesViewModel& routes = environment.locationSimulator().routes();
    routes.setLoadedRoute(std::nullopt);
    routes.setRecents({});
    environment.deepLinkLauncher().setFavorites({});
    LocationSimulatorViewModel& location = environment.locationSimulator();
    for (const LocationPreset& preset : QList<LocationPreset>(location.presets()))
        location.deletePreset(preset.id);
    location.clearRecents();
    ScenariosViewModel& scenarios = environment.scenarios();
    for (const ScenarioDefinition& scenario : scenarios.library().scenarios()) {
        scenarios.setPendingDeleteID(scenario.id);
        scenarios.confirmDelete();
    }
    scenarios.setLastResult(std::nullopt);
    WorkspacesViewModel& workspaces = environment.workspaces();
    workspaces.setDraft(std::nullopt);
    for (const Workspace& workspace : workspaces.store().workspaces())
        if (workspace.name.startsWith(Demo::current().longNames().workspace)) {
            workspaces.setPendingDeleteID(workspace.id);
            workspaces.confirmDelete();
        }
}

std::vector<LookCase> lookCases()
{
    std::vector<LookCase> cases;
    for (EdgeTool tool : allEdgeTools)
        cases.push_back({rawValue(tool).toStdString(), tool});
    cases.push_back(consoleStreamingCase());
    cases.push_back({"locationRoute", EdgeTool::location, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Route")));
                     }});
    cases.push_back({"locationScenarios", EdgeTool::location, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Scenarios")));
                     }});
    cases.push_back({"appsUserFilter", EdgeTool::apps, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("User")));
                     }});
    cases.push_back({"appsWithAnAppChosen", EdgeTool::apps, [](QWidget&, AppEnvironment& environment) {
                         const std::optional<QString> app = environment.selection().selectedBundleIdentifier();
                         ASSERT_TRUE(app.has_value());
                         environment.appsModel()->setSelectedBundleIdentifier(*app);
                     }});
    cases.push_back({"controlsAfterApply", EdgeTool::controls, [](QWidget& panel, AppEnvironment& environment) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Apply")));
                         const SimulatorControlsViewModel& controls = environment.simulatorControls();
                         WAIT_UNTIL(controls.state().is<SimulatorControlsOperationState::Success>());
                     }});
    cases.push_back({"scenarioEditor", EdgeTool::scenarios, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("New Scenario")));
                     }});
    cases.push_back({"scenariosWithoutApp", EdgeTool::scenarios, [](QWidget&, AppEnvironment& environment) {
                         environment.selection().selectApp(std::nullopt);
                     }});
    cases.push_back({"workspaceEditor", EdgeTool::workspaces, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("New")));
                     }});
    cases.push_back({"quickInputProfileEditor", EdgeTool::quickInput, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("New Profile")));
                     }});
    cases.push_back({"narrowWorkspaceDashboard",
                     EdgeTool::workspaces,
                     [](QWidget& panel, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard(
                             {QUuid::createUuid(),
                              QStringLiteral("Privacy"),
                              {EdgeTool::privacy, EdgeTool::controls, EdgeTool::files, EdgeTool::userDefaults}});
                         showsDashboard(panel);
                     },
                     {EdgeTool::privacy, EdgeTool::controls, EdgeTool::files, EdgeTool::userDefaults}});
    cases.push_back({"workspaceDashboard",
                     EdgeTool::workspaces,
                     [](QWidget& panel, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard(
                             {QUuid::createUuid(), QStringLiteral("Checkout"), {EdgeTool::apps, EdgeTool::controls}});
                         showsDashboard(panel);
                     },
                     {EdgeTool::apps, EdgeTool::controls}});
    // What a 1,024 x 768 screen leaves beside a device window: the narrowest an attached panel gets.
    cases.push_back({"consoleAtTheNarrowestWidth", EdgeTool::console, {}, {},
                     int(ToolPanelPlacementGeometry::minimumWidth)});
    cases.push_back({"squeezedWorkspaceDashboard",
                     EdgeTool::workspaces,
                     [](QWidget& panel, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard(
                             {QUuid::createUuid(), QStringLiteral("Checkout"), {EdgeTool::apps, EdgeTool::controls}});
                         showsDashboard(panel);
                         // The chosen app's section, with Launch, under the list.
                         environment.appsModel()->setSelectedBundleIdentifier(QStringLiteral("com.example.Shop"));
                     },
                     {EdgeTool::apps, EdgeTool::controls},
                     556});
    addStatesAfterAStep(cases);
    return cases;
}

// The states a screen reader meets besides those above: a row opened for editing, a result line
// after an action, rows of recents and favourites, a screenshot session's choices and its live
// status.
std::vector<LookCase> accessibleTreeCases()
{
    std::vector<LookCase> cases = lookCases();
    cases.push_back(
        {"userDefaultsEditingARow", EdgeTool::userDefaults, [](QWidget& panel, AppEnvironment& environment) {
             UserDefaultsView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             UserDefaultsViewModel& model = environment.userDefaults();
             WAIT_UNTIL(model.canChange());
             const auto& entries = model.entries();
             const auto entry = std::ranges::find_if(
                 entries, [](const UserDefaultsEntry& each) { return each.key == QStringLiteral("FontSize"); });
             ASSERT_NE(entry, entries.end());
             view->clickRow(*entry);
             WAIT_UNTIL(view->editingKey() == QStringLiteral("FontSize"));
         }});
    cases.push_back(privacyAfterAGrantCase());
    cases.push_back({"openURLWithRecentsAndFavorites", EdgeTool::openURL, [](QWidget&, AppEnvironment& environment) {
                         DeepLinkLauncherViewModel& links = environment.deepLinkLauncher();
                         const QDateTime now = QDateTime::currentDateTimeUtc();
                         links.setRecents({{QUuid::createUuid(), QStringLiteral("notes://open/inbox"), now},
                                           {QUuid::createUuid(), QStringLiteral("notes://new"), now}});
                         links.setFavorites(
                             {{QUuid::createUuid(), QStringLiteral("notes://settings"), QStringLiteral("Settings")},
                              {QUuid::createUuid(), QStringLiteral("notes://search"), std::nullopt}});
                     }});
    cases.push_back({"locationWithPresetsAndRecents", EdgeTool::location, [](QWidget&, AppEnvironment& environment) {
                         LocationSimulatorViewModel& location = environment.locationSimulator();
                         ASSERT_TRUE(location.savePreset(std::nullopt, QStringLiteral("Office"),
                                                         QStringLiteral("48.137154"), QStringLiteral("11.576124")));
                         ASSERT_TRUE(location.savePreset(std::nullopt, QStringLiteral("Home"), QStringLiteral("48.1"),
                                                         QStringLiteral("11.5")));
                         await(location.apply(52.52, 13.405));
                         await(location.apply(53.55, 9.99));
                         WAIT_UNTIL(location.recents().size() >= 2);
                     }});
    cases.push_back({"screenshotSessionChoices", EdgeTool::screenshot, [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Session")));
                     }});
    // Each row's buttons say which workspace they act on.
    cases.push_back({"twoWorkspaces", EdgeTool::workspaces, [](QWidget&, AppEnvironment& environment) {
                         const QString& workspace = Demo::current().longNames().workspace;
                         for (const QString& name : {workspace, workspace + QStringLiteral(" Again")})
                             ASSERT_NO_FATAL_FAILURE(saveWorkspace(environment, name));
                     }});
    // Rows of the same app and device: each row and its buttons say which send they are.
    cases.push_back({"pushSentTwiceToOneApp", EdgeTool::push, [](QWidget&, AppEnvironment& environment) {
                         PushSenderViewModel& push = environment.pushSender();
                         push.clearRecents();
                         for (const PushPreset preset : {PushPreset::badge, PushPreset::silent}) {
                             push.loadPayload(payloadTemplate(preset));
                             await(push.send());
                         }
                         WAIT_UNTIL(push.recents().size() == 2);
                     }});
    // A route loaded, its figures beside their captions, after two routes ran.
    cases.push_back({"locationRouteLoadedAfterTwoRuns", EdgeTool::location, [](QWidget& panel, AppEnvironment& environment) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Route")));
                         LocationRoutesViewModel& routes = environment.locationSimulator().routes();
                         static TempDir files;
                         for (const QString& name : {QStringLiteral("Morning Walk"), QStringLiteral("Evening Run")}) {
                             const QByteArray gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><name>"
                                 + name.toUtf8()
                                 + "</name><trkseg>"
                                   "<trkpt lat=\"37.3300\" lon=\"-122.0300\"><time>2024-05-01T10:00:00Z</time></trkpt>"
                                   "<trkpt lat=\"37.3320\" lon=\"-122.0280\"><time>2024-05-01T10:02:00Z</time></trkpt>"
                                   "<trkpt lat=\"37.3340\" lon=\"-122.0260\"><time>2024-05-01T10:04:00Z</time></trkpt>"
                                   "</trkseg></trk></gpx>\n";
                             const QString file = files.filePath(name + QStringLiteral(".gpx"));
                             writeFile(file, gpx);
                             await(routes.importRoute(QUrl::fromLocalFile(file)));
                             ASSERT_TRUE(routes.loadedRoute()) << name.toStdString();
                             await(routes.startRoute());
                         }
                         WAIT_UNTIL(routes.recents().size() >= 2 && routes.loadedRoute());
                     }});
    // One route running on both booted simulators: a Stop for each.
    cases.push_back(
        {"locationRouteRunningOnTwoSimulators", EdgeTool::location, [](QWidget& panel, AppEnvironment& environment) {
             ASSERT_TRUE(click(panel, QStringLiteral("Route")));
             const QList<SimulatorDevice> booted = environment.simulatorDiscovery().bootedDevices();
             ASSERT_GE(booted.size(), 2);
             for (const SimulatorDevice& device : booted.first(2))
                 environment.locationSimulator().routes().recordActiveOperation(
                     {LocationActiveOperation::Route{QStringLiteral("Morning Walk"), 3, 1.4}, device.udid, device.name,
                      QDateTime::currentDateTime()});
         }});
    // A tool both in the toolbar's list and among the Quick Access tools, each with its own arrows.
    cases.push_back({"settingsWithQuickAccess", EdgeTool::settings, [](QWidget& panel, AppEnvironment& environment) {
                         environment.toolbarState().setQuickActions({EdgeTool::sandbox, EdgeTool::apps});
                         ToolbarCustomizationSettings* tools = nullptr;
                         ASSERT_TRUE(findIn(panel, tools));
                         if (!tools->disclosure()->isChecked())
                             tools->disclosure()->click();
                         WAIT_UNTIL(tools->moveUpButton(EdgeTool::sandbox)
                                    && tools->moveUpButton(EdgeTool::sandbox)->isVisible());
                     }});
    // Every tool with no app chosen, as a person meets it before choosing one (Scenarios' is above).
    for (EdgeTool tool : allEdgeTools)
        if (tool != EdgeTool::scenarios)
            cases.push_back({rawValue(tool).toStdString() + "WithoutApp", tool, [](QWidget&, AppEnvironment& environment) {
                             environment.selection().selectApp(std::nullopt);
                         }});
    cases.push_back(
        {"screenshotSessionAutomatic", EdgeTool::screenshot, [](QWidget& panel, AppEnvironment& environment) {
             ASSERT_TRUE(click(panel, QStringLiteral("Session")));
             ScreenshotSessionController& session = *environment.screenshotSessionController();
             session.setMode(ScreenshotSessionCaptureMode::automatic);
             session.start();
             WAIT_UNTIL(session.phase() == ScreenshotSessionController::Phase::recording && session.session()
                        && panel.findChild<AutoCaptureStatusView*>()
                        && panel.findChild<AutoCaptureStatusView*>()->isVisible());
         }});
    // The profile the menu button shows, the last case: the suite's demo keeps it. The second of
    // two, so that its menu opening on the first entry is told apart from opening on the chosen.
    cases.push_back({"quickInputWithAProfile", EdgeTool::quickInput, [](QWidget&, AppEnvironment& environment) {
                         QuickInputViewModel& model = environment.quickInput();
                         const QuickInputProfile other{QUuid::createUuid(), QStringLiteral("Signup tester"), {}};
                         const QuickInputProfile profile{QUuid::createUuid(), QStringLiteral("Checkout tester"), {}};
                         model.setProfiles({other, profile});
                         model.setSelectedProfileID(profile.id);
                     }});
    return cases;
}

// Ends the Console's log stream a case started and waits until nothing runs any more, its child
// too: a process that ends before the child leaves the wait for it suspended.
::testing::AssertionResult endLogStream(AppEnvironment& environment)
{
    auto* console = environment.consoleLogsModel();
    if (console)
        console->stopStream();
    return quietAnd([&] { return (!console || !console->hasRunningStream()) && ProcessRunner::longRunningCount() == 0; },
                    "the log stream to end");
}

class PanelLookTest : public WithDemo<::testing::TestWithParam<LookCase>> {
protected:
    void TearDown() override
    {
        AppEnvironment& environment = Demo::shared().environment();
        environment.closeWorkspaceDashboard();
        undoStatesAfterAStep(environment);
        if (environment.selection().selectedBundleIdentifier() != demo::notes)
            environment.selection().selectApp(demo::notes);
        // No app chosen in Apps, as the next case expects.
        if (environment.appsModel())
            environment.appsModel()->setSelectedBundleIdentifier(std::nullopt);
        EXPECT_TRUE(endLogStream(environment));
    }
};

TEST_P(PanelLookTest, readsAndFitsAtItsDefaultWidth)
{
    const LookCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    if (c.enter) {
        ASSERT_NO_FATAL_FAILURE(c.enter(*panel, demo.environment()));
    }
    resizeAsLookCase(*panel, c);
    ASSERT_TRUE(quiet());
    look::keepImage(*panel, QString::fromStdString(c.name));
    for (const QString& fault : look::faults(*panel))
        ADD_FAILURE() << title(c.tool).toStdString() << " (" << c.name << "): " << fault.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryTool, PanelLookTest, ::testing::ValuesIn(lookCases()),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.name; });

// MARK: long names

// Every panel with the selected device and app each named with 100 characters: it still fits its
// default width, and a name shortened to fit keeps the whole of it in its tool tip.
std::vector<LookCase> longNameCases()
{
    std::vector<LookCase> cases;
    for (EdgeTool tool : allEdgeTools)
        cases.push_back({rawValue(tool).toStdString(), tool});
    // The states a panel reaches after a step, where names also show.
    for (const LookCase& c : lookCases())
        if (c.enter && c.dashboard.isEmpty())
            cases.push_back(c);
    // The target line above the tools takes two lines at most.
    for (const auto& [name, tools] :
         {std::pair{"workspaceDashboard", QList<EdgeTool>{EdgeTool::apps, EdgeTool::controls}},
          std::pair{"narrowWorkspaceDashboard",
                    QList<EdgeTool>{EdgeTool::privacy, EdgeTool::controls, EdgeTool::files, EdgeTool::userDefaults}}})
        cases.push_back(
            {name, EdgeTool::workspaces,
             [tools](QWidget& panel, AppEnvironment& environment) {
                 environment.showWorkspaceDashboard({QUuid::createUuid(), QStringLiteral("Checkout"), tools});
                 showsDashboard(panel);
             },
             tools});
    // At the narrowest an attached panel gets, the name gives way in the target line, its runtime
    // does not.
    cases.push_back({"squeezedWorkspaceDashboard",
                     EdgeTool::workspaces,
                     [](QWidget& panel, AppEnvironment& environment) {
                         environment.showWorkspaceDashboard({QUuid::createUuid(), QStringLiteral("Checkout"),
                                                             {EdgeTool::apps, EdgeTool::controls}});
                         showsDashboard(panel);
                     },
                     {EdgeTool::apps, EdgeTool::controls},
                     int(ToolPanelPlacementGeometry::minimumWidth)});
    // The app chosen in Apps, its name on two lines, in a squeezed dashboard and at the narrowest.
    for (const auto& [name, width] : {std::pair{"squeezedWorkspaceDashboardWithAnAppChosen", 556},
                                      std::pair{"narrowestWorkspaceDashboardWithAnAppChosen",
                                                int(ToolPanelPlacementGeometry::minimumWidth)}})
        cases.push_back({name,
                         EdgeTool::workspaces,
                         [](QWidget& panel, AppEnvironment& environment) {
                             environment.showWorkspaceDashboard({QUuid::createUuid(), QStringLiteral("Checkout"),
                                                                 {EdgeTool::apps, EdgeTool::controls}});
                             showsDashboard(panel);
                             environment.appsModel()->setSelectedBundleIdentifier(longNamedApp);
                         },
                         {EdgeTool::apps, EdgeTool::controls},
                         width});
    return cases;
}

// Whether the panel carries the whole name somewhere a person can reach it: as a text or a tool tip.
bool carriesWhole(QWidget& panel, const QString& name)
{
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel))
            continue;
        QString text = widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            text += u'\n' + label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text += u'\n' + button->text();
        if (text.contains(name))
            return true;
    }
    return false;
}

// A case with names in words or in one word.
struct LongNameCase {
    LookCase look;
    Demo::Names names;
};

void PrintTo(const LongNameCase& c, std::ostream* out)
{
    *out << c.look.name;
}

// Each case with both kinds of names, and the result lines that name the app.
std::vector<LongNameCase> longNameLookCases()
{
    std::vector<LookCase> looks = longNameCases();
    std::ranges::move(resultLineCases(), std::back_inserter(looks));
    std::vector<LongNameCase> cases;
    for (Demo::Names names : {Demo::Names::long_, Demo::Names::oneWord})
        for (LookCase look : looks) {
            look.name += (names == Demo::Names::oneWord ? namesInOneWord : namesInWords).suffix;
            cases.push_back({std::move(look), names});
        }
    return cases;
}

class LongNameLookTest : public WithDemo<::testing::TestWithParam<LongNameCase>> {
protected:
    void TearDown() override
    {
        Demo& demo = Demo::shared(GetParam().names);
        demo.environment().closeWorkspaceDashboard();
        undoStatesAfterAStep(demo.environment());
        if (demo.environment().selection().selectedBundleIdentifier() != demo.app())
            demo.environment().selection().selectApp(demo.app());
        if (demo.environment().appsModel())
            demo.environment().appsModel()->setSelectedBundleIdentifier(std::nullopt);
        auto* console = demo.environment().consoleLogsModel();
        if (console)
            console->stopStream();
        EXPECT_TRUE(quietAnd(
            [&] { return (!console || !console->hasRunningStream()) && ProcessRunner::longRunningCount() == 0; },
            "the log stream to end"));
    }
};

TEST_P(LongNameLookTest, fitsAndKeepsTheWholeNameInReach)
{
    const LookCase& c = GetParam().look;
    Demo& demo = Demo::shared(GetParam().names);
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    if (c.enter) {
        ASSERT_NO_FATAL_FAILURE(c.enter(*panel, demo.environment()));
    }
    resizeAsLookCase(*panel, c);
    ASSERT_TRUE(quiet());
    const std::string where = title(c.tool).toStdString() + " (" + c.name + ", long names)";
    look::keepImage(*panel, QString::fromStdString(c.name + "-longNames"));
    for (const QString& fault : look::faults(*panel))
        ADD_FAILURE() << where << ": " << fault.toStdString();
    // Wherever the start of a name shows, its whole shows too, or waits in a tool tip.
    const LongNames& names = demo.longNames();
    for (const QString& name : {names.device, names.app, names.workspace, names.scenario})
        if (carriesWhole(*panel, name.left(24))) {
            EXPECT_TRUE(carriesWhole(*panel, name)) << where << ": \"" << name.toStdString() << "\" is cut short";
        }
    // A target line shortens the name, never the runtime after it.
    const SimulatorTargetStatus status = demo.environment().selection().targetStatus();
    ASSERT_TRUE(status.is<SimulatorTargetStatus::Selected>());
    const QString runtime = status.as<SimulatorTargetStatus::Selected>()->device.runtimeDisplayName;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel.get()) && label->text().startsWith(QStringLiteral("Target: "))) {
            EXPECT_TRUE(label->text().endsWith(QStringLiteral(" \u00B7 ") + runtime))
                << where << ": the target line reads \"" << label->text().toStdString() << "\"";
        }
}

INSTANTIATE_TEST_SUITE_P(LongNames, LongNameLookTest, ::testing::ValuesIn(longNameLookCases()),
                         [](const ::testing::TestParamInfo<LongNameCase>& info) { return info.param.look.name; });

// MARK: a Quick Input profile with long names, through every action

// A field's label as long as the device's name, in words or in one word.
QString longLabel(const QString& kind, Demo::Names names)
{
    QString label = kind + QStringLiteral(" of the Field Service Crew Account for the Regional Dispatch Team in EU");
    if (names == Demo::Names::oneWord)
        label.remove(u' ');
    return label.leftJustified(100, u'x');
}

class LongNameQuickInputTest : public WithDemo<::testing::TestWithParam<Demo::Names>> {
protected:
    void TearDown() override
    {
        QuickInputViewModel& model = Demo::shared(GetParam()).environment().quickInput();
        model.setDraft(std::nullopt);
        for (const QuickInputProfile& profile : QList<QuickInputProfile>(model.profiles()))
            await(model.deleteProfile(profile.id));
    }
};

// With the device, the profile and every field label named with 100 characters, after each action
// a person takes in the panel, every control stays inside the panel's width and nothing waits
// sideways.
TEST_P(LongNameQuickInputTest, fitsAfterEveryAction)
{
    Demo& demo = Demo::shared(GetParam());
    const QString& longProfileName = demo.longNames().profile;
    QuickInputViewModel& model = demo.environment().quickInput();
    for (const QuickInputProfile& profile : QList<QuickInputProfile>(model.profiles()))
        await(model.deleteProfile(profile.id));
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(EdgeTool::quickInput);
    ASSERT_TRUE(quiet());
    QuickInputView* view = nullptr;
    ASSERT_TRUE(findIn(*panel, view));
    const auto fits = [&](const std::string& after) {
        ASSERT_TRUE(quiet());
        look::keepImage(*panel, QString::fromStdString("quickInput-longNames" + demo.longNames().suffix + "-" + after));
        for (const QString& fault : look::faults(*panel))
            ADD_FAILURE() << "Quick Input after " << after << ": " << fault.toStdString();
        // A field too narrow for its text shows the start of it, unless it is being typed in.
        for (QLineEdit* field : panel->findChildren<QLineEdit*>())
            if (field->isVisibleTo(panel.get()) && field->window()->focusWidget() != field
                && field->fontMetrics().horizontalAdvance(field->displayText()) > field->width()) {
                EXPECT_EQ(field->cursorPosition(), 0)
                    << "after " << after << ": " << field->accessibleName().toStdString() << " shows its end";
            }
        // A name shortened to fit keeps its whole in its tool tip.
        if (carriesWhole(*panel, longProfileName.left(24))) {
            EXPECT_TRUE(carriesWhole(*panel, longProfileName)) << "after " << after << ": the profile name is cut";
        }
    };
    fits("opening");

    ASSERT_TRUE(click(*panel, QStringLiteral("New Profile")));
    WAIT_UNTIL(view->editor());
    fits("New Profile");

    // The name, the labels and the values as typed; the password stays empty, so that no keyring
    // is asked.
    std::optional<QuickInputDraft> draft = model.draft();
    ASSERT_TRUE(draft);
    draft->name = longProfileName;
    for (QuickInputDraft::Row& row : draft->rows) {
        row.field = row.field.withEditedLabel(longLabel(title(row.field.kind()), GetParam()));
        if (!row.field.isSecret())
            row.value = QStringLiteral("crew.dispatch.regional.eu.field.service.account.") + rawValue(row.field.kind())
                + QStringLiteral("@example.com");
    }
    model.setDraft(std::move(draft));
    fits("typing");

    ASSERT_TRUE(click(*panel, QStringLiteral("Save")));
    WAIT_UNTIL(!model.draft() && view->fieldRows().size() == 5);
    fits("Save");

    for (const QuickInputField& field : QList<QuickInputField>(model.selectedProfile()->fields)) {
        if (!model.displayValue(field) || field.isSecret())
            continue;
        const std::string label = title(field.kind()).toStdString();
        ASSERT_TRUE(click(*panel, QStringLiteral("Copy ") + field.label()));
        WAIT_UNTIL(!model.isBusy() && model.outcome() && model.outcome()->is<QuickInputOutcome::Copied>());
        fits("Copy " + label);
    }

    ASSERT_TRUE(click(*panel, QStringLiteral("Dismiss")));
    WAIT_UNTIL(!model.outcome());
    fits("Dismiss");

    ASSERT_TRUE(click(*panel, QStringLiteral("Edit")));
    WAIT_UNTIL(view->editor());
    fits("Edit");
    ASSERT_TRUE(click(*panel, QStringLiteral("Save")));
    WAIT_UNTIL(!model.draft() && view->profileMenuButton());
    fits("Save after Edit");

    // Delete, answered Cancel, then Delete Profile; the panel stays as it was while the
    // confirmation asks.
    for (const QString& answer : {QStringLiteral("Cancel"), QStringLiteral("Delete Profile")}) {
        ASSERT_TRUE(click(*panel, QStringLiteral("Delete profile")));
        WAIT_UNTIL(view->deleteConfirmation() && view->deleteConfirmation()->isVisible());
        QMessageBox* box = view->deleteConfirmation();
        ASSERT_TRUE(click(*box, answer));
        WAIT_UNTIL(!view->deleteConfirmation());
        fits("Delete answered " + answer.toStdString());
    }
    WAIT_UNTIL(model.profiles().isEmpty() && view->emptyState());
}

INSTANTIATE_TEST_SUITE_P(LongNames, LongNameQuickInputTest,
                         ::testing::Values(Demo::Names::long_, Demo::Names::oneWord),
                         [](const ::testing::TestParamInfo<Demo::Names>& info) {
                             return info.param == Demo::Names::oneWord ? "inOneWord" : "inWords";
                         });

// MARK: names that would reverse themselves

// The panels and states of the long names, and the app's documents listed with a file in them,
// with the device, the app and the file each named with a direction override inside.
std::vector<LookCase> hostileNameCases()
{
    std::vector<LookCase> cases = longNameCases();
    cases.push_back(
        {"sandboxDocumentsWithAFileChosen", EdgeTool::sandbox, [](QWidget& panel, AppEnvironment& environment) {
             SandboxBrowserView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             const auto file =
                 sandboxItem(*view, environment.selection().selectedBundleIdentifier().value_or(QString()),
                             {QStringLiteral("Documents"), hostileFileName});
             ASSERT_TRUE(file);
             view->model().setSelectedItem(*file);
         }});
    return cases;
}

// Every menu and list of choices the panel's shown controls open (its pickers of simulators and
// apps among them), each read while it shows, as drawn and as a screen reader reads it.
QStringList unsafeTextInMenus(QWidget& panel)
{
    QStringList faults;
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        QMenu* menu = nullptr;
        if (auto* button = qobject_cast<QPushButton*>(widget))
            menu = button->menu();
        else if (auto* button = qobject_cast<QToolButton*>(widget))
            menu = button->menu();
        auto* combo = qobject_cast<QComboBox*>(widget);
        QWidget* shown = menu;
        if (menu)
            menu->popup(widget->mapToGlobal(QPoint(0, widget->height())));
        else if (combo) {
            combo->showPopup();
            shown = combo->view()->window();
        } else {
            continue;
        }
        EXPECT_TRUE(runEventsUntil([&] { return shown->isVisible(); }));
        EXPECT_TRUE(quiet());
        const QString opener = QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"")
            + (widget->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(widget)
                   ? static_cast<QAbstractButton*>(widget)->text()
                   : widget->accessibleName())
            + QStringLiteral("\"'s menu: ");
        for (const QString& fault :
             look::reversedText(*shown) + accessible::unsafeNames(*shown) + look::drawnOutsideRows(*shown))
            faults << opener + fault;
        if (menu)
            menu->hide();
        else
            combo->hidePopup();
        EXPECT_TRUE(runEventsUntil([&] { return !shown->isVisible(); }));
    }
    return faults;
}

class HostileNameLookTest : public WithDemo<::testing::TestWithParam<LookCase>> {
protected:
    void TearDown() override
    {
        Demo& demo = Demo::shared(Demo::Names::hostile);
        demo.environment().closeWorkspaceDashboard();
        undoStatesAfterAStep(demo.environment());
        if (demo.environment().selection().selectedBundleIdentifier() != demo.app())
            demo.environment().selection().selectApp(demo.app());
        if (demo.environment().appsModel())
            demo.environment().appsModel()->setSelectedBundleIdentifier(std::nullopt);
        auto* console = demo.environment().consoleLogsModel();
        if (console)
            console->stopStream();
        EXPECT_TRUE(quietAnd(
            [&] { return (!console || !console->hasRunningStream()) && ProcessRunner::longRunningCount() == 0; },
            "the log stream to end"));
    }
};

TEST_P(HostileNameLookTest, showsEveryNameInItsStoredOrder)
{
    const LookCase& c = GetParam();
    Demo& demo = Demo::shared(Demo::Names::hostile);
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    if (c.enter) {
        ASSERT_NO_FATAL_FAILURE(c.enter(*panel, demo.environment()));
    }
    resizeAsLookCase(*panel, c);
    ASSERT_TRUE(quiet());
    for (const QString& fault : look::reversedText(*panel) + accessible::unsafeNames(*panel)
             + look::drawnOutsideRows(*panel) + unsafeTextInMenus(*panel))
        ADD_FAILURE() << title(c.tool).toStdString() << " (" << c.name << ", hostile names): " << fault.toStdString();
}

INSTANTIATE_TEST_SUITE_P(HostileNames, HostileNameLookTest, ::testing::ValuesIn(hostileNameCases()),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.name; });

// The command palette with the same names: every row, as drawn and as a screen reader reads it,
// whatever the query.
using HostilePaletteTest = WithDemo<::testing::Test>;

TEST_F(HostilePaletteTest, showsAndReadsEveryRowInItsStoredOrder)
{
    AppEnvironment& environment = Demo::shared(Demo::Names::hostile).environment();
    CommandPaletteWindowController palette(environment, environment.commandPalette(), {});
    palette.present();
    for (const QString& query : {QString(), QStringLiteral("Pay")}) {
        environment.commandPalette().setQuery(query);
        ASSERT_TRUE(quiet());
        QWidget& window = palette.panel();
        // The app's own commands are there to be read once asked for.
        QStringList rows;
        for (QWidget* row : window.findChildren<QWidget*>())
            if (row->objectName().startsWith(QStringLiteral("commandRow:")))
                rows << row->objectName();
        if (!query.isEmpty()) {
            EXPECT_TRUE(rows.contains(QStringLiteral("commandRow:app.launch:") + longNamedApp))
                << rows.join(", ").toStdString();
        }
        for (const QString& fault :
             look::reversedText(window) + accessible::unsafeNames(window) + look::drawnOutsideRows(window))
            ADD_FAILURE() << "the palette (query \"" << query.toStdString() << "\"): " << fault.toStdString();
    }
    palette.tearDown();
}

// MARK: a larger application font

// A panel with the desktop's text set larger: its text grows with the font, and its default width
// with it, so that no text is cut and nothing needs scrolling sideways.
struct FontCase {
    std::string name;
    EdgeTool tool;
    qreal points;
    int width = 0; // narrower than it asks for, as a small screen leaves it; 0 for its own width
};

void PrintTo(const FontCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<FontCase> fontCases()
{
    std::vector<FontCase> cases;
    for (const qreal points : {14.0, 18.0})
        for (EdgeTool tool : allEdgeTools)
            cases.push_back({rawValue(tool).toStdString() + "At" + std::to_string(int(points)) + "pt", tool, points});
    // Large text where a small screen leaves the panel no wider than at the default text.
    for (const qreal points : {16.0, 18.0})
        cases.push_back({"appDataAt" + std::to_string(int(points)) + "ptIn556px", EdgeTool::appData, points, 556});
    return cases;
}

class FontSizeLookTest : public WithDemo<::testing::TestWithParam<FontCase>> {
protected:
    void TearDown() override { EXPECT_TRUE(quiet()); }
};

TEST_P(FontSizeLookTest, textGrowsAndFitsAtItsDefaultWidth)
{
    const FontCase& c = GetParam();
    ScopedApplicationFont font(c.points);
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    if (c.width > 0)
        panel->resize(c.width, panelHeight);
    ASSERT_TRUE(quiet());
    const std::string where = title(c.tool).toStdString() + " at " + std::to_string(int(c.points)) + " pt"
        + (c.width > 0 ? " in " + std::to_string(c.width) + " px" : std::string());
    const auto* heading = panel->findChild<QLabel*>(QStringLiteral("toolPanelTitle"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->font().pixelSize(), qRound(13 * c.points / 9)) << where << ": the title keeps its size";
    look::keepImage(*panel, QString::fromStdString(c.name));
    for (const QString& fault : look::cutText(*panel) + look::cutSideways(*panel) + look::hiddenSideways(*panel))
        ADD_FAILURE() << where << ": " << fault.toStdString();
}

INSTANTIATE_TEST_SUITE_P(LargerText, FontSizeLookTest, ::testing::ValuesIn(fontCases()),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return info.param.name; });

// A status line appears below everything else in the Controls panel: a person sees it come into view
// rather than having to scroll to find out what happened, even in a short panel.
using PanelStatusLineTest = WithDemo<::testing::Test>;

TEST_F(PanelStatusLineTest, theControlsStatusComesIntoViewWhenItAppearsBelowTheFold)
{
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(EdgeTool::controls);
    ASSERT_TRUE(quiet());
    panel->resize(panel->width(), 420); // a short panel: the status line is below its fold
    ASSERT_TRUE(quiet());
    SimulatorControlsView* view = nullptr;
    ASSERT_TRUE(findIn(*panel, view));
    ASSERT_TRUE(click(*panel, QStringLiteral("Apply")));
    WAIT_UNTIL(view->statusLine()->isVisible() && view->model().state().is<SimulatorControlsOperationState::Success>());
    // Within the panel as shown, and not in the column that scrolls, where it could be scrolled away.
    const auto line = [&] {
        return QRect(view->statusLine()->mapTo(panel.get(), QPoint()), view->statusLine()->size());
    };
    const QRect shown(view->mapTo(panel.get(), QPoint()), view->size());
    const QRect column(view->viewport()->mapTo(panel.get(), QPoint()), view->viewport()->size());
    EXPECT_TRUE(eventually([&] { return shown.contains(line()) && !column.intersects(line()); },
                           "the status line to come into view"))
        << "the status line is at " << line().top() << "..." << line().bottom() << " of a panel showing "
        << shown.top() << "..." << shown.bottom() << ", its column ending at " << column.bottom();
}

// MARK: focus rings of the controls that paint themselves

// A control that draws its own face, reached in its panel; its focus ring must read at 3:1 against
// what surrounds it, as the style's ring does on the other controls.
struct RingCase {
    std::string name;
    EdgeTool tool;
    // Brings the control into view in the shown panel and answers it.
    std::function<QWidget*(QWidget& panel)> control;
};

void PrintTo(const RingCase& c, std::ostream* out)
{
    *out << c.name;
}

// The switch of the new key's value, off or on.
QWidget* newBooleanSwitch(QWidget& panel, bool on)
{
    UserDefaultsView* view = nullptr;
    if (!findIn(panel, view) || !click(panel, QStringLiteral("Add key")))
        return nullptr;
    QComboBox* kinds = nullptr;
    for (QComboBox* combo : panel.findChildren<QComboBox*>())
        if (combo->accessibleName() == QStringLiteral("Type"))
            kinds = combo;
    const int boolean = kinds ? kinds->findData(rawValue(UserDefaultsEditableKind::boolean)) : -1;
    if (boolean < 0)
        return nullptr;
    kinds->setCurrentIndex(boolean);
    emit kinds->activated(boolean);
    SwitchToggle* toggle = view->newBoolSwitch();
    if (on)
        toggle->click();
    return toggle->isVisible() && toggle->isChecked() == on ? toggle : nullptr;
}

// A mode row of a screenshot session, in the Screenshot panel's Session mode.
QWidget* sessionModeRow(QWidget& panel, const QString& mode)
{
    if (!click(panel, QStringLiteral("Session")))
        return nullptr;
    QAbstractButton* row = nullptr;
    eventually([&] { return (row = buttonNamed(panel, mode)) != nullptr; }, "the mode row " + mode.toStdString());
    return row;
}

QWidget* destinationRow(QWidget& panel)
{
    QAbstractButton* row = nullptr;
    eventually(
        [&] {
            for (QAbstractButton* button : panel.findChildren<QAbstractButton*>())
                if (button->isVisibleTo(&panel) && button->accessibleName().startsWith(QStringLiteral("Save to ")))
                    row = button;
            return row != nullptr;
        },
        "the \"Save to\" row");
    return row;
}

std::vector<RingCase> ringCases()
{
    return {
        {"userDefaultsSwitchOff", EdgeTool::userDefaults,
         [](QWidget& panel) {
             return newBooleanSwitch(panel, false);
         }},
        {"userDefaultsSwitchOn", EdgeTool::userDefaults,
         [](QWidget& panel) {
             return newBooleanSwitch(panel, true);
         }},
        {"screenshotDestination", EdgeTool::screenshot, destinationRow},
        {"recordingDestination", EdgeTool::recording, destinationRow},
        {"sessionModeAutomatic", EdgeTool::screenshot,
         [](QWidget& panel) {
             return sessionModeRow(panel, QStringLiteral("Automatic"));
         }},
        {"sessionModeManual", EdgeTool::screenshot,
         [](QWidget& panel) {
             return sessionModeRow(panel, QStringLiteral("Manual"));
         }},
    };
}

class FocusRingLookTest : public WithDemo<::testing::TestWithParam<RingCase>> {
protected:
    void TearDown() override { EXPECT_TRUE(quiet()); }
};

TEST_P(FocusRingLookTest, showsARingAtThreeToOneAgainstItsSurroundings)
{
    const RingCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    QWidget* control = c.control(*panel);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(quiet());
    EXPECT_GE(ringContrast(*control, Qt::TabFocusReason, [](QWidget& window) { return look::render(window); }), 3.0)
        << look::describe(control).toStdString();
}

INSTANTIATE_TEST_SUITE_P(PaintedControls, FocusRingLookTest, ::testing::ValuesIn(ringCases()),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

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

// Whether what a window reads has come in: an inspector sheet its file, and a table's rows when
// it shows a table.
bool hasLoaded(QWidget& window)
{
    for (DataInspectorView* inspector : window.findChildren<DataInspectorView*>()) {
        const DataInspectorLoadState& state = inspector->model().state();
        if (state.is<DataInspectorLoadState::Idle>() || state.is<DataInspectorLoadState::Loading>())
            return false;
        if (const SQLiteTableView* table = inspector->tableView(); table && table->isLoadingMore())
            return false;
    }
    return true;
}

// Where a window's loading stands, for a failure.
std::string progress(const QWidget* window)
{
    std::string text = std::to_string(ProcessRunner::pendingRunCount()) + " simctl commands unanswered, "
        + std::to_string(QThreadPool::globalInstance()->activeThreadCount()
                         + BackgroundWork::discardablePool().activeThreadCount())
        + " background threads busy";
    if (!window || !window->isVisible())
        return text + ", the window gone";
    for (const DataInspectorView* inspector : window->findChildren<DataInspectorView*>()) {
        const DataInspectorLoadState& state = inspector->model().state();
        if (state.is<DataInspectorLoadState::Idle>())
            text += ", the inspector idle";
        else if (state.is<DataInspectorLoadState::Loading>())
            text += ", the inspector loading";
        else if (inspector->tableView() && inspector->tableView()->isLoadingMore())
            text += ", the table's rows loading";
        else
            text += ", the inspector done";
    }
    return text;
}

// Opens a window through `open` and hands it, shown and loaded, to `look` before it is closed
// again; also when `open` runs it modally. False when no window opened.
bool withOpenedWindow(const std::function<void()>& open, const std::function<bool(const QWidget&)>& is,
                      const std::function<void(QWidget&)>& look)
{
    const QList<QWidget*> before = shownWindows();
    bool found = false;
    QPointer<QWidget> opened;
    // Looks from inside the event loop, as a modal window runs its own.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : shownWindows()) {
            if (before.contains(window) || found || (is && !is(*window)))
                continue;
            found = true;
            opened = window;
            poll.stop();
            const auto loaded =
                quietAnd([&] { return opened && opened->isVisible() && hasLoaded(*opened); }, "the window to load");
            if (loaded)
                look(*opened);
            else
                ADD_FAILURE() << loaded.message() << " (" << progress(opened) << ")";
            if (auto* dialog = qobject_cast<QDialog*>(opened.data()))
                dialog->reject();
            else if (opened)
                opened->close();
            return;
        }
    });
    poll.start();
    open();
    if (::testing::Test::HasFatalFailure())
        return found;
    runEventsUntil([&] { return found; });
    EXPECT_TRUE(quietAnd([&] { return !opened || !opened->isVisible(); }, "the window to close"));
    return found;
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

// Opens the folders of the Sandbox browser's path in the app's container, one after the other,
// and answers the item named last, once it is listed.
std::optional<SandboxItem> sandboxItem(SandboxBrowserView& view, const QString& app, const QStringList& path)
{
    SandboxBrowserViewModel& model = view.model();
    std::optional<SandboxItem> found;
    for (qsizetype level = 0; level < path.size(); ++level) {
        const QString relativePath = path.mid(0, level + 1).join(u'/');
        const auto listed = eventually(
            [&] {
                found.reset();
                const auto* loaded = model.currentListing().as<SandboxLoadState::Loaded>();
                if (!loaded || !model.session() || model.session()->bundleIdentifier != app)
                    return false;
                for (const SandboxItem& item : loaded->items)
                    if (item.relativePath == relativePath)
                        found = item;
                return found.has_value();
            },
            relativePath.toStdString() + " of " + app.toStdString() + " to be listed");
        if (!listed) {
            ADD_FAILURE() << listed.message();
            return std::nullopt;
        }
        if (found->kind == SandboxItemKind::directory && level + 1 < path.size())
            view.openItem(*found);
    }
    return found;
}

void inspectInSandbox(QWidget& panel, AppEnvironment& environment, const QString& app, const QStringList& path)
{
    environment.selection().selectApp(app);
    SandboxBrowserView* view = nullptr;
    ASSERT_TRUE(findIn(panel, view));
    const auto item = sandboxItem(*view, app, path);
    ASSERT_TRUE(item) << "no " << path.join('/').toStdString() << " in the sandbox";
    view->inspect(*item);
}

std::vector<OpenedCase> openedCases()
{
    return {
        {"locationPresetSheet", EdgeTool::location,
         [](QWidget& panel, AppEnvironment&) { ASSERT_TRUE(click(panel, QStringLiteral("Add Preset"))); },
         [](QWidget& sheet) {
             auto* editor = qobject_cast<LocationPresetEditor*>(&sheet);
             ASSERT_NE(editor, nullptr);
             // A name too long to store shows the sheet's error text.
             for (QLineEdit* field : sheet.findChildren<QLineEdit*>())
                 field->setText(field->accessibleName() == QStringLiteral("Preset name") ? QString(300, u'x')
                                                                                         : QStringLiteral("north"));
             ASSERT_TRUE(click(sheet, QStringLiteral("Save")));
             WAIT_UNTIL(editor->errorLabel()->isVisible());
         }},
        {"openURLFavoriteSheet", EdgeTool::openURL,
         [](QWidget& panel, AppEnvironment&) {
             ASSERT_TRUE(click(panel, QStringLiteral("Favorite")));
         }},
        {"openURLSchemeMenu", EdgeTool::openURL,
         [](QWidget& panel, AppEnvironment&) {
             DeepLinkLauncherView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             WAIT_UNTIL(view->schemeMenuButton() != nullptr); // once the app's schemes are read
             view->schemeMenuButton()->showMenu();
         }},
        {"controlsStatusBarEditor", EdgeTool::controls,
         [](QWidget& panel, AppEnvironment&) {
             ASSERT_TRUE(click(panel, QStringLiteral("Custom\u2026")));
         }},
        {"controlsContentSizeList", EdgeTool::controls,
         [](QWidget& panel, AppEnvironment&) {
             QComboBox* picker = nullptr;
             ASSERT_TRUE(eventually(
                 [&] {
                     for (QComboBox* each : panel.findChildren<QComboBox*>())
                         if (each->accessibleName() == QStringLiteral("Content Size") && each->isEnabled())
                             picker = each;
                     return picker != nullptr;
                 },
                 "an enabled Content Size picker"));
             picker->showPopup();
         }},
        {"privacyResetAllConfirmation", EdgeTool::privacy,
         [](QWidget& panel, AppEnvironment&) {
             ASSERT_TRUE(click(panel, QStringLiteral("Reset All Permissions\u2026")));
         }},
        {"appDataResetConfirmation", EdgeTool::appData,
         [](QWidget& panel, AppEnvironment&) {
             ASSERT_TRUE(click(panel, QStringLiteral("Reset App Data\u2026")));
         }},
        {"userDefaultsMoreMenu", EdgeTool::userDefaults,
         [](QWidget& panel, AppEnvironment&) {
             QToolButton* more = nullptr;
             WAIT_UNTIL((more = qobject_cast<QToolButton*>(buttonNamed(panel, QStringLiteral("More actions"))))
                        && more->isEnabled());
             more->showMenu();
         }},
        {"userDefaultsClearAllConfirmation", EdgeTool::userDefaults,
         [](QWidget& panel, AppEnvironment&) {
             UserDefaultsView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             WAIT_UNTIL(view->clearAllAction()->isEnabled()); // once the preferences are read
             view->clearAllAction()->trigger();
         }},
        {"sandboxContextMenu", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             environment.selection().selectApp(demo::notes);
             SandboxBrowserView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             // A folder: most of its entries are disabled.
             const auto item = sandboxItem(*view, demo::notes, {QStringLiteral("Documents")});
             ASSERT_TRUE(item);
             view->makeContextMenu(*item, view)->exec(view->mapToGlobal(QPoint(40, 200)));
         }},
        {"sandboxPreview", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             environment.selection().selectApp(demo::notes);
             SandboxBrowserView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             const auto item =
                 sandboxItem(*view, demo::notes, {QStringLiteral("Documents"), QStringLiteral("Welcome.txt")});
             ASSERT_TRUE(item);
             view->quickLook(*item);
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
             const QString orders = QStringLiteral("orders");
             DataInspectorView* inspector = nullptr;
             ASSERT_TRUE(findIn(sheet, inspector));
             int row = -1;
             ASSERT_TRUE(eventually(
                 [&] {
                     const QListWidget* tables = inspector->tableList();
                     for (int i = 0; tables && i < tables->count(); ++i)
                         if (tables->item(i)->data(Qt::UserRole).toString() == orders)
                             row = i;
                     return row >= 0;
                 },
                 "the database's table list to hold the orders table"));
             inspector->tableList()->setCurrentRow(row);
             WAIT_UNTIL(inspector->tableView() && inspector->tableView()->table().name == orders
                        && !inspector->tableView()->isLoadingMore() && !inspector->tableView()->rows().isEmpty());
         }},
        {"valueEditorSheet", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             // A JSON file: its values can be edited.
             ASSERT_NO_FATAL_FAILURE(inspectInSandbox(panel, environment, QStringLiteral("com.example.Weather"),
                                                      {QStringLiteral("Documents"), QStringLiteral("forecast.json")}));
             SandboxBrowserView* view = nullptr;
             ASSERT_TRUE(findIn(panel, view));
             QDialog* sheet = nullptr;
             WAIT_UNTIL((sheet = view->inspectorSheet()));
             // The first row with a pencil, clicked where a person clicks it, once the file is read
             // and the tree laid out.
             StructuredValueTreeView* tree = nullptr;
             QRect pencil;
             ASSERT_TRUE(quietAnd(
                 [&] {
                     tree = sheet->findChild<StructuredValueTreeView*>();
                     pencil = QRect();
                     for (QModelIndex row = tree ? tree->treeModel().index(0, 0) : QModelIndex();
                          row.isValid() && pencil.isEmpty(); row = tree->indexBelow(row))
                         pencil = tree->pencilRect(row);
                     return !pencil.isEmpty();
                 },
                 "a row of the value tree with a pencil"));
             const QPointF at = pencil.center();
             QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(tree->viewport(), &press);
             QApplication::sendEvent(tree->viewport(), &release);
         },
         [](QWidget& editor) {
             // It names the key whose value it changes, to a screen reader too: its field names it.
             const QLabel* key = static_cast<ValueEditorSheet&>(editor).keyLabel();
             ASSERT_TRUE(key && key->isVisible() && !key->text().isEmpty())
                 << "the sheet does not say which key it edits";
             auto* field = editor.findChild<QLineEdit*>();
             QAccessibleInterface* read = field ? QAccessible::queryAccessibleInterface(field) : nullptr;
             ASSERT_TRUE(read);
             EXPECT_TRUE(read->text(QAccessible::Name).contains(key->text()))
                 << "the field reads \"" << read->text(QAccessible::Name).toStdString() << "\", not the key \""
                 << key->text().toStdString() << '"';
         },
         [](const QWidget& window) {
             return qobject_cast<const ValueEditorSheet*>(&window) != nullptr;
         }},
        {"screenshotGallery", EdgeTool::screenshot,
         [](QWidget&, AppEnvironment& environment) { environment.showScreenshotSessionGallery(); },
         [](QWidget& gallery) {
             // As narrow as it can be made: its header still holds its title and buttons.
             const int narrowest = std::max(gallery.minimumSizeHint().width(), gallery.minimumWidth());
             gallery.resize(narrowest, gallery.height());
             WAIT_UNTIL(gallery.width() == narrowest);
         }},
    };
}

// A manual session with one capture, ended: its gallery shows.
void showGalleryOfASession(AppEnvironment& environment)
{
    ScreenshotSessionController& session = *environment.screenshotSessionController();
    session.setMode(ScreenshotSessionCaptureMode::manual);
    session.start();
    WAIT_UNTIL(session.phase() == ScreenshotSessionController::Phase::recording && session.session());
    session.requestCapture();
    WAIT_UNTIL(session.session() && !session.session()->captures.isEmpty());
    session.endSession(ScreenshotSessionEndReason::stopped, false);
    environment.showScreenshotSessionGallery();
}

// The windows a screen reader meets besides those above: the gallery with a capture being renamed,
// the Console's export chooser over a list with a row current, every other kind of file chooser, and
// the inspector's value tree.
std::vector<OpenedCase> accessibleOpenedCases()
{
    std::vector<OpenedCase> cases = openedCases();
    cases.push_back({"consoleExportChooser", EdgeTool::console,
                     [](QWidget& panel, AppEnvironment& environment) {
                         ASSERT_NO_FATAL_FAILURE(consoleStreamingCase().enter(panel, environment));
                         QAbstractItemView* list = nullptr;
                         for (QAbstractItemView* each : panel.findChildren<QAbstractItemView*>())
                             if (each->accessibleName() == QStringLiteral("Log entries"))
                                 list = each;
                         ASSERT_TRUE(list && list->model() && list->model()->rowCount() > 0);
                         // A row clicked before the export, as a person picks what to look at.
                         list->setFocus(Qt::MouseFocusReason);
                         list->setCurrentIndex(list->model()->index(0, 0));
                         ASSERT_TRUE(click(panel, QStringLiteral("Export\u2026")));
                     }});
    // Every kind of file chooser the tools open, read as Qt builds it: the program's own chooser, the
    // install chooser that takes only an .app, and the plain ones of the capture tools and the gallery.
    const auto isChooser = [](const QWidget& window) {
        return qobject_cast<const QFileDialog*>(&window) != nullptr;
    };
    cases.push_back(
        {"appsInstallChooser",
         EdgeTool::apps,
         [](QWidget& panel, AppEnvironment&) { ASSERT_TRUE(click(panel, QStringLiteral("Install App\u2026"))); },
         {},
         isChooser});
    cases.push_back({"locationGPXChooser",
                     EdgeTool::location,
                     [](QWidget& panel, AppEnvironment&) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Route")));
                         ASSERT_TRUE(click(panel, QStringLiteral("Choose GPX\u2026")));
                     },
                     {},
                     isChooser});
    cases.push_back({"screenshotDestinationChooser",
                     EdgeTool::screenshot,
                     [](QWidget& panel, AppEnvironment&) {
                         QWidget* row = destinationRow(panel);
                         ASSERT_TRUE(row);
                         static_cast<QAbstractButton*>(row)->click();
                     },
                     {},
                     isChooser});
    cases.push_back({"screenshotGalleryExportChooser",
                     EdgeTool::screenshot,
                     [](QWidget&, AppEnvironment& environment) {
                         ASSERT_NO_FATAL_FAILURE(showGalleryOfASession(environment));
                         ScreenshotSessionGalleryView* view = nullptr;
                         for (QWidget* window : QApplication::topLevelWidgets())
                             if (window->isVisible() && !view)
                                 view = window->findChild<ScreenshotSessionGalleryView*>();
                         ASSERT_TRUE(view);
                         ASSERT_TRUE(click(*view, QStringLiteral("Export All\u2026")));
                         view->window()->close();
                     },
                     {},
                     isChooser});
    cases.push_back({"dataInspectorValueTree", EdgeTool::sandbox,
                     [](QWidget& panel, AppEnvironment& environment) {
                         ASSERT_NO_FATAL_FAILURE(inspectInSandbox(panel, environment, QStringLiteral("com.example.Weather"),
                                                                  {QStringLiteral("Documents"), QStringLiteral("forecast.json")}));
                     },
                     [](QWidget& sheet) {
                         // The keyboard on a row of the tree, as after an arrow key.
                         StructuredValueTreeView* tree = nullptr;
                         ASSERT_TRUE(findIn(sheet, tree));
                         WAIT_UNTIL(tree->treeModel().rowCount() > 0);
                         tree->setFocus(Qt::TabFocusReason);
                         tree->setCurrentIndex(tree->treeModel().index(0, 0));
                     }});
    cases.push_back(
        {"screenshotGalleryRenaming", EdgeTool::screenshot,
         [](QWidget&, AppEnvironment& environment) { ASSERT_NO_FATAL_FAILURE(showGalleryOfASession(environment)); },
         [](QWidget& gallery) {
             ScreenshotSessionGalleryView* view = nullptr;
             ASSERT_TRUE(findIn(gallery, view));
             const auto& session = Demo::shared().environment().screenshotSessionController()->session();
             ASSERT_TRUE(session && !session->captures.isEmpty());
             view->beginRename(session->captures.first().id);
             WAIT_UNTIL(view->renameField() && view->renameField()->isVisible());
         }});
    return cases;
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
        EXPECT_TRUE(endLogStream(environment));
    }
};

TEST_P(OpenedWindowLookTest, takesThePanelPaletteReadsAndFits)
{
    const OpenedCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    const std::string where = title(c.tool).toStdString() + " (" + c.name + ")";
    const bool opened = withOpenedWindow([&] { c.open(*panel, demo.environment()); }, c.is,
                                         [&](QWidget& window) {
                                             if (c.inside) {
                                                 ASSERT_NO_FATAL_FAILURE(c.inside(window));
                                                 ASSERT_TRUE(quiet());
                                             }
                                             for (const QString& difference : paletteDifferences(window.palette()))
                                                 ADD_FAILURE() << where << ": " << look::describe(&window).toStdString()
                                                               << ": " << difference.toStdString();
                                             look::keepImage(window, QString::fromStdString(c.name));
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

// MARK: the dialogs that name what they act on, with long names

// Whether the file a case wrote into the long-named app's documents is there.
const QString longFileName = QStringLiteral(
    "Field Service Crew Dispatch Schedule for the Regional Team in EU with Every Shift of the Year.json");

// The confirmations and alerts the walks open, with the device, the app and what a person named
// (a profile, a file) each about 100 characters long; and the menus of such names.
std::vector<OpenedCase> longNameDialogCases()
{
    std::vector<OpenedCase> cases;
    // Not Clear All of UserDefaults: the long-named app keeps no preferences to clear.
    for (const OpenedCase& c : openedCases())
        if ((c.name.ends_with("Confirmation") || c.name.ends_with("Alert")) && !c.name.starts_with("userDefaults"))
            cases.push_back(c);
    cases.push_back({"appsUninstallConfirmation", EdgeTool::apps, [](QWidget& panel, AppEnvironment& environment) {
                         environment.appsModel()->setSelectedBundleIdentifier(longNamedApp);
                         ASSERT_TRUE(click(panel, QStringLiteral("Uninstall\u2026")));
                     }});
    const auto longProfile = [](AppEnvironment& environment) {
        QuickInputViewModel& model = environment.quickInput();
        const QuickInputProfile profile{QUuid::createUuid(), Demo::current().longNames().profile, {}};
        model.setProfiles({profile});
        model.setSelectedProfileID(profile.id);
    };
    // A scenario that asks before it runs, and is deleted only once confirmed.
    const auto longScenario = [](AppEnvironment& environment) {
        ScenariosViewModel& scenarios = environment.scenarios();
        ScenarioDefinition scenario = ScenarioDefinition::makeNew();
        scenario.name = Demo::current().longNames().scenario;
        scenario.steps << ScenarioStep{QUuid::createUuid(), ScenarioStepKind(ScenarioStepKindCases::ResetAppData{})};
        scenarios.setDraft(scenario);
        EXPECT_TRUE(scenarios.saveDraft());
        return scenario;
    };
    cases.push_back({"scenarioRunConfirmation", EdgeTool::scenarios,
                     [longScenario](QWidget& panel, AppEnvironment& environment) {
                         ASSERT_TRUE(click(panel, QStringLiteral("Run ") + longScenario(environment).name));
                     }});
    cases.push_back({"scenarioDeleteConfirmation", EdgeTool::scenarios,
                     [longScenario](QWidget&, AppEnvironment& environment) {
                         environment.scenarios().setPendingDeleteID(longScenario(environment).id);
                     }});
    cases.push_back({"quickInputDeleteConfirmation", EdgeTool::quickInput,
                     [longProfile](QWidget& panel, AppEnvironment& environment) {
                         longProfile(environment);
                         ASSERT_TRUE(click(panel, QStringLiteral("Delete profile")));
                     }});
    cases.push_back({"quickInputProfileMenu", EdgeTool::quickInput,
                     [longProfile](QWidget& panel, AppEnvironment& environment) {
                         longProfile(environment);
                         QuickInputView* view = nullptr;
                         ASSERT_TRUE(findIn(panel, view));
                         WAIT_UNTIL(view->profileMenuButton() && view->profileMenuButton()->isVisible());
                         view->profileMenuButton()->showMenu();
                     }});
    cases.push_back({"consoleAppFilterMenu", EdgeTool::console, [](QWidget& panel, AppEnvironment&) {
                         ConsoleLogsView* view = nullptr;
                         ASSERT_TRUE(findIn(panel, view));
                         WAIT_UNTIL(view->appFilterMenu()->actions().size() > 2 && view->appFilterButton()->isVisible());
                         view->appFilterButton()->showMenu();
                     }});
    cases.push_back({"sandboxDeleteConfirmation", EdgeTool::sandbox,
                     [](QWidget& panel, AppEnvironment& environment) {
                         const QString container = QString::fromUtf8(
                             simctl({"get_app_container", environment.selection().selectedSimulatorUDID().value_or(QString()),
                                     longNamedApp, "data"})
                                 .stdoutData)
                                                       .trimmed();
                         QDir().mkpath(container + QStringLiteral("/Documents"));
                         QFile file(container + QStringLiteral("/Documents/") + longFileName);
                         ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("{}\n") == 3);
                         file.close();
                         SandboxBrowserView* view = nullptr;
                         ASSERT_TRUE(findIn(panel, view));
                         await(view->model().refresh());
                         const auto item =
                             sandboxItem(*view, longNamedApp, {QStringLiteral("Documents"), longFileName});
                         ASSERT_TRUE(item);
                         view->beginDelete(*item);
                     }});
    return cases;
}

class LongNameDialogTest : public WithDemo<::testing::TestWithParam<OpenedCase>> {
protected:
    virtual Demo::Names names() const { return Demo::Names::long_; }
    void liesInsideItsBoxAndKeepsTheWholeName();

    void TearDown() override
    {
        AppEnvironment& environment = Demo::shared(names()).environment();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        environment.quickInput().setProfiles({});
        ScenariosViewModel& scenarios = environment.scenarios();
        for (const ScenarioDefinition& scenario : scenarios.library().scenarios()) {
            scenarios.setPendingDeleteID(scenario.id);
            scenarios.confirmDelete();
        }
        if (environment.appsModel())
            environment.appsModel()->setSelectedBundleIdentifier(std::nullopt);
        EXPECT_TRUE(quiet());
    }
};

// Inside the screen, every part inside the window, no text cut; a shortened text or title keeps
// the whole in reach.
void LongNameDialogTest::liesInsideItsBoxAndKeepsTheWholeName()
{
    const OpenedCase& c = GetParam();
    Demo& demo = Demo::shared(names());
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    const std::string where = title(c.tool).toStdString() + " (" + c.name + ", long names)";
    const bool opened = withOpenedWindow([&] { c.open(*panel, demo.environment()); }, c.is, [&](QWidget& window) {
        look::keepImage(window, QString::fromStdString(c.name + "-longNames"));
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window.frameGeometry()))
            << where << ": the window at " << look::describe(&window).toStdString() << " runs past the screen";
        // What a scroll area holds shows through its viewport, a part of its own.
        const auto scrolled = [&window](const QWidget* part) {
            for (const QWidget* up = part->parentWidget(); up && up != &window; up = up->parentWidget())
                if (auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up)
                    return true;
            return false;
        };
        for (QWidget* part : window.findChildren<QWidget*>()) {
            if (!part->isVisibleTo(&window) || part->isWindow() || scrolled(part))
                continue;
            const QRect at(part->mapTo(&window, QPoint()), part->size());
            EXPECT_TRUE(window.rect().contains(at))
                << where << ": " << look::describe(part).toStdString() << " runs " << at.right() - window.width() + 1
                << " px past the window";
        }
        for (const QString& fault : look::faults(window))
            ADD_FAILURE() << where << ": " << fault.toStdString();
        // A name the window shortens stays whole in a tool tip or the accessible name.
        const LongNames& names = demo.longNames();
        const QStringList named{names.device, names.app, names.profile, names.scenario, longFileName};
        for (const QString& name : named)
            if (carriesWhole(window, name.left(24)) || window.windowTitle().contains(name.left(24))) {
                bool whole = window.accessibleName().contains(name) || carriesWhole(window, name);
                if (auto* menu = qobject_cast<QMenu*>(&window))
                    for (QAction* action : menu->actions())
                        whole = whole || action->toolTip().contains(name);
                EXPECT_TRUE(whole) << where << ": \"" << name.toStdString() << "\" is cut short";
            }
        // A name broken where its line ends is read whole.
        for (QLabel* label : window.findChildren<QLabel*>()) {
            QAccessibleInterface* read = label->isVisibleTo(&window) ? QAccessible::queryAccessibleInterface(label) : nullptr;
            for (const QString& name : named) {
                if (read && QString(label->text()).remove(QChar(0x200B)).contains(name)) {
                    EXPECT_TRUE(read->text(QAccessible::Name).contains(name))
                        << where << ": " << look::describe(label).toStdString() << " is read as \""
                        << read->text(QAccessible::Name).toStdString() << "\", not with \"" << name.toStdString()
                        << "\" whole";
                }
            }
        }
        // A message too long for the screen scrolls, by keyboard too.
        for (const QString& fault : look::scrolledOutOfReach(window))
            ADD_FAILURE() << where << ": " << fault.toStdString();
        if (auto* menu = qobject_cast<QMenu*>(&window)) {
            // A menu of names stays as narrow as a panel: a long one is shortened.
            EXPECT_LE(menu->width(), int(ToolPanelPlacementGeometry::preferredWidth(c.tool, {})))
                << where << ": the menu is " << menu->width() << " px wide";
        }
    });
    EXPECT_TRUE(opened) << where << ": nothing opened";
}

TEST_P(LongNameDialogTest, liesInsideItsBoxAndKeepsTheWholeName)
{
    liesInsideItsBoxAndKeepsTheWholeName();
}

INSTANTIATE_TEST_SUITE_P(LongNames, LongNameDialogTest, ::testing::ValuesIn(longNameDialogCases()),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return info.param.name; });

// The same with names in one word, which no line can wrap.
class OneWordNameDialogTest : public LongNameDialogTest {
protected:
    // Such a name makes a message box ask for more than the screen: the program fits its windows from
    // its first panel on.
    static void SetUpTestSuite() { WindowPlacement::keepWindowsClearOf(nullptr); }
    Demo::Names names() const override { return Demo::Names::oneWord; }
};

TEST_P(OneWordNameDialogTest, liesInsideItsBoxAndKeepsTheWholeName)
{
    liesInsideItsBoxAndKeepsTheWholeName();
}

INSTANTIATE_TEST_SUITE_P(LongNames, OneWordNameDialogTest, ::testing::ValuesIn(longNameDialogCases()),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return info.param.name; });

// MARK: what a screen reader gets

// Every panel in its states and every window the panels open, as a screen reader reads them: each
// control named, in the role it behaves by, in the state it shows, pressable where it is clickable,
// no symbol read as a glyph, no window read as a filler, nothing shown that the reader never reaches.
class AccessibleTreeTest : public PanelLookTest { };

TEST_P(AccessibleTreeTest, readsAsItShows)
{
    const LookCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    if (c.enter) {
        ASSERT_NO_FATAL_FAILURE(c.enter(*panel, demo.environment()));
    }
    ASSERT_TRUE(quiet());
    for (const QString& fault :
         accessible::faults(*panel) + accessible::actionFaults(*panel) + accessible::focusFaults(*panel))
        ADD_FAILURE() << title(c.tool).toStdString() << " (" << c.name << "): " << fault.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryTool, AccessibleTreeTest, ::testing::ValuesIn(accessibleTreeCases()),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.name; });

class OpenedWindowTreeTest : public OpenedWindowLookTest { };

TEST_P(OpenedWindowTreeTest, readsAsItShows)
{
    const OpenedCase& c = GetParam();
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    const std::string where = title(c.tool).toStdString() + " (" + c.name + ")";
    const bool opened = withOpenedWindow([&] { c.open(*panel, demo.environment()); }, c.is, [&](QWidget& window) {
        if (c.inside) {
            ASSERT_NO_FATAL_FAILURE(c.inside(window));
            ASSERT_TRUE(quiet());
        }
        for (const QString& fault :
             accessible::faults(window) + accessible::actionFaults(window) + accessible::focusFaults(window))
            ADD_FAILURE() << where << ": " << fault.toStdString();
    });
    EXPECT_TRUE(opened) << where << ": nothing opened";
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, OpenedWindowTreeTest, ::testing::ValuesIn(accessibleOpenedCases()),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return info.param.name; });

// Every opened window, with the device, the apps, their files, keys, tables and schemes named as
// hostile apps could name them; and the preview and context menu of a file so named.
std::vector<OpenedCase> hostileOpenedCases()
{
    std::vector<OpenedCase> cases = openedCases();
    const auto hostileFile = [](QWidget& panel, AppEnvironment& environment) {
        SandboxBrowserView* view = nullptr;
        EXPECT_TRUE(findIn(panel, view));
        const QString app = environment.selection().selectedBundleIdentifier().value_or(QString());
        return view ? sandboxItem(*view, app, {QStringLiteral("Documents"), hostileNames.last() + QStringLiteral(".txt")})
                    : std::nullopt;
    };
    cases.push_back({"sandboxPreviewOfAHostileName", EdgeTool::sandbox,
                     [hostileFile](QWidget& panel, AppEnvironment& environment) {
                         const auto item = hostileFile(panel, environment);
                         ASSERT_TRUE(item);
                         panel.findChild<SandboxBrowserView*>()->quickLook(*item);
                     }});
    cases.push_back({"sandboxContextMenuOfAHostileName", EdgeTool::sandbox,
                     [hostileFile](QWidget& panel, AppEnvironment& environment) {
                         const auto item = hostileFile(panel, environment);
                         ASSERT_TRUE(item);
                         auto* view = panel.findChild<SandboxBrowserView*>();
                         view->makeContextMenu(*item, view)->exec(view->mapToGlobal(QPoint(40, 200)));
                     }});
    return cases;
}

class HostileOpenedWindowTest : public WithDemo<::testing::TestWithParam<OpenedCase>> {
protected:
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        Demo& demo = Demo::shared(Demo::Names::hostile);
        if (demo.environment().selection().selectedBundleIdentifier() != demo.app())
            demo.environment().selection().selectApp(demo.app());
        EXPECT_TRUE(quiet());
    }
};

TEST_P(HostileOpenedWindowTest, readsEveryNameInItsStoredOrder)
{
    const OpenedCase& c = GetParam();
    Demo& demo = Demo::shared(Demo::Names::hostile);
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    const std::string where = title(c.tool).toStdString() + " (" + c.name + ", hostile names)";
    const bool opened = withOpenedWindow([&] { c.open(*panel, demo.environment()); }, c.is, [&](QWidget& window) {
        if (c.inside) {
            ASSERT_NO_FATAL_FAILURE(c.inside(window));
            ASSERT_TRUE(quiet());
        }
        for (const QString& fault :
             look::reversedText(window) + accessible::unsafeNames(window) + look::drawnOutsideRows(window))
            ADD_FAILURE() << where << ": " << fault.toStdString();
    });
    EXPECT_TRUE(opened) << where << ": nothing opened";
}

INSTANTIATE_TEST_SUITE_P(HostileNames, HostileOpenedWindowTest, ::testing::ValuesIn(hostileOpenedCases()),
                         [](const ::testing::TestParamInfo<OpenedCase>& info) { return info.param.name; });

// A control of a tool, the action a screen reader does on it and what its click does.
struct ActionCase {
    std::string name;
    EdgeTool tool;
    // Brings the shown panel into the state the control shows in; nothing for the state it opens in.
    std::function<void(QWidget& panel, AppEnvironment& environment)> enter;
    // The control, once it shows.
    std::function<QAccessibleInterface*(QWidget& panel)> control;
    QString action;
    // Whether the click's effect is there; not before the action.
    std::function<bool(QWidget& panel, AppEnvironment& environment)> done;
};

void PrintTo(const ActionCase& c, std::ostream* out)
{
    *out << c.name;
}

std::function<QAccessibleInterface*(QWidget&)> controlNamed(QAccessible::Role role, const QString& name, bool prefix = false)
{
    return [=](QWidget& panel) { return accessible::find(panel, role, name, prefix); };
}

template <typename View>
View* viewInPanel(QWidget& panel)
{
    return panel.findChild<View*>();
}

const QString pressActionName = QAccessibleActionInterface::pressAction();
const QString toggleActionName = QAccessibleActionInterface::toggleAction();

std::vector<ActionCase> actionCases()
{
    return {
        {"appsRowChoosesTheApp",
         EdgeTool::apps,
         {},
         controlNamed(QAccessible::ListItem, QStringLiteral("Notes, "), true),
         toggleActionName,
         [](QWidget&, AppEnvironment& environment) {
             return environment.appsModel()->selectedBundleIdentifier() == demo::notes;
         }},
        {"appsFilterSegment",
         EdgeTool::apps,
         {},
         controlNamed(QAccessible::RadioButton, QStringLiteral("User")),
         pressActionName,
         [](QWidget&, AppEnvironment& environment) {
             return environment.appsModel()->filter() == SimulatorAppFilter::user;
         }},
        {"appsClearSearch", EdgeTool::apps,
         [](QWidget&, AppEnvironment& environment) { environment.appsModel()->setSearchText(QStringLiteral("no")); },
         controlNamed(QAccessible::Button, QStringLiteral("Clear search")), pressActionName,
         [](QWidget&, AppEnvironment& environment) {
             return environment.appsModel()->searchText().isEmpty();
         }},
        {"sandboxFolderRowOpensTheFolder",
         EdgeTool::sandbox,
         {},
         controlNamed(QAccessible::ListItem, QStringLiteral("Documents")),
         pressActionName,
         [](QWidget& panel, AppEnvironment&) {
             auto* view = viewInPanel<SandboxBrowserView>(panel);
             return view && view->model().pathStack() == QStringList{QStringLiteral("Documents")};
         }},
        {"sandboxRowSelectsTheItem",
         EdgeTool::sandbox,
         {},
         controlNamed(QAccessible::ListItem, QStringLiteral("Library")),
         SandboxListingView::selectAction(),
         [](QWidget& panel, AppEnvironment&) {
             auto* view = viewInPanel<SandboxBrowserView>(panel);
             return view && view->model().selectedItem()
                 && view->model().selectedItem()->name == QStringLiteral("Library");
         }},
        {"inspectorTableRowShowsTheTable", EdgeTool::sandbox,
         [](QWidget& panel, AppEnvironment& environment) {
             inspectInSandbox(
                 panel, environment, demo::shop,
                 {QStringLiteral("Library"), QStringLiteral("Application Support"), QStringLiteral("Shop.sqlite")});
         },
         [](QWidget& panel) -> QAccessibleInterface* {
             auto* view = viewInPanel<SandboxBrowserView>(panel);
             QDialog* sheet = view ? view->inspectorSheet() : nullptr;
             return sheet ? accessible::find(*sheet, QAccessible::ListItem, QStringLiteral("orders, "), true) : nullptr;
         },
         toggleActionName,
         [](QWidget& panel, AppEnvironment&) {
             auto* view = viewInPanel<SandboxBrowserView>(panel);
             auto* inspector = view && view->inspectorSheet() ? view->inspectorSheet()->findChild<DataInspectorView*>()
                                                               : nullptr;
             return inspector && inspector->tableView()
                 && inspector->tableView()->table().name == QStringLiteral("orders");
         }},
        {"locationModeSegment",
         EdgeTool::location,
         {},
         controlNamed(QAccessible::RadioButton, QStringLiteral("Route")),
         pressActionName,
         [](QWidget& panel, AppEnvironment&) {
             auto* view = viewInPanel<LocationSimulatorView>(panel);
             return view && view->mode() == LocationMode::route;
         }},
        {"controlsAppearanceSegment",
         EdgeTool::controls,
         {},
         controlNamed(QAccessible::RadioButton, QStringLiteral("Dark")),
         pressActionName,
         [](QWidget&, AppEnvironment& environment) {
             const auto& reading = environment.simulatorControls().appearanceReading();
             return reading && reading->value == SimulatorAppearance::dark;
         }},
        {"screenshotModeSegment",
         EdgeTool::screenshot,
         {},
         controlNamed(QAccessible::RadioButton, QStringLiteral("Session")),
         pressActionName,
         [](QWidget& panel, AppEnvironment&) {
             return buttonNamed(panel, QStringLiteral("Automatic")) != nullptr;
         }},
        {"settingsToolbarStyleSegment",
         EdgeTool::settings,
         {},
         controlNamed(QAccessible::RadioButton, QStringLiteral("Dynamic Island")),
         pressActionName,
         [](QWidget&, AppEnvironment& environment) {
             return environment.toolbarState().preferredStyle() == EdgeToolbarPresentation::dynamicIsland;
         }},
        {"userDefaultsSwitchRow",
         EdgeTool::userDefaults,
         {},
         controlNamed(QAccessible::ListItem, QStringLiteral("ShowPreviews")),
         toggleActionName,
         [](QWidget& panel, AppEnvironment&) {
             QAccessibleInterface* row = accessible::find(panel, QAccessible::ListItem, QStringLiteral("ShowPreviews"));
             return row && row->state().checkable && !row->state().checked;
         }},
        {"userDefaultsRowOpensItsEditor",
         EdgeTool::userDefaults,
         {},
         controlNamed(QAccessible::ListItem, QStringLiteral("FontSize")),
         QStringLiteral("Edit Value"),
         [](QWidget& panel, AppEnvironment&) {
             // The editor is read inside its row: its field, Cancel and Save.
             QAccessibleInterface* row = accessible::find(panel, QAccessible::ListItem, QStringLiteral("FontSize"));
             return row && row->childCount() > 0
                 && accessible::find(panel, QAccessible::EditableText, QStringLiteral("FontSize value"))
                 && accessible::find(panel, QAccessible::Button, QStringLiteral("Cancel"))
                 && accessible::find(panel, QAccessible::Button, QStringLiteral("Save"));
         }},
        {"screenshotSessionModeChoice", EdgeTool::screenshot,
         [](QWidget& panel, AppEnvironment&) { ASSERT_TRUE(click(panel, QStringLiteral("Session"))); },
         controlNamed(QAccessible::RadioButton, QStringLiteral("Manual")), pressActionName,
         [](QWidget&, AppEnvironment& environment) {
             return environment.screenshotSessionController()->mode() == ScreenshotSessionCaptureMode::manual;
         }},
        {"workspacePinCandidate", EdgeTool::workspaces,
         [](QWidget& panel, AppEnvironment&) { ASSERT_TRUE(click(panel, QStringLiteral("New"))); },
         [](QWidget& panel) -> QAccessibleInterface* {
             auto* editor = viewInPanel<WorkspaceEditorView>(panel);
             return editor && !editor->candidateButtons().isEmpty()
                 ? QAccessible::queryAccessibleInterface(editor->candidateButtons().first())
                 : nullptr;
         },
         toggleActionName,
         [](QWidget& panel, AppEnvironment&) {
             auto* editor = viewInPanel<WorkspaceEditorView>(panel);
             return editor && !editor->candidateButtons().isEmpty() && editor->candidateButtons().first()->isChecked()
                 && QAccessible::queryAccessibleInterface(editor->candidateButtons().first())->state().checked;
         }},
    };
}

class AccessibleActionTest : public WithDemo<::testing::TestWithParam<ActionCase>> {
protected:
    void TearDown() override
    {
        AppEnvironment& environment = Demo::shared().environment();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        if (environment.selection().selectedBundleIdentifier() != demo::notes)
            environment.selection().selectApp(demo::notes);
        if (AppsViewModel* apps = environment.appsModel()) {
            apps->setSelectedBundleIdentifier(std::nullopt);
            apps->setFilter(SimulatorAppFilter::all);
            apps->setSearchText(QString());
        }
        if (ScreenshotSessionController* session = environment.screenshotSessionController())
            session->setMode(ScreenshotSessionCaptureMode::automatic);
        EXPECT_TRUE(quiet());
    }
};

TEST_P(AccessibleActionTest, doesWhatItsClickDoes)
{
    const ActionCase& c = GetParam();
    Demo& demo = Demo::shared();
    AppEnvironment& environment = demo.environment();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.tool);
    ASSERT_TRUE(quiet());
    if (c.enter) {
        ASSERT_NO_FATAL_FAILURE(c.enter(*panel, environment));
    }
    QAccessibleInterface* control = nullptr;
    ASSERT_TRUE(quietAnd([&] { return (control = c.control(*panel)) != nullptr; }, "the control of " + c.name));
    ASSERT_FALSE(c.done(*panel, environment)) << "already so before the action";
    QAccessibleActionInterface* actions = control->actionInterface();
    ASSERT_NE(actions, nullptr) << accessible::describe(control).toStdString();
    ASSERT_TRUE(actions->actionNames().contains(c.action))
        << accessible::describe(control).toStdString() << " offers " << actions->actionNames().join(", ").toStdString();
    actions->doAction(c.action);
    EXPECT_TRUE(eventually([&] { return c.done(*panel, environment); }, "the effect of " + c.name));
}

INSTANTIATE_TEST_SUITE_P(EveryTool, AccessibleActionTest, ::testing::ValuesIn(actionCases()),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// The sheets, with the desktop's text set larger: each grows with its text, so none is cut.
struct SheetFontCase {
    OpenedCase opened;
    qreal points;
};

void PrintTo(const SheetFontCase& c, std::ostream* out)
{
    *out << c.opened.name << " at " << c.points << " pt";
}

std::vector<SheetFontCase> sheetFontCases()
{
    std::vector<SheetFontCase> cases;
    for (const qreal points : {14.0, 18.0})
        for (const OpenedCase& opened : openedCases())
            if (QString::fromStdString(opened.name).contains(QRegularExpression(QStringLiteral("Sheet|Editor|Table$"))))
                cases.push_back({opened, points});
    return cases;
}

class SheetFontSizeLookTest : public WithDemo<::testing::TestWithParam<SheetFontCase>> { };

TEST_P(SheetFontSizeLookTest, growsWithItsTextSoNoneIsCut)
{
    const SheetFontCase& c = GetParam();
    ScopedApplicationFont font(c.points);
    Demo& demo = Demo::shared();
    std::unique_ptr<InteractivePanel> panel = demo.showPanel(c.opened.tool);
    ASSERT_TRUE(quiet());
    const std::string where = c.opened.name + " at " + std::to_string(int(c.points)) + " pt";
    const bool opened = withOpenedWindow([&] { c.opened.open(*panel, demo.environment()); }, c.opened.is,
                                         [&](QWidget& window) {
                                             if (c.opened.inside) {
                                                 ASSERT_NO_FATAL_FAILURE(c.opened.inside(window));
                                                 ASSERT_TRUE(quiet());
                                             }
                                             for (const QString& fault : look::cutText(window)
                                                      + look::cutSideways(window) + look::hiddenSideways(window))
                                                 ADD_FAILURE() << where << ": " << fault.toStdString();
                                         });
    EXPECT_TRUE(opened) << where << ": nothing opened";
}

INSTANTIATE_TEST_SUITE_P(LargerText, SheetFontSizeLookTest, ::testing::ValuesIn(sheetFontCases()),
                         [](const ::testing::TestParamInfo<SheetFontCase>& info) {
                             return info.param.opened.name + "At" + std::to_string(int(info.param.points)) + "pt";
                         });

} // namespace
} // namespace quorvel

#endif

// What a screen reader hears as focused while a person works a panel by keyboard alone: only what
// has the keyboard, and last of all what has it once the keys have done their work. A list that
// follows what a button did, or a segmented control that hands the keyboard on as it is entered,
// must not leave the reader on another object than the one the keyboard is on.
#include "KeyboardDemo.h"

#include "HeardFocus.h"

#include "tools/apps/AppsViewModel.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test::keyboard {
namespace {

struct HeardCase {
    std::string name;
    EdgeTool tool = EdgeTool::files;
    // Brings the open panel to where the keys start; not listened to.
    std::function<void(PanelActions&)> prepare = {};
    // The keys, listened to; none where opening the panel is what is listened to.
    std::function<void(PanelActions&)> act = {};
    // Where the keyboard is once all is done.
    QString keyboard;
    // The keys' work takes the keyboard nowhere else on its way (a folder that loads): nothing is
    // heard before where it ends.
    bool straight = false;
};

void PrintTo(const HeardCase& c, std::ostream* out)
{
    *out << c.name;
}

// A built app the stand-in installs, in the folder the test made for it; its path.
QString writeDemoBundle(PanelActions& t)
{
    return QFileInfo(t.writeFile(QStringLiteral("Demo.app/Info.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Demo</string>
<key>CFBundleName</key><string>Demo</string>
<key>CFBundleExecutable</key><string>Demo</string>
</dict></plist>
)")).path();
}

// Install App… pressed by keyboard; the chooser it opens, once it has the keyboard.
QFileDialog* openInstallChooser(PanelActions& t)
{
    t.focusControl(QStringLiteral("Install App\u2026"));
    press(Qt::Key_Space);
    QFileDialog* chooser = nullptr;
    EXPECT_TRUE(eventually(
        [&] {
            chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return chooser && chooser->isActiveWindow();
        },
        "the chooser"));
    return chooser;
}

// Install App… pressed by keyboard and its chooser given the demo bundle's path, as a person types
// it; the install it starts is held until the test lets it go.
void chooseDemoBundle(PanelActions& t)
{
    const QString bundle = writeDemoBundle(t);
    t.m_gate.hold({QStringLiteral("install")});
    QFileDialog* chooser = openInstallChooser(t);
    ASSERT_TRUE(chooser);
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setFocus(Qt::TabFocusReason);
    name->setText(bundle);
}

// Install App… pressed by keyboard and its chooser, opened in a folder of a few builds, with the
// keyboard on the first row of its table of details.
void chooserOnItsDetails(PanelActions& t)
{
    const QString folder = QFileInfo(writeDemoBundle(t)).path() + QStringLiteral("/builds");
    for (const char* build : {"First.app", "Second.app", "Third.app"})
        ASSERT_TRUE(QDir().mkpath(folder + u'/' + QLatin1String(build)));
    QFileDialog* chooser = openInstallChooser(t);
    ASSERT_TRUE(chooser);
    chooser->setViewMode(QFileDialog::Detail);
    chooser->setDirectory(folder);
    auto* details = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(details && details->isVisible());
    ASSERT_TRUE(eventually([&] { return details->model()->rowCount(details->rootIndex()) >= 3; }, "the folder's items"));
    details->setFocus(Qt::TabFocusReason);
    details->setCurrentIndex(details->model()->index(0, 0, details->rootIndex()));
}

// Space on a target picker, Down to the next row of its list and Return: the next simulator or app
// is chosen, and the keyboard is back on the picker.
std::function<void(PanelActions&)> nextChosenFrom(const QString& picker)
{
    return [picker](PanelActions& t) {
        ASSERT_TRUE(t.focusControl(picker));
        QTimer::singleShot(0, t.panel(), [] {
            ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget())) << "no menu opened";
            press(Qt::Key_Down);
            press(Qt::Key_Return);
        });
        press(Qt::Key_Space);
        ASSERT_TRUE(quietAnd([] { return !QApplication::activePopupWidget(); }, "the menu to close"));
    };
}

std::vector<HeardCase> heardCases()
{
    return {
        // Back two folders down: the listing goes on from the folder left, the keyboard stays on Back.
        {.name = "sandboxBackTwoFoldersDown", .tool = EdgeTool::sandbox,
         .prepare =
             [](PanelActions& t) {
                 t.environment().selection().selectApp(QStringLiteral("com.example.Weather"));
                 ASSERT_TRUE(quiet());
                 sandboxOn(t, {QStringLiteral("Library"), QStringLiteral("Preferences")},
                           QStringLiteral("com.example.Weather.plist"));
             },
         .act =
             [](PanelActions& t) {
                 t.focusControl(QStringLiteral("Back"));
                 press(Qt::Key_Space);
             },
         .keyboard = QStringLiteral("Back")},
        // An empty folder opened: while it loads the keyboard stays where it was, and the reader
        // hears the folder's placeholder, nothing on the way.
        {.name = "sandboxOpenAnEmptyFolder", .tool = EdgeTool::sandbox,
         .prepare = [](PanelActions& t) { sandboxOn(t, {}, QStringLiteral("tmp")); },
         .act = [](PanelActions&) { press(Qt::Key_Return); },
         .keyboard = QStringLiteral("This folder is empty."), .straight = true},
        // Reset All confirmed and its work run: the banner's Cancel has the keyboard meanwhile, and
        // Reset All again once it has ended.
        {.name = "privacyResetAll", .tool = EdgeTool::privacy,
         .act =
             [](PanelActions& t) {
                 t.m_gate.hold({QStringLiteral("privacy")});
                 t.focusControl(QStringLiteral("Reset All Permissions\u2026"));
                 press(Qt::Key_Space);
                 ASSERT_NO_FATAL_FAILURE(t.confirm());
                 ASSERT_TRUE(eventually([&] { return t.m_gate.held() > 0; }, "the reset to start"));
                 t.m_gate.letGo();
             },
         .keyboard = QStringLiteral("Reset All Permissions\u2026")},
        // The chooser answered, the install runs and ends, and the list gains the app: the keyboard
        // is on Install App… again.
        {.name = "appsInstall", .tool = EdgeTool::apps, .prepare = chooseDemoBundle,
         .act =
             [](PanelActions& t) {
                 press(Qt::Key_Return);
                 ASSERT_TRUE(eventually([&] { return t.m_gate.held() > 0; }, "the install to start"));
                 t.m_gate.letGo();
                 ASSERT_TRUE(quietAnd(
                     [&] {
                         return std::ranges::any_of(t.environment().appsModel()->visibleApps(), [](const auto& app) {
                             return app.bundleIdentifier == QLatin1String("com.example.Demo");
                         });
                     },
                     "the list to gain the app"));
             },
         .keyboard = QStringLiteral("Install App\u2026")},
        // A scenario run from its row, confirmed and run to its end: the run's Cancel has the
        // keyboard while it runs, and the scenario's Run once it has ended.
        {.name = "scenariosRunToItsEnd", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("First"), QStringLiteral("Second")},
                                {ScenarioStepKind(K::SetAppearance{SimulatorAppearance::dark}),
                                 ScenarioStepKind(K::ClearStatusBarOverrides{})});
             },
         .act =
             [](PanelActions& t) {
                 t.m_gate.hold({QStringLiteral("ui")});
                 t.focusControl(QStringLiteral("Run First"));
                 press(Qt::Key_Space);
                 ASSERT_NO_FATAL_FAILURE(t.confirm());
                 ASSERT_TRUE(eventually([&] { return t.m_gate.held() > 0; }, "the run to start"));
                 t.m_gate.letGo();
                 ASSERT_TRUE(quietAnd([&] { return !t.environment().scenarios().isRunning(); }, "the run to end"));
             },
         .keyboard = QStringLiteral("Run First")},
        // Arrowing through a chooser's table of details: each row is heard in the table alone (the
        // list that shows in its place in the other view follows the same row unheard), and the
        // keyboard is back on Install App… once the chooser is cancelled.
        {.name = "appsChooserDetailsArrowedThrough", .tool = EdgeTool::apps, .prepare = chooserOnItsDetails,
         .act =
             [](PanelActions&) {
                 press(Qt::Key_Down);
                 press(Qt::Key_Down);
                 press(Qt::Key_Escape);
             },
         .keyboard = QStringLiteral("Install App\u2026")},
        // From the field below, Shift+Tab enters the mode picker on its chosen segment; Right
        // chooses the next one.
        {.name = "locationModePickerByShiftTabAndRight", .tool = EdgeTool::location,
         .prepare =
             [](PanelActions& t) {
                 ASSERT_EQ(keyboardPlace(*t.panel()), QStringLiteral("Latitude")) << "where the panel opens";
             },
         .act =
             [](PanelActions&) {
                 press(Qt::Key_Backtab);
                 ASSERT_TRUE(quiet());
                 press(Qt::Key_Right);
             },
         .keyboard = QStringLiteral("Route")},
        // A choice from a target picker's list: the picker is heard last, with its new value.
        {.name = "filesSimulatorChosenFromItsPicker", .act = nextChosenFrom(QStringLiteral("Target simulator")),
         .keyboard = QStringLiteral("Target simulator")},
        {.name = "filesAppChosenFromItsPicker", .act = nextChosenFrom(QStringLiteral("Target app")),
         .keyboard = QStringLiteral("Target app")},
        // Opened with the keyboard, its first stop is the toolbar style's chosen segment.
        {.name = "settingsOpened", .tool = EdgeTool::settings, .keyboard = QStringLiteral("Split Island")},
    };
}

class HeardFocusTest : public PanelActions, public ::testing::WithParamInterface<HeardCase> {
protected:
    void SetUp() override
    {
        PanelActions::SetUp();
        QDir().mkpath(m_dir.filePath(QStringLiteral("Demo.app")));
    }
};

TEST_P(HeardFocusTest, aScreenReaderHearsAsFocusedOnlyWhatHasTheKeyboard)
{
    const HeardCase& c = GetParam();
    std::optional<HeardFocus> heard;
    if (c.act) {
        ASSERT_TRUE(open(c.tool));
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
        }
        ASSERT_TRUE(quiet());
        heard.emplace();
        ASSERT_NO_FATAL_FAILURE(c.act(*this));
    } else {
        heard.emplace();
        ASSERT_TRUE(open(c.tool));
    }
    ASSERT_TRUE(quiet());
    EXPECT_EQ(keyboardPlace(*panel()), c.keyboard);
    EXPECT_EQ(heard->faults().join(u'\n'), QString());
    // The keyboard never waits in the panel itself, where a screen reader hears the panel.
    EXPECT_EQ(heard->heardWindows().join(u'\n'), QString());
    if (c.straight) {
        EXPECT_EQ(heard->heardOnTheWay().join(u'\n'), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, HeardFocusTest, ::testing::ValuesIn(heardCases()),
                         [](const ::testing::TestParamInfo<HeardCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvel::test::keyboard

#endif

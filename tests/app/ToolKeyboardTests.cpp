// Every tool panel by keyboard alone, against the simulator stand-in's demo set, offscreen: opened
// from its tile, typed into, walked with Tab, acted on with Space, closed with Escape, and the
// editors the panels open (focused on their first field, caret at the end, cancelled by Escape
// without closing the panel, the keyboard back where the editor came from). Each stop Tab reaches
// is in view and looks different with the keyboard on it; how well its ring stands out is the look
// tests' to say.
#include "AppFakes.h"
#include "QuietWait.h"
#include "RunEventsUntil.h"
#include "WidgetText.h"

#include "app/AppEnvironment.h"
#include "panels/EdgePanelController.h"
#include "panels/EdgePanelViews.h"
#include "panels/InteractivePanel.h"
#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/capture/SimulatorRecordingService.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/quick-input/QuickInputProfileEditor.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/scenarios/ScenarioEditorView.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/user-defaults/UserDefaultsKeyList.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsRow.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/workspaces/WorkspaceDashboardView.h"
#include "tools/workspaces/WorkspaceEditorView.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "ui-kit/Theme.h"

#include <QCoroSignal>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel {
namespace {
// Named apart: the folder's test files are compiled together in batches.
namespace keyboard {

using namespace test;

// What a failure calls a widget.
std::string nameOf(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    QString text = widget->accessibleName();
    if (text.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
    if (text.isEmpty())
        text = widget->objectName();
    return (QString::fromLatin1(widget->metaObject()->className()) + " \"" + text + '"').toStdString();
}

bool takesTyping(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

bool caretAtEnd(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->cursorPosition() == line->text().size() && !line->hasSelectedText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->textCursor().atEnd() && !plain->textCursor().hasSelection();
    return false;
}

// The control as its window draws it, where it is now.
QImage drawnArea(QWidget* widget)
{
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint()), widget->size())).toImage();
}

// Whether the control looks different with the keyboard on it: a ring, or the mark of a list's
// current row. How well it stands out is the look tests' to say.
bool showsFocus(const QImage& focused, const QImage& plain)
{
    if (focused.size() != plain.size())
        return true; // it changed its look altogether
    int marked = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (Theme::contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 1.5)
                ++marked;
    return marked >= 4;
}

// Keys as a person types them: through the window that has the keyboard, a popup first.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    if (QWidget* popup = QApplication::activePopupWidget())
        window = popup->windowHandle();
    QTest::keyClick(window, Qt::Key(key), modifiers);
}

void type(const QString& text)
{
    for (const QChar c : text) {
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr) << "no window has the keyboard";
        QTest::keyClick(window, c.toLatin1());
    }
}

void clickThroughWindow(QWidget* widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// Holds back the answers to the simctl commands of the verbs it is told, until let go: the test
// looks at the panel while their work runs.
class AnswerGate {
public:
    void hold(QStringList verbs) { m_verbs = std::move(verbs); }
    void letGo()
    {
        m_verbs.clear();
        m_latch.setObjectName(QString::number(++m_rounds));
    }
    int held() const { return m_held; }

    SimctlRunner around(SimctlRunner real)
    {
        auto run = [this, real](ProcessRequest request, std::stop_token stop) {
            return answer(this, real, std::move(request), std::move(stop));
        };
        return SimctlRunner(run, [real](ProcessRequest request) { return real.start(std::move(request)); });
    }

private:
    static QCoro::Task<ProcessRunner::Result> answer(AnswerGate* gate, SimctlRunner real, ProcessRequest request,
                                                     std::stop_token stop)
    {
        if (gate->m_verbs.contains(request.arguments.value(1))) {
            ++gate->m_held;
            co_await qCoro(&gate->m_latch, &QObject::objectNameChanged);
            --gate->m_held;
        }
        co_return co_await real(std::move(request), std::move(stop));
    }

    QObject m_latch;
    QStringList m_verbs;
    int m_held = 0;
    int m_rounds = 0;
};

// The environment over the stand-in's demo set, its phone and the Notes app chosen, the toolbar
// docked beside the phone's window, and another window of ours that has the keyboard before a
// panel opens. Its simctl commands pass the gate.
class KeyboardDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        Theme::useForApplication();
        m_home.emplace("SIMCTL_STANDIN_HOME", QFile::encodeName(m_dir.filePath("standin")));
        m_xcrun.emplace("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        auto demo = await(ProcessRunner::run(QStringLiteral(QUORVEL_STANDIN_XCRUN), {"simctl", "standin-demo"}));
        ASSERT_TRUE(demo && demo->terminationStatus == 0) << "the stand-in's demo set";

        AppEnvironment::Options options;
        auto tracker = std::make_unique<FakeTracker>();
        m_tracker = tracker.get();
        options.attachmentTracker = std::move(tracker);
        options.recordingService = SimulatorRecordingService({.temporaryDirectory = m_dir.filePath("recordings")});
        options.screens = [] { return std::vector<ScreenArea>{{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900)}}; };
        options.run = m_gate.around(makeSimctlRunner());
        m_environment = std::make_unique<AppEnvironment>(m_defaults.persistence(), std::move(options));
        await(m_environment->simulatorDiscovery().refresh());
        m_environment->selection().selectSimulator(demo::phone);
        await(m_environment->selection().refreshApps(demo::phone));
        m_environment->selection().selectApp(demo::notes);

        EdgePanelDependencies dependencies;
        dependencies.views = EdgePanelViews::standard(*m_environment);
        dependencies.screens = [] {
            return std::vector<ScreenArea>{{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900)}};
        };
        m_controller =
            std::make_unique<EdgePanelController>(*m_environment, PanelPresentation::visible, std::move(dependencies));
        EdgePanelController* controller = m_controller.get();
        m_environment->setAttachedWindowFrames([controller] { return controller->attachedWindowFrames(); });
        m_tracker->report(AttachmentState::attached(
            {AttachmentTargetKind::simulatorDisplay, 4242, 7, QStringLiteral("Simulator"), Rect(400, 100, 500, 800)},
            AttachmentAttachReason::activeTarget));
        ASSERT_TRUE(quiet());

        m_holder.setWindowTitle(QStringLiteral("Holder"));
        m_holder.show();
        m_holder.activateWindow();
        m_holderField->setFocus();
        ASSERT_TRUE(eventually([&] { return holderHasKeyboard(); }, "the holder to have the keyboard"));
    }

    void TearDown() override
    {
        m_gate.letGo();
        if (m_environment) {
            m_environment->setAttachedWindowFrames({});
            m_controller.reset();
            EXPECT_TRUE(quiet());
        }
    }

    bool holderHasKeyboard() const
    {
        return QApplication::focusWidget() == m_holderField && m_holder.isActiveWindow();
    }
    InteractivePanel* panel() const { return m_controller->toolPanelController().panel(); }
    AppEnvironment& environment() { return *m_environment; }

    // Opens the tool from its tile; answers once its panel has the keyboard and has loaded.
    ::testing::AssertionResult open(EdgeTool tool)
    {
        m_environment->toggleTool(tool);
        return quietAnd([&] { return panel()->isVisible() && panel()->isActiveWindow(); },
                          "the panel to open with the keyboard");
    }

    AnswerGate m_gate;
    TempDir m_dir;

private:
    TestDefaults m_defaults;
    std::optional<ScopedVariable> m_home;
    std::optional<ScopedVariable> m_xcrun;
    FakeTracker* m_tracker = nullptr;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<EdgePanelController> m_controller;
    QWidget m_holder;
    QLineEdit* m_holderField = new QLineEdit(&m_holder);
};

// MARK: every tool

struct ToolCase {
    EdgeTool tool;
    // The control Space presses, by its accessible name or text; none where every control leaves
    // the panel (a file chooser, the file manager, a recording) or opens a menu that waits in a loop
    // of its own.
    QString act;
    // Escapes that close the panel: one more for an editor the act opened.
    int escapes = 1;
};

void PrintTo(const ToolCase& c, std::ostream* out)
{
    *out << rawValue(c.tool).toStdString();
}

std::vector<ToolCase> toolCases()
{
    return {
        {EdgeTool::files, {}},
        {EdgeTool::sandbox, QStringLiteral("Refresh")},
        {EdgeTool::apps, QStringLiteral("Refresh apps")},
        {EdgeTool::appData, QStringLiteral("How Reset works")},
        {EdgeTool::userDefaults, QStringLiteral("About Editing")},
        {EdgeTool::screenshot, QStringLiteral("Single")},
        {EdgeTool::recording, {}},
        {EdgeTool::openURL, QStringLiteral("Copy")},
        {EdgeTool::push, {}},
        {EdgeTool::location, QStringLiteral("Point")},
        {EdgeTool::privacy, QStringLiteral("About Permissions")},
        // Opens the editor: the first Escape cancels it, the second closes the panel.
        {EdgeTool::quickInput, QStringLiteral("New Profile"), 2},
        {EdgeTool::scenarios, QStringLiteral("New Scenario"), 2},
        {EdgeTool::workspaces, QStringLiteral("New"), 2},
        {EdgeTool::controls, QStringLiteral("Refresh")},
        {EdgeTool::console, QStringLiteral("Debug")},
        {EdgeTool::settings, QStringLiteral("Refresh")},
    };
}

// A text field that keeps Tab for itself (a JSON payload takes tab characters) is left with Ctrl+Tab.
bool keepsTab(const QWidget* widget)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->tabChangesFocus() && !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->tabChangesFocus() && !text->isReadOnly();
    return false;
}

void tab()
{
    press(Qt::Key_Tab, keepsTab(QApplication::focusWidget()) ? Qt::ControlModifier : Qt::NoModifier);
}

class ToolKeyboardTest : public KeyboardDemo, public ::testing::WithParamInterface<ToolCase> { };

// Shown where it is not covered, or through what covers it: a scroll area whose viewport and
// content fill it whole shows through them.
bool showsOnScreen(const QWidget& widget)
{
    if (!widget.visibleRegion().isEmpty())
        return true;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(&widget);
    if (!area)
        return false;
    const std::function<bool(const QWidget&)> anyPartShows = [&](const QWidget& part) {
        if (!part.isVisible())
            return false;
        if (!part.visibleRegion().isEmpty())
            return true;
        for (const QWidget* child : part.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (anyPartShows(*child))
                return true;
        return false;
    };
    return anyPartShows(*area->viewport());
}

// Not cut by the edges of the scroll areas it is in: as much of it shows as each area has room for.
bool inView(const QWidget& widget)
{
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (!area || area->viewport() != up)
            continue;
        const QRect whole(widget.mapTo(up, QPoint()), widget.size());
        const QRect shown = whole & up->rect();
        if (shown.height() < std::min(whole.height(), up->height())
            || shown.width() < std::min(whole.width(), up->width()))
            return false;
    }
    return true;
}

TEST_P(ToolKeyboardTest, opensTypesTabsActsAndClosesByKeyboard)
{
    const ToolCase& c = GetParam();
    ASSERT_TRUE(open(c.tool));
    InteractivePanel* panel = this->panel();

    // Typing goes into the first field, when the panel has one.
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && first->window() == panel) << "the keyboard is on " << nameOf(first);
    if (takesTyping(first)) {
        const QString before = textOf(first);
        ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("sho")));
        EXPECT_TRUE(textOf(first).contains(QStringLiteral("sho"))) << nameOf(first) << " holds \""
                                                                   << textOf(first).toStdString() << '"';
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Backspace));
        EXPECT_EQ(textOf(first), before);
        ASSERT_TRUE(quiet());
    }

    // Tab goes round every control of the panel, each one shown, and back to the first.
    std::vector<QWidget*> chain{first};
    std::string walked = nameOf(first);
    QImage focusedLook = drawnArea(first);
    for (int step = 0; step < 120; ++step) {
        QWidget* before = QApplication::focusWidget();
        ASSERT_NO_FATAL_FAILURE(tab());
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now && now->window() == panel) << "Tab left the panel after " << walked;
        if (before->isVisible()) {
            EXPECT_TRUE(showsFocus(focusedLook, drawnArea(before)))
                << "Tab stops at " << nameOf(before) << ", which shows no focus ring, after " << walked;
        }
        walked += " > " + nameOf(now);
        ASSERT_NE(now, before) << "Tab stays on " << nameOf(now) << " after " << walked;
        EXPECT_TRUE(now->isVisible() && showsOnScreen(*now))
            << "Tab lands on " << nameOf(now) << ", which does not show, after " << walked;
        EXPECT_TRUE(inView(*now)) << "Tab lands on " << nameOf(now) << ", which is scrolled out of view, after "
                                  << walked;
        if (now == first)
            break;
        focusedLook = drawnArea(now);
        chain.push_back(now);
    }
    ASSERT_EQ(QApplication::focusWidget(), first) << "Tab never came round again: " << walked;

    // Space presses the control Tab reaches.
    if (!c.act.isEmpty()) {
        const auto acted = std::ranges::find_if(chain, [&](QWidget* widget) {
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            return button && (button->accessibleName() == c.act || button->text() == c.act);
        });
        ASSERT_NE(acted, chain.end()) << "Tab never reaches \"" << c.act.toStdString() << "\": " << walked;
        for (QWidget* widget : chain) {
            if (widget == *acted)
                break;
            ASSERT_NO_FATAL_FAILURE(tab());
        }
        auto* button = static_cast<QAbstractButton*>(*acted);
        ASSERT_EQ(QApplication::focusWidget(), button);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, panel, [&clicks] { ++clicks; });
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
        EXPECT_EQ(clicks, 1) << "Space did not press " << nameOf(button);
        ASSERT_TRUE(quiet());
        ASSERT_TRUE(panel->isActiveWindow()) << "acting took the keyboard out of the panel";
    }

    // Escape closes the panel, after the editor the act opened in it, and the keyboard is back where
    // it was.
    for (int presses = 1; presses <= c.escapes; ++presses) {
        ASSERT_TRUE(panel->isVisible()) << "closed after " << presses - 1 << " of " << c.escapes << " Escapes";
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Escape));
        ASSERT_TRUE(quiet());
    }
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(environment().expandedTool(), std::nullopt);
    EXPECT_TRUE(eventually([&] { return holderHasKeyboard(); }, "the keyboard back in the holder"));
}

// MARK: the dashboard

// Two cards side by side: Tab goes through every control of one card, then of the next, with the
// panel's own controls before or after them, never in between; the Apps card's filters among them.
TEST_F(KeyboardDemo, theDashboardsTabGoesCardByCard)
{
    ASSERT_TRUE(open(EdgeTool::workspaces));
    environment().showWorkspaceDashboard({QUuid::createUuid(), QStringLiteral("Checkout"),
                                          {EdgeTool::apps, EdgeTool::console}});
    InteractivePanel* panel = this->panel();
    // Beside the demo's simulator there is room for one column only; a wider panel has two.
    panel->resize(720, panel->height());
    WorkspaceDashboardView* dashboard = nullptr;
    ASSERT_TRUE(quietAnd(
        [&] {
            dashboard = panel->findChild<WorkspaceDashboardView*>();
            return dashboard && dashboard->isVisible() && dashboard->gridLayout().columns == 2;
        },
        "the dashboard to show its cards side by side"));
    const auto cardOf = [&](const QWidget* widget) -> QString {
        for (const WorkspaceDashboardCard* card : dashboard->cards())
            if (card->isAncestorOf(widget))
                return rawValue(card->tool());
        return QStringLiteral("panel");
    };

    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && first->window() == panel);
    QStringList runs{cardOf(first)};
    QStringList names;
    std::string walked = nameOf(first);
    for (int step = 0; step < 200; ++step) {
        ASSERT_NO_FATAL_FAILURE(tab());
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now && now->window() == panel) << "Tab left the panel after " << walked;
        if (now == first)
            break;
        walked += " > " + nameOf(now);
        if (cardOf(now) != runs.last())
            runs << cardOf(now);
        if (cardOf(now) == QStringLiteral("apps"))
            names << now->accessibleName();
    }
    ASSERT_EQ(QApplication::focusWidget(), first) << "Tab never came round again: " << walked;
    // Round, the walk ends where it began.
    if (runs.size() > 1 && runs.first() == runs.last())
        runs.removeLast();
    EXPECT_EQ(runs.count(QStringLiteral("apps")), 1) << walked;
    EXPECT_EQ(runs.count(QStringLiteral("console")), 1) << walked;
    // The filter is one stop, its chosen segment; the arrows go on to the others, as in a radio group.
    const auto segment = [&](const QString& name) -> QPushButton* {
        for (QPushButton* button : dashboard->findChildren<QPushButton*>())
            if (button->accessibleName() == name && button->isCheckable())
                return button;
        return nullptr;
    };
    ASSERT_TRUE(names.contains(QStringLiteral("All"))) << walked;
    segment(QStringLiteral("All"))->setFocus(Qt::TabFocusReason);
    for (const QString& name : {QStringLiteral("User"), QStringLiteral("System")}) {
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Right));
        EXPECT_EQ(QApplication::focusWidget(), segment(name));
        EXPECT_TRUE(segment(name) && segment(name)->isChecked()) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolKeyboardTest, ::testing::ValuesIn(toolCases()),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             return rawValue(info.param.tool).toStdString();
                         });

// MARK: where the keyboard goes after an action

// A control in the panel, shown, by its accessible name or text.
QWidget* shownControl(QWidget& panel, const QString& name)
{
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus)
            continue;
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (widget->accessibleName() == name || (button && button->text() == name))
            return widget;
    }
    return nullptr;
}

// Where the keyboard is: a control's accessible name (or text), or "the panel" where it waits in the
// panel itself, where no key acts.
QString keyboardPlace(const QWidget& panel)
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    if (focus == &panel)
        return QStringLiteral("the panel");
    if (focus->window() != &panel)
        return QStringLiteral("another window");
    QString name = focus->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus); button && name.isEmpty())
        name = button->text();
    return name;
}

const QString inThePanel = QStringLiteral("the panel");

class PanelActions;

struct ActionCase {
    std::string name = {};
    EdgeTool tool = EdgeTool::files;
    // Brings the panel to where the action can be pressed.
    std::function<void(PanelActions&)> prepare = {};
    // The control Space presses, by its accessible name or text; the one prepare chose when empty.
    QString control = {};
    // The simctl verbs whose answers wait until the test has looked at the panel meanwhile.
    QStringList held = {};
    // Where the keyboard is once the work has ended (the control pressed when empty), and while it
    // runs: in the panel, where no key acts, unless the control stays enabled or another stands in.
    QString after = {};
    QString during = inThePanel;
    // The action asks first: its confirmation is answered by keyboard.
    bool confirms = false;
    // The item the control's menu is answered with, by keyboard.
    QString menuItem = {};
    // The work has ended; once all is quiet when none.
    std::function<bool(PanelActions&)> ended = {};
    // Acts in place of Space on the control (a double click on a list's row).
    std::function<void(PanelActions&)> act = {};
    // What else must hold once the work ended.
    std::function<void(PanelActions&)> check = {};
};

void PrintTo(const ActionCase& c, std::ostream* out)
{
    *out << c.name;
}

// The demo environment with what the keyboard tests of actions do in a panel.
class PanelActions : public KeyboardDemo {
public:
    using KeyboardDemo::environment;
    using KeyboardDemo::m_gate;
    using KeyboardDemo::open;
    using KeyboardDemo::panel;

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        return path;
    }

    // The keyboard on the control, as Tab would put it there.
    QWidget* focusControl(const QString& name)
    {
        QWidget* control = nullptr;
        EXPECT_TRUE(eventually([&] { return (control = shownControl(*panel(), name)) && control->isEnabled(); },
                               "the control to show"))
            << '"' << name.toStdString() << '"';
        if (!control)
            return nullptr;
        control->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(eventually([&] { return control->hasFocus(); }, "the keyboard on the control"));
        return control;
    }

    // Answers the confirmation that is open by its button that goes ahead, by keyboard.
    void confirm()
    {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(eventually(
            [&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && box->isActiveWindow();
            },
            "the confirmation"));
        for (QAbstractButton* button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (role == QMessageBox::AcceptRole || role == QMessageBox::DestructiveRole || role == QMessageBox::YesRole) {
                button->setFocus(Qt::TabFocusReason);
                ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
                return;
            }
        }
        FAIL() << "the confirmation has no button that goes ahead";
    }

    // Answers the menu that is about to open with its item, by keyboard, from within the menu's loop.
    void answerMenuWith(const QString& item)
    {
        QTimer::singleShot(0, panel(), [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "no menu opened";
            for (QAction* action : menu->actions())
                if (action->text() == item) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
            FAIL() << "the menu has no item " << item.toStdString();
        });
    }

    QString chosen; // the control prepare chose
    std::optional<ScopedVariable> fault;
    int scrolled = 0;
};

class ActionFocusTest : public PanelActions, public ::testing::WithParamInterface<ActionCase> { };

TEST_P(ActionFocusTest, theKeyboardStaysWithTheActionWhileItRunsAndComesBackToIt)
{
    const ActionCase& c = GetParam();
    ASSERT_TRUE(open(c.tool));
    InteractivePanel& panel = *this->panel();
    if (c.prepare) {
        ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
        ASSERT_TRUE(quiet());
    }
    const QString control = c.control.isEmpty() ? chosen : c.control;
    const QString after = c.after.isEmpty() ? control : c.after;

    m_gate.hold(c.held);
    if (c.act) {
        ASSERT_NO_FATAL_FAILURE(c.act(*this));
    } else {
        ASSERT_TRUE(focusControl(control));
        if (!c.menuItem.isEmpty())
            answerMenuWith(c.menuItem);
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    }
    if (c.confirms) {
        ASSERT_NO_FATAL_FAILURE(confirm());
    }
    if (!c.held.isEmpty()) {
        ASSERT_TRUE(eventually([&] { return m_gate.held() > 0; }, "the work to start"));
        EXPECT_TRUE(eventually([&] { return keyboardPlace(panel) == c.during && panel.isActiveWindow(); },
                               "the keyboard's place while the work runs"))
            << "while the work runs the keyboard is on " << keyboardPlace(panel).toStdString() << ", not on "
            << c.during.toStdString();
    }
    m_gate.letGo();
    ASSERT_TRUE(quietAnd([&] { return !c.ended || c.ended(*this); }, "the work to end"));
    EXPECT_TRUE(eventually([&] { return keyboardPlace(panel) == after && panel.isActiveWindow(); },
                           "the keyboard's place once the work ended"))
        << "once the work ended the keyboard is on " << keyboardPlace(panel).toStdString() << ", not on "
        << after.toStdString();
    if (c.check)
        c.check(*this);
}

const QByteArray walk = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test"><trk><name>Walk</name><trkseg>
<trkpt lat="37.3300" lon="-122.0300"/><trkpt lat="37.3400" lon="-122.0200"/>
</trkseg></trk></gpx>
)";

// The Location panel in its route mode with a route loaded.
void loadRoute(PanelActions& t)
{
    clickThroughWindow(shownControl(*t.panel(), QStringLiteral("Route")));
    LocationRoutesViewModel& routes = t.environment().locationSimulator().routes();
    await(routes.importRoute(QUrl::fromLocalFile(t.writeFile(QStringLiteral("walk.gpx"), walk))));
    ASSERT_TRUE(routes.loadedRoute().has_value());
}

void startRoute(PanelActions& t)
{
    ASSERT_NO_FATAL_FAILURE(loadRoute(t));
    await(t.environment().locationSimulator().routes().startRoute());
    ASSERT_FALSE(t.environment().locationSimulator().routes().activeOperations().isEmpty());
}

// A Quick Input profile with an email.
void emailProfile(PanelActions& t)
{
    QuickInputViewModel& model = t.environment().quickInput();
    const QuickInputProfile profile{QUuid::createUuid(),
                                    QStringLiteral("Demo"),
                                    {QuickInputField({.id = QUuid::createUuid(),
                                                      .kind = QuickInputFieldKind::email,
                                                      .label = QStringLiteral("Email"),
                                                      .plainValue = QStringLiteral("dev@example.com")})}};
    model.setProfiles({profile});
    model.setSelectedProfileID(profile.id);
}

void copiedEmail(PanelActions& t)
{
    ASSERT_NO_FATAL_FAILURE(emailProfile(t));
    QuickInputViewModel& model = t.environment().quickInput();
    await(model.copy(model.selectedProfile()->fields.first()));
    ASSERT_TRUE(model.hasPendingCopy());
}

// Stored scenarios, each of the steps given.
QList<QUuid> storeScenarios(PanelActions& t, const QStringList& names, QList<ScenarioStepKind> steps)
{
    ScenariosViewModel& model = t.environment().scenarios();
    QList<QUuid> ids;
    for (const QString& name : names) {
        ScenarioDefinition scenario = ScenarioDefinition::makeNew();
        scenario.name = name;
        for (const ScenarioStepKind& kind : steps)
            scenario.steps << ScenarioStep{QUuid::createUuid(), kind};
        model.setDraft(scenario);
        EXPECT_TRUE(model.saveDraft());
        ids << scenario.id;
    }
    return ids;
}

using K = ScenarioStepKindCases;

void editThreeSteps(PanelActions& t)
{
    const QList<QUuid> ids = storeScenarios(
        t, {QStringLiteral("Steps")},
        {ScenarioStepKind(K::ClearLocation{}), ScenarioStepKind(K::SetAppearance{}),
         ScenarioStepKind(K::ClearStatusBarOverrides{})});
    t.environment().scenarios().editScenario(ids.first());
}

QScrollArea* editorScrollArea(PanelActions& t)
{
    for (QWidget* up = t.panel()->findChild<WorkspaceEditorView*>(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    return nullptr;
}

// The workspace editor, with the keyboard's action an action candidate far down its list.
void pinCandidate(PanelActions& t)
{
    t.focusControl(QStringLiteral("New"));
    press(Qt::Key_Space);
    QList<QPushButton*> candidates;
    ASSERT_TRUE(eventually(
        [&] {
            candidates.clear();
            for (QPushButton* button : t.panel()->findChildren<QPushButton*>())
                if (button->objectName().startsWith(QLatin1String("candidate:")) && button->isVisible())
                    candidates << button;
            return candidates.size() >= 8;
        },
        "the action candidates"));
    t.chosen = candidates.last()->accessibleName();
    ASSERT_TRUE(quiet());
    // Where Tab would have scrolled the editor to.
    t.focusControl(t.chosen);
    QScrollArea* area = editorScrollArea(t);
    ASSERT_TRUE(area);
    t.scrolled = area->verticalScrollBar()->value();

    ASSERT_GT(t.scrolled, 0) << "the candidate is in view without scrolling";
}

std::vector<ActionCase> actionCases()
{
    return {
        {.name = "locationStartRoute", .tool = EdgeTool::location, .prepare = loadRoute,
         .control = QStringLiteral("Start Route"), .held = {"location"}},
        // Its row goes with the route it stopped: the keyboard waits in the panel, never on a
        // recent route's trash button.
        {.name = "locationStop", .tool = EdgeTool::location, .prepare = startRoute, .control = QStringLiteral("Stop"),
         .held = {"location"}, .after = inThePanel},
        {.name = "controlsPreset", .tool = EdgeTool::controls, .control = QStringLiteral("Clean Screenshot"),
         .held = {"status_bar"}},
        {.name = "controlsApply", .tool = EdgeTool::controls, .control = QStringLiteral("Apply"), .held = {"ui"}},
        {.name = "appDataReset", .tool = EdgeTool::appData, .control = QStringLiteral("Reset App Data\u2026"),
         .held = {"uninstall"}, .confirms = true},
        // The app goes with its section: the keyboard waits in the panel.
        {.name = "appsUninstall", .tool = EdgeTool::apps,
         .prepare = [](PanelActions& t) { t.environment().appsModel()->setSelectedBundleIdentifier(demo::notes); },
         .control = QStringLiteral("Uninstall\u2026"), .held = {"uninstall"}, .after = inThePanel, .confirms = true},
        {.name = "pushSend", .tool = EdgeTool::push, .control = QStringLiteral("Send"), .held = {"push"}},
        {.name = "privacyGrant", .tool = EdgeTool::privacy, .control = QStringLiteral("Grant Photos"),
         .held = {"privacy"}},
        {.name = "userDefaultsRefresh", .tool = EdgeTool::userDefaults,
         .control = QStringLiteral("Refresh \u2014 read the preferences again"), .held = {"spawn"}},
        // The same button, renamed.
        {.name = "screenshotCapture", .tool = EdgeTool::screenshot, .control = QStringLiteral("Capture"),
         .held = {"io"}, .after = QStringLiteral("Capture Again")},
        {.name = "recordingRecord", .tool = EdgeTool::recording, .control = QStringLiteral("Record"),
         .after = QStringLiteral("Stop"),
         .ended = [](PanelActions& t) { return t.environment().screenRecordingModel()->isRecordingActive(); }},
        // Never on "Record Again", which discards the take.
        {.name = "recordingStop", .tool = EdgeTool::recording,
         .prepare = [](PanelActions& t) { await(t.environment().screenRecordingModel()->startRecording()); },
         .control = QStringLiteral("Stop"), .after = QStringLiteral("Copy"),
         .ended = [](PanelActions& t) { return t.environment().screenRecordingModel()->artifact().has_value(); }},
        // Refresh stays enabled while it reads.
        {.name = "settingsRefresh", .tool = EdgeTool::settings, .control = QStringLiteral("Refresh"), .held = {"list"},
         .during = QStringLiteral("Refresh")},
        // Cancel stands in for Transfer while it runs; never Clear.
        {.name = "filesTransfer", .tool = EdgeTool::files,
         .prepare =
             [](PanelActions& t) {
                 await(t.environment().files().addDroppedFiles(
                     {QUrl::fromLocalFile(t.writeFile(QStringLiteral("note.txt"), "a note"))}));
             },
         .control = QStringLiteral("Transfer"), .held = {"get_app_container"}, .during = QStringLiteral("Cancel")},
        {.name = "quickInputCopy", .tool = EdgeTool::quickInput, .prepare = emailProfile,
         .control = QStringLiteral("Copy Email"), .held = {"pbcopy"}},
        // The editor goes: its view puts the keyboard on the profile menu.
        {.name = "quickInputSave", .tool = EdgeTool::quickInput,
         .prepare =
             [](PanelActions& t) {
                 emailProfile(t);
                 t.environment().quickInput().editSelectedProfile();
             },
         .control = QStringLiteral("Save"), .after = QStringLiteral("Quick Input profile")},
        {.name = "quickInputClear", .tool = EdgeTool::quickInput, .prepare = copiedEmail,
         .control = QStringLiteral("Clear Simulator Clipboard"), .held = {"pbpaste", "pbcopy"},
         .after = inThePanel},
        {.name = "scenariosRun", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("Go dark")},
                                {ScenarioStepKind(K::SetAppearance{SimulatorAppearance::dark})});
             },
         .control = QStringLiteral("Run Go dark"), .held = {"ui"}},
        // The neighbour row, on its first control that deletes nothing.
        {.name = "scenariosDelete", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("First"), QStringLiteral("Second")},
                                {ScenarioStepKind(K::ClearLocation{})});
             },
         .control = QStringLiteral("Delete First"), .after = QStringLiteral("Edit Second"), .confirms = true},
        // The step moved keeps the keyboard.
        {.name = "scenarioStepMove", .tool = EdgeTool::scenarios, .prepare = editThreeSteps,
         .control = QStringLiteral("Move step 2 up"), .after = QStringLiteral("Move step 1 down")},
        {.name = "scenarioStepRemove", .tool = EdgeTool::scenarios, .prepare = editThreeSteps,
         .control = QStringLiteral("Remove step 2"), .after = QStringLiteral("Move step 2 up")},
        // The list of candidates is made anew: the keyboard stays on the one pinned, and the editor
        // where it was scrolled to.
        {.name = "workspacePin", .tool = EdgeTool::workspaces, .prepare = pinCandidate,
         .check =
             [](PanelActions& t) {
                 QScrollArea* area = editorScrollArea(t);
                 ASSERT_TRUE(area);
                 EXPECT_EQ(area->verticalScrollBar()->value(), t.scrolled);
             }},
        {.name = "workspaceSave", .tool = EdgeTool::workspaces,
         .prepare =
             [](PanelActions& t) {
                 t.focusControl(QStringLiteral("New"));
                 press(Qt::Key_Space);
                 ASSERT_TRUE(eventually([&] { return shownControl(*t.panel(), QStringLiteral("Name")); }, "the editor"));
                 type(QStringLiteral("Demo"));
             },
         .control = QStringLiteral("Save"), .after = QStringLiteral("New")},
        // The keyboard on the list, which a folder entered fills anew.
        {.name = "sandboxEnterFolder", .tool = EdgeTool::sandbox, .control = QStringLiteral("Sandbox items"),
         .act =
             [](PanelActions& t) {
                 auto* list = qobject_cast<QAbstractItemView*>(t.focusControl(QStringLiteral("Sandbox items")));
                 ASSERT_TRUE(list);
                 QModelIndex documents;
                 for (int row = 0; row < list->model()->rowCount(); ++row)
                     if (list->model()->index(row, 0).data().toString() == QLatin1String("Documents"))
                         documents = list->model()->index(row, 0);
                 ASSERT_TRUE(documents.isValid());
                 list->setCurrentIndex(documents);
                 const QPoint at = list->visualRect(documents).center();
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                 QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             },
         .check =
             [](PanelActions& t) { EXPECT_FALSE(t.environment().sandboxBrowser().pathStack().isEmpty()); }},
        // Its recovery goes once the app is back: the keyboard waits in the panel.
        {.name = "appDataRetryInstall", .tool = EdgeTool::appData,
         .prepare =
             [](PanelActions& t) {
                 t.fault.emplace("SIMCTL_STANDIN_FAULT_INSTALL", "exit:1:install failed");
                 t.focusControl(QStringLiteral("Reset App Data\u2026"));
                 press(Qt::Key_Space);
                 t.confirm();
                 ASSERT_TRUE(quietAnd([&] { return shownControl(*t.panel(), QStringLiteral("Retry Install")); },
                                      "the reset to fail"));
                 t.fault.reset();
             },
         .control = QStringLiteral("Retry Install"), .held = {"install"}, .after = inThePanel},
        // Chosen by keyboard: the scheme's button made anew has the keyboard.
        {.name = "openURLScheme", .tool = EdgeTool::openURL,
         .prepare = [](PanelActions& t) { t.environment().selection().selectApp(demo::shop); },
         .control = QStringLiteral("URL scheme: shop"), .after = QStringLiteral("URL scheme: shop-demo"),
         .menuItem = QStringLiteral("shop-demo")},
        // Stop stands in for Start while the stream runs.
        {.name = "consoleStart", .tool = EdgeTool::console, .control = QStringLiteral("Start"),
         .after = QStringLiteral("Stop"),
         .ended = [](PanelActions& t) { return t.environment().consoleLogsModel()->isStreamRunning(); }},
    };
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ActionFocusTest, ::testing::ValuesIn(actionCases()),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// MARK: Return on a focused button

// Each editor and sheet with a default action, its Cancel ringed: Return presses Cancel, as Space
// would, and nothing is saved or applied.
struct ReturnCase {
    std::string name;
    EdgeTool tool;
    // Opens the editor or sheet, with a change made in it.
    std::function<void(PanelActions&)> open;
    // Nothing was saved or applied, and the editor or sheet is closed.
    std::function<bool(PanelActions&)> cancelled;
};

void PrintTo(const ReturnCase& c, std::ostream* out)
{
    *out << c.name;
}

class CancelByReturnTest : public PanelActions, public ::testing::WithParamInterface<ReturnCase> { };

// The editor opened by the control of that name, its first field typed into.
void openEditorAndType(PanelActions& t, const QString& opener)
{
    t.focusControl(opener);
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually(
        [&] {
            const QWidget* focus = QApplication::focusWidget();
            return qobject_cast<const QLineEdit*>(focus) && focus->window() == t.panel();
        },
        "the editor's field"));
    type(QStringLiteral("x"));
}

std::vector<ReturnCase> returnCases()
{
    return {
        {"quickInputProfileEditor", EdgeTool::quickInput,
         [](PanelActions& t) {
             emailProfile(t);
             openEditorAndType(t, QStringLiteral("Edit"));
         },
         [](PanelActions& t) {
             const QuickInputViewModel& model = t.environment().quickInput();
             return !model.draft() && model.profiles().first().name == QLatin1String("Demo");
         }},
        {"scenarioEditor", EdgeTool::scenarios,
         [](PanelActions& t) { openEditorAndType(t, QStringLiteral("New Scenario")); },
         [](PanelActions& t) {
             return !t.environment().scenarios().draft() && t.environment().scenarios().library().scenarios().isEmpty();
         }},
        {"workspaceEditor", EdgeTool::workspaces,
         [](PanelActions& t) { openEditorAndType(t, QStringLiteral("New")); },
         [](PanelActions& t) {
             return !t.environment().workspaces().draft() && t.environment().workspaces().store().workspaces().isEmpty();
         }},
        {"controlsCustomStatusBarSheet", EdgeTool::controls,
         [](PanelActions& t) {
             t.m_gate.hold({"status_bar"});
             t.focusControl(QStringLiteral("Custom\u2026"));
             press(Qt::Key_Space);
             ASSERT_TRUE(eventually(
                 [&] {
                     const QWidget* focus = QApplication::focusWidget();
                     return focus && qobject_cast<QDialog*>(focus->window());
                 },
                 "the sheet"));
         },
         [](PanelActions& t) {
             const QWidget* active = QApplication::activeModalWidget();
             return !active && t.m_gate.held() == 0;
         }},
    };
}

TEST_P(CancelByReturnTest, returnOnTheRingedCancelCancels)
{
    const ReturnCase& c = GetParam();
    ASSERT_TRUE(open(c.tool));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    QWidget* window = QApplication::focusWidget()->window();
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == QLatin1String("Cancel"))
            cancel = button;
    ASSERT_TRUE(cancel) << "no Cancel";
    cancel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(eventually([&] { return cancel->hasFocus(); }, "the ring on Cancel"));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    EXPECT_TRUE(quietAnd([&] { return c.cancelled(*this); }, "the edit to be cancelled"));
    EXPECT_TRUE(panel()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Editors, CancelByReturnTest, ::testing::ValuesIn(returnCases()),
                         [](const ::testing::TestParamInfo<ReturnCase>& info) { return info.param.name; });

// MARK: the editors the panels open

struct EditorCase {
    std::string name;
    EdgeTool tool;
    // Opens the editor as a person would.
    std::function<void(QWidget& panel)> open;
    // The editor's first field, while the editor is open.
    std::function<QWidget*(QWidget& panel)> field;
    // Closes it: Escape cancels, Return saves.
    Qt::Key close;
    // Where the keyboard goes once the editor has closed.
    std::function<QWidget*(QWidget& panel)> after;
};

void PrintTo(const EditorCase& c, std::ostream* out)
{
    *out << c.name;
}

template <typename View>
View* viewIn(QWidget& panel)
{
    return panel.findChild<View*>();
}

QAbstractButton* buttonNamed(QWidget& root, const QString& name)
{
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->accessibleName() == name || button->text() == name))
            return button;
    return nullptr;
}

// The UserDefaults row of a string preference, opened from the list with Return.
void openSortOrder(QWidget& panel)
{
    UserDefaultsView* view = viewIn<UserDefaultsView>(panel);
    ASSERT_TRUE(view && view->keyRows());
    UserDefaultsKeyList* list = view->keyRows();
    const QModelIndex row = list->rows().indexOf(QStringLiteral("SortOrder"));
    ASSERT_TRUE(row.isValid());
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(row);
    press(Qt::Key_Return);
}

QWidget* sortOrderField(QWidget& panel)
{
    UserDefaultsView* view = viewIn<UserDefaultsView>(panel);
    UserDefaultsRow* row = view ? view->openRow(QStringLiteral("SortOrder")) : nullptr;
    return row ? row->editorField() : nullptr;
}

// The list, back on the row that was edited.
QWidget* sortOrderRow(QWidget& panel)
{
    UserDefaultsView* view = viewIn<UserDefaultsView>(panel);
    UserDefaultsKeyList* list = view ? view->keyRows() : nullptr;
    if (!list || list->currentIndex() != list->rows().indexOf(QStringLiteral("SortOrder")))
        return nullptr;
    return list;
}

std::vector<EditorCase> editorCases()
{
    return {
        {"quickInputNewProfile", EdgeTool::quickInput,
         [](QWidget& panel) { clickThroughWindow(buttonNamed(panel, QStringLiteral("New Profile"))); },
         [](QWidget& panel) -> QWidget* {
             QuickInputView* view = viewIn<QuickInputView>(panel);
             return view && view->editor() ? view->editor()->nameField() : nullptr;
         },
         // New Profile stores the profile before it edits it: its menu is what stays.
         Qt::Key_Escape,
         [](QWidget& panel) -> QWidget* {
             QuickInputView* view = viewIn<QuickInputView>(panel);
             return view ? view->profileMenuButton() : nullptr;
         }},
        {"newScenario", EdgeTool::scenarios,
         [](QWidget& panel) { clickThroughWindow(buttonNamed(panel, QStringLiteral("New Scenario"))); },
         [](QWidget& panel) -> QWidget* {
             auto* editor = viewIn<ScenarioEditorView>(panel);
             return editor && editor->isVisible() ? editor->nameField() : nullptr;
         },
         Qt::Key_Escape, [](QWidget& panel) -> QWidget* { return buttonNamed(panel, QStringLiteral("New Scenario")); }},
        {"newWorkspace", EdgeTool::workspaces,
         [](QWidget& panel) { clickThroughWindow(buttonNamed(panel, QStringLiteral("New"))); },
         [](QWidget& panel) -> QWidget* {
             auto* editor = viewIn<WorkspaceEditorView>(panel);
             return editor && editor->isVisible() ? editor->nameField() : nullptr;
         },
         Qt::Key_Escape, [](QWidget& panel) -> QWidget* { return buttonNamed(panel, QStringLiteral("New")); }},
        {"userDefaultsValueCancelled", EdgeTool::userDefaults, openSortOrder, sortOrderField, Qt::Key_Escape,
         sortOrderRow},
        {"userDefaultsValueSaved", EdgeTool::userDefaults, openSortOrder, sortOrderField, Qt::Key_Return,
         sortOrderRow},
    };
}

class EditorKeyboardTest : public KeyboardDemo, public ::testing::WithParamInterface<EditorCase> { };

TEST_P(EditorKeyboardTest, focusesItsFieldAtTheEndAndHandsTheKeyboardBack)
{
    const EditorCase& c = GetParam();
    ASSERT_TRUE(open(c.tool));
    QWidget& panel = *this->panel();
    ASSERT_NO_FATAL_FAILURE(c.open(panel));

    // The new editor's first field has the keyboard, the caret after its text.
    QWidget* field = nullptr;
    ASSERT_TRUE(eventually([&] { return (field = c.field(panel)) && field->isVisible(); }, "the editor to open"));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == field; }, "the editor's field to have the keyboard"))
        << "the keyboard is on " << nameOf(QApplication::focusWidget());
    EXPECT_TRUE(caretAtEnd(field));
    const QString before = textOf(field);
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("x")));
    EXPECT_EQ(textOf(field), before + u'x');

    // Closing the editor leaves the panel open, with the keyboard where the editor came from.
    ASSERT_NO_FATAL_FAILURE(press(c.close));
    EXPECT_TRUE(quietAnd([&] { return !c.field(panel); }, "the editor to close"));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(environment().expandedTool(), c.tool);
    EXPECT_TRUE(eventually(
        [&] {
            QWidget* expected = c.after(panel);
            return expected && QApplication::focusWidget() == expected && panel.isActiveWindow();
        },
        "the keyboard back where the editor came from"))
        << "the keyboard is on " << nameOf(QApplication::focusWidget());
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorKeyboardTest, ::testing::ValuesIn(editorCases()),
                         [](const ::testing::TestParamInfo<EditorCase>& info) { return info.param.name; });

} // namespace keyboard
} // namespace
} // namespace quorvel

#endif

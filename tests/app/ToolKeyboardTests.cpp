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
#include "tools/capture/SimulatorRecordingService.h"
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
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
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

// The environment over the stand-in's demo set, its phone and the Notes app chosen, the toolbar
// docked beside the phone's window, and another window of ours that has the keyboard before a
// panel opens.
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

private:
    TempDir m_dir;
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

// Every tool panel by keyboard alone, against the simulator stand-in's demo set, offscreen: opened
// from its tile, typed into, walked with Tab, acted on with Space, closed with Escape, and the
// editors the panels open (focused on their first field, caret at the end, cancelled by Escape
// without closing the panel, the keyboard back where the editor came from). Each stop Tab reaches
// is in view and looks different with the keyboard on it; how well its ring stands out is the look
// tests' to say.
#include "KeyboardDemo.h"

#include "tools/apps/AppsViewModel.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/quick-input/QuickInputProfileEditor.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/scenarios/ScenarioEditorView.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/user-defaults/UserDefaultsKeyList.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsRow.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/workspaces/WorkspaceDashboardView.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/push-privacy/PrivacyPermissionsView.h"
#include "tools/push-privacy/PushSenderViewModel.h"
#include "ui-kit/TabPlace.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"
#include "toolbar/EdgeToolbarState.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAbstractScrollArea>

#include <algorithm>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test::keyboard {
namespace {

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

// MARK: the row the keyboard is on is the row chosen

// The row of the list a screen reader reads as the one the keyboard is on.
QAccessibleInterface* focusedRow(QAbstractItemView& list)
{
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&list);
    for (int i = 0; read && i < read->childCount(); ++i)
        if (QAccessibleInterface* row = read->child(i); row && row->state().focused)
            return row;
    return nullptr;
}

// A tool, and whether the screen is so low that the panel's content scrolls.
class ListChoiceTest : public KeyboardDemo, public ::testing::WithParamInterface<std::tuple<ToolCase, bool>> {
protected:
    ListChoiceTest()
    {
        if (std::get<1>(GetParam()))
            onASmallScreen();
    }
};

// The list's current row, whole in the list and in every area that holds the list.
bool currentRowShows(QAbstractItemView& list)
{
    const QRect row = list.visualRect(list.currentIndex());
    const QRect seen = list.viewport()->rect();
    if ((row & seen).height() < std::min(row.height(), seen.height()))
        return false;
    return !areaHiding(&list, QRect(list.viewport()->mapTo(&list, row.topLeft()), row.size()));
}

// In every list whose rows can be chosen, the arrows choose the row they move to, as a click does:
// the actions that act on the chosen row (Uninstall, Delete…) then act on the row the keyboard
// shows, never on one chosen before. The row stays in view, whatever the choice adds below the list.
TEST_P(ListChoiceTest, theRowTheArrowsMoveToIsTheChosenRow)
{
    ASSERT_TRUE(open(std::get<0>(GetParam()).tool));
    for (QAbstractItemView* list : panel()->findChildren<QAbstractItemView*>()) {
        if (!list->isVisible() || !(list->focusPolicy() & Qt::TabFocus) || !list->model()
            || list->model()->rowCount(list->rootIndex()) < 2)
            continue;
        SCOPED_TRACE(nameOf(list));
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(eventually([&] { return list->hasFocus(); }, "the keyboard on the list"));
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            const QModelIndex before = list->currentIndex();
            ASSERT_NO_FATAL_FAILURE(press(key));
            ASSERT_TRUE(quiet());
            const QModelIndex now = list->currentIndex();
            ASSERT_TRUE(now.isValid()) << "no current row after the arrows";
            EXPECT_TRUE(eventually([&] { return currentRowShows(*list); }, "the current row in view"))
                << "the row \"" << now.data().toString().toStdString() << "\" the arrows moved to is out of view";
            if (now == before)
                continue;
            QAccessibleInterface* row = focusedRow(*list);
            ASSERT_NE(row, nullptr) << "no row reads as the keyboard's";
            if (!row->state().selectable)
                break; // rows that are not chosen: each one's actions are its own
            EXPECT_TRUE(row->state().selected)
                << "the keyboard moved to \"" << row->text(QAccessible::Name).toStdString()
                << "\", which is not the chosen row";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ListChoiceTest,
                         ::testing::Combine(::testing::ValuesIn(toolCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ToolCase, bool>>& info) {
                             return rawValue(std::get<0>(info.param).tool).toStdString()
                                 + (std::get<1>(info.param) ? "OnASmallScreen" : "");
                         });

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolKeyboardTest, ::testing::ValuesIn(toolCases()),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             return rawValue(info.param.tool).toStdString();
                         });

class ActionFocusTest : public PanelActions, public ::testing::WithParamInterface<ActionCase> {
protected:
    ActionFocusTest()
    {
        if (GetParam().smallScreen)
            onASmallScreen();
    }
};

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
    const QString during = c.during.isEmpty() ? control : c.during;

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
        EXPECT_TRUE(eventually([&] { return keyboardPlace(panel) == during && panel.isActiveWindow(); },
                               "the keyboard's place while the work runs"))
            << "while the work runs the keyboard is on " << keyboardPlace(panel).toStdString() << ", not on "
            << during.toStdString();
    }
    m_gate.letGo();
    ASSERT_TRUE(quietAnd([&] { return !c.ended || c.ended(*this); }, "the work to end"));
    EXPECT_TRUE(eventually([&] { return keyboardPlace(panel) == after && panel.isActiveWindow(); },
                           "the keyboard's place once the work ended"))
        << "once the work ended the keyboard is on " << keyboardPlace(panel).toStdString() << ", not on "
        << after.toStdString();
    // Where the keyboard is shows.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == &panel) {
        EXPECT_EQ(areaHiding(focus), nullptr) << "the keyboard is on " << nameOf(focus) << ", out of view";
    }
    if (c.check)
        c.check(*this);
}

// A name of 100 characters without a space, as a script names what it makes.
const QString oneWordScenarioName = QStringLiteral("ResetAndRelaunchDispatchScenario").repeated(4).left(100);

// The second of two stored scenarios opened by keyboard with its Edit, as a person opens it.
void editSecondByKeyboard(PanelActions& t)
{
    storeScenarios(t, {QStringLiteral("First"), QStringLiteral("Second")}, {ScenarioStepKind(K::ClearLocation{})});
    t.focusControl(QStringLiteral("Edit Second"));
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return shownControl(*t.panel(), QStringLiteral("Scenario name")); }, "the editor"));
}

// Workspaces saved with these names, in this order.
void storeWorkspaces(PanelActions& t, const QStringList& names)
{
    WorkspacesViewModel& model = t.environment().workspaces();
    for (const QString& name : names) {
        model.startNewDraft();
        Workspace draft = *model.draft();
        draft.name = name;
        model.setDraft(draft);
        ASSERT_TRUE(model.saveDraft());
    }
}

// The workspace editor opened by Space on one of the list's buttons.
void openWorkspaceEditorWith(PanelActions& t, const QString& control)
{
    t.focusControl(control);
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return shownControl(*t.panel(), QStringLiteral("Name")); }, "the editor"));
}

// A saved workspace opened by keyboard with its Edit.
void editWorkspaceByKeyboard(PanelActions& t)
{
    ASSERT_NO_FATAL_FAILURE(openWorkspaceEditorWith(t, QStringLiteral("New")));
    type(QStringLiteral("Demo"));
    t.focusControl(QStringLiteral("Save"));
    press(Qt::Key_Space);
    t.focusControl(QStringLiteral("Edit Demo"));
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return shownControl(*t.panel(), QStringLiteral("Name")); }, "the editor"));
}

// Opens the inspector by keyboard and closes it by Escape once it has loaded.
void inspectAndClose(PanelActions& t)
{
    t.focusControl(QStringLiteral("Inspect Data\u2026"));
    press(Qt::Key_Space);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(quietAnd(
        [&] {
            sheet = QApplication::activeModalWidget();
            return sheet && sheet->isActiveWindow();
        },
        "the inspector"));
    press(Qt::Key_Escape);
}

// The UserDefaults form for a new key, opened by keyboard, the key's name typed.
void newKeyForm(PanelActions& t, const QString& key)
{
    t.editorOpener = t.focusControl(QStringLiteral("Add key"));
    press(Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return shownControl(*t.panel(), QStringLiteral("New key name")); }, "the form"));
    t.focusControl(QStringLiteral("New key name"));
    type(key);
}

// The current row of the UserDefaults list: its key.
QString currentKey(PanelActions& t)
{
    auto* view = t.panel()->findChild<UserDefaultsView*>();
    UserDefaultsKeyList* list = view ? view->keyRows() : nullptr;
    if (!list || !list->currentIndex().isValid())
        return {};
    return list->rows().state(list->currentIndex().row()).entry.key;
}

// A stored UserDefaults value of the Notes app, as read again.
std::optional<StructuredValue> storedValue(PanelActions& t, const QString& key)
{
    for (const UserDefaultsEntry& entry : t.environment().userDefaults().entries())
        if (entry.key == key)
            return entry.value;
    return std::nullopt;
}

// Backspace with the keyboard on the Sandbox's listing.
void backspaceInTheSandbox(PanelActions& t)
{
    ASSERT_TRUE(t.focusControl(QStringLiteral("Sandbox items")));
    press(Qt::Key_Backspace);
}

// The Sandbox's listing has its keyboard on the row of this name.
std::function<void(PanelActions&)> sandboxListOn(const QString& name)
{
    return [name](PanelActions& t) {
        auto* list = qobject_cast<QAbstractItemView*>(shownControl(*t.panel(), QStringLiteral("Sandbox items")));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->currentIndex().data().toString(), name);
    };
}

// Dropped files, one row each, in this order.
void dropFiles(PanelActions& t, const QStringList& names)
{
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(t.writeFile(name, "a note"));
    await(t.environment().files().addDroppedFiles(urls));
}

} // namespace

std::vector<ActionCase> actionCases()
{
    return {
        {.name = "locationStartRoute", .tool = EdgeTool::location, .prepare = loadRoute,
         .control = QStringLiteral("Start Route"), .held = {"location"}},
        // Its row goes with the route it stopped: the keyboard goes back to Start Route, which
        // starts it again, never to another control of the route's card, another list's row (a
        // recent route's Load), its trash button or Clear Recents.
        {.name = "locationStop", .tool = EdgeTool::location, .prepare = startRoute,
         .control = QStringLiteral("Stop Route Walk on iPhone 15 Pro"),
         .held = {"location"}, .after = QStringLiteral("Start Route")},
        {.name = "controlsPreset", .tool = EdgeTool::controls, .control = QStringLiteral("Clean Screenshot"),
         .held = {"status_bar"}},
        {.name = "controlsApply", .tool = EdgeTool::controls, .control = QStringLiteral("Apply"), .held = {"ui"}},
        // The banner's Cancel holds the keyboard while the reset runs, and gives it back.
        {.name = "appDataReset", .tool = EdgeTool::appData, .control = QStringLiteral("Reset App Data\u2026"),
         .held = {"uninstall"}, .during = QStringLiteral("Cancel"), .confirms = true},
        // The app goes with its section: the keyboard goes to the list of apps.
        {.name = "appsUninstall", .tool = EdgeTool::apps,
         .prepare = [](PanelActions& t) { t.environment().appsModel()->setSelectedBundleIdentifier(demo::notes); },
         .control = QStringLiteral("Uninstall\u2026"), .held = {"uninstall"}, .after = QStringLiteral("Apps"),
         .confirms = true},
        // An app in the middle of the list goes: the list's keyboard is on the row that took its place.
        {.name = "appsUninstallFromTheMiddle", .tool = EdgeTool::apps,
         .prepare =
             [](PanelActions& t) {
                 auto* list = qobject_cast<QAbstractItemView*>(shownControl(*t.panel(), QStringLiteral("Apps")));
                 ASSERT_TRUE(list && list->model()->rowCount() >= 3);
                 t.environment().appsModel()->setSelectedBundleIdentifier(
                     t.environment().appsModel()->visibleApps().at(1).bundleIdentifier);
             },
         .control = QStringLiteral("Uninstall\u2026"), .held = {"uninstall"}, .after = QStringLiteral("Apps"),
         .confirms = true,
         .check =
             [](PanelActions& t) {
                 auto* list = qobject_cast<QAbstractItemView*>(shownControl(*t.panel(), QStringLiteral("Apps")));
                 ASSERT_TRUE(list);
                 EXPECT_EQ(list->currentIndex().row(), 1) << "the keyboard is on the row of "
                                                          << list->currentIndex().data().toString().toStdString();
             }},
        {.name = "pushSend", .tool = EdgeTool::push, .control = QStringLiteral("Send"), .held = {"push"}},
        // The link that started the change draws no ring while it is disabled: the change's Cancel
        // has the keyboard while it runs, the link once it has ended.
        {.name = "privacyGrant", .tool = EdgeTool::privacy, .control = QStringLiteral("Grant Photos"),
         .held = {"privacy"}, .during = QStringLiteral("Cancel")},
        // Cancel keeps the keyboard until the change has stopped, then hands it back to the control
        // that started the change.
        {.name = "privacyCancel", .tool = EdgeTool::privacy, .control = QStringLiteral("Cancel"), .held = {"privacy"},
         .after = QStringLiteral("Grant Photos"), .during = QStringLiteral("Cancel"),
         .act =
             [](PanelActions& t) {
                 t.focusControl(QStringLiteral("Grant Photos"));
                 press(Qt::Key_Space);
                 ASSERT_TRUE(eventually([&] { return t.m_gate.held() > 0; }, "the change to start"));
                 t.focusControl(QStringLiteral("Cancel"));
                 press(Qt::Key_Space);
             }},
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
        // The editor Edit opened goes, cancelled: Edit has the keyboard back.
        {.name = "quickInputEditCancelled", .tool = EdgeTool::quickInput, .prepare = emailProfile,
         .control = QStringLiteral("Edit"),
         .ended = [](PanelActions& t) { return !t.environment().quickInput().draft().has_value(); },
         .act =
             [](PanelActions& t) {
                 t.focusControl(QStringLiteral("Edit"));
                 press(Qt::Key_Space);
                 ASSERT_TRUE(eventually([&] { return t.environment().quickInput().draft().has_value(); }, "the editor"));
                 ASSERT_TRUE(quiet());
                 press(Qt::Key_Escape);
             }},
        // A save the keyring refuses keeps the editor open, the keyboard on Save.
        {.name = "quickInputSaveRefused", .tool = EdgeTool::quickInput, .prepare = refusedSave,
         .control = QStringLiteral("Save"),
         .ended = [](PanelActions& t) { return t.environment().quickInput().outcome().has_value(); }},
        // The only profile goes: the empty state's New Profile has the keyboard, not the simulator picker.
        {.name = "quickInputDeleteTheOnlyProfile", .tool = EdgeTool::quickInput, .prepare = emailProfile,
         .control = QStringLiteral("Delete profile"), .after = QStringLiteral("New Profile"), .confirms = true,
         .ended = [](PanelActions& t) { return t.environment().quickInput().profiles().isEmpty(); }},
        // The button goes once the clipboard is clear: the keyboard goes to its nearest neighbour.
        {.name = "quickInputClear", .tool = EdgeTool::quickInput, .prepare = copiedEmail,
         .control = QStringLiteral("Clear Simulator Clipboard"), .held = {"pbpaste", "pbcopy"},
         .after = QStringLiteral("Target simulator")},
        {.name = "scenariosRun", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("Go dark")},
                                {ScenarioStepKind(K::SetAppearance{SimulatorAppearance::dark})});
             },
         .control = QStringLiteral("Run Go dark"), .held = {"ui"}, .during = QStringLiteral("Cancel")},
        // A confirmed run of a scenario named in one word wider than the panel: its result line
        // breaks the name, nothing scrolls sideways, and the keyboard is back on Run.
        {.name = "scenariosRunConfirmedWithALongName", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {oneWordScenarioName},
                                {ScenarioStepKind(K::ResetAppData{}), ScenarioStepKind(K::LaunchApp{})});
             },
         .control = QStringLiteral("Run ") + oneWordScenarioName, .confirms = true,
         .ended = [](PanelActions& t) { return t.environment().scenarios().lastResult().has_value(); },
         .check =
             [](PanelActions& t) {
                 for (const QAbstractScrollArea* area : t.panel()->findChildren<QAbstractScrollArea*>())
                     if (area->isVisible()) {
                         EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "the panel scrolls sideways";
                     }
             }},
        // The neighbour row, on its first control that deletes nothing.
        {.name = "scenariosDelete", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("First"), QStringLiteral("Second")},
                                {ScenarioStepKind(K::ClearLocation{})});
             },
         .control = QStringLiteral("Delete First"), .after = QStringLiteral("Edit Second"), .confirms = true},
        // The editor goes, cancelled or saved: the keyboard goes back to the Edit that opened it.
        {.name = "scenarioEditCancel", .tool = EdgeTool::scenarios, .prepare = editSecondByKeyboard,
         .control = QStringLiteral("Cancel"), .after = QStringLiteral("Edit Second")},
        {.name = "scenarioEditSave", .tool = EdgeTool::scenarios, .prepare = editSecondByKeyboard,
         .control = QStringLiteral("Save"), .after = QStringLiteral("Edit Second")},
        // A new scenario saved: its row has the keyboard, on its first control, never New Scenario
        // above the list.
        {.name = "scenarioNewSave", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("Earlier")}, {ScenarioStepKind(K::ClearLocation{})});
                 t.focusControl(QStringLiteral("New Scenario"));
                 press(Qt::Key_Space);
                 ASSERT_TRUE(eventually([&] { return shownControl(*t.panel(), QStringLiteral("Scenario name")); },
                                        "the editor"));
                 t.focusControl(QStringLiteral("Scenario name"));
                 press(Qt::Key_A, Qt::ControlModifier);
                 type(QStringLiteral("Fresh"));
             },
         .control = QStringLiteral("Save"), .after = QStringLiteral("Edit Fresh")},
        // The last scenario goes: the empty list's New Scenario has the keyboard, not the app picker.
        {.name = "scenariosDeleteTheLast", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("Only")}, {ScenarioStepKind(K::ClearLocation{})});
             },
         .control = QStringLiteral("Delete Only"), .after = QStringLiteral("New Scenario"), .confirms = true},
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
                 ASSERT_NO_FATAL_FAILURE(openWorkspaceEditorWith(t, QStringLiteral("New")));
                 type(QStringLiteral("Demo"));
             },
         .control = QStringLiteral("Save"), .after = QStringLiteral("New")},
        {.name = "workspaceFromCurrentCancel", .tool = EdgeTool::workspaces,
         .prepare = [](PanelActions& t) { openWorkspaceEditorWith(t, QStringLiteral("From Current")); },
         .control = QStringLiteral("Cancel"), .after = QStringLiteral("From Current")},
        // Its row goes: the neighbour row, on its first control that deletes nothing, never its Delete.
        {.name = "workspaceDelete", .tool = EdgeTool::workspaces,
         .prepare = [](PanelActions& t) { storeWorkspaces(t, {QStringLiteral("First"), QStringLiteral("Second")}); },
         .control = QStringLiteral("Delete First"), .after = QStringLiteral("Open Second"), .confirms = true},
        {.name = "workspaceEditCancel", .tool = EdgeTool::workspaces, .prepare = editWorkspaceByKeyboard,
         .control = QStringLiteral("Cancel"), .after = QStringLiteral("Edit Demo")},
        {.name = "workspaceEditSave", .tool = EdgeTool::workspaces, .prepare = editWorkspaceByKeyboard,
         .control = QStringLiteral("Save"), .after = QStringLiteral("Edit Demo")},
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
        // The inspector closed gives the keyboard back to what opened it.
        {.name = "sandboxInspectForecast", .tool = EdgeTool::sandbox, .prepare = sandboxOnForecast,
         .control = QStringLiteral("Inspect Data\u2026"), .act = inspectAndClose},
        {.name = "sandboxInspectDatabase", .tool = EdgeTool::sandbox, .prepare = sandboxOnDatabase,
         .control = QStringLiteral("Inspect Data\u2026"), .act = inspectAndClose},
        // Its recovery goes once the app is back: the keyboard goes to its nearest neighbour.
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
         .control = QStringLiteral("Retry Install"), .held = {"install"}, .after = QStringLiteral("Reveal Container")},
        // Chosen by keyboard: the scheme's button made anew has the keyboard.
        {.name = "openURLScheme", .tool = EdgeTool::openURL,
         .prepare = [](PanelActions& t) { t.environment().selection().selectApp(demo::shop); },
         .control = QStringLiteral("URL scheme: shop"), .after = QStringLiteral("URL scheme: shop-demo"),
         .menuItem = QStringLiteral("shop-demo")},
        // Stop stands in for Start while the stream runs.
        {.name = "consoleStart", .tool = EdgeTool::console, .control = QStringLiteral("Start"),
         .after = QStringLiteral("Stop"),
         .ended = [](PanelActions& t) { return t.environment().consoleLogsModel()->isStreamRunning(); }},
        // The route goes: the keyboard goes to the drop zone that loads another, never to the
        // running route's Stop.
        {.name = "locationUnloadRoute", .tool = EdgeTool::location, .prepare = startRoute,
         .control = QStringLiteral("Unload route"), .after = QStringLiteral("Choose GPX\u2026")},
        // The new key's row has the keyboard once the form goes.
        {.name = "userDefaultsAdd", .tool = EdgeTool::userDefaults,
         .prepare =
             [](PanelActions& t) {
                 ASSERT_NO_FATAL_FAILURE(newKeyForm(t, QStringLiteral("Added")));
                 t.focusControl(QStringLiteral("New value"));
                 type(QStringLiteral("yes"));
             },
         .control = QStringLiteral("Add"), .held = {"spawn"}, .after = QStringLiteral("Preferences"),
         .check = [](PanelActions& t) { EXPECT_EQ(currentKey(t), QStringLiteral("Added")); }},
        // Return on the form's Bool switch adds the key as the switch shows it.
        {.name = "userDefaultsAddBoolByReturn", .tool = EdgeTool::userDefaults,
         .prepare =
             [](PanelActions& t) {
                 ASSERT_NO_FATAL_FAILURE(newKeyForm(t, QStringLiteral("Flag")));
                 auto* kind = qobject_cast<QComboBox*>(t.focusControl(QStringLiteral("Type")));
                 ASSERT_TRUE(kind);
                 const int boolean = kind->findText(QStringLiteral("Bool"));
                 ASSERT_GE(boolean, 0);
                 kind->setCurrentIndex(boolean);
                 emit kind->activated(boolean);
                 ASSERT_TRUE(quiet());
             },
         .control = QStringLiteral("Value"), .after = QStringLiteral("Preferences"),
         .act = [](PanelActions& t) {
             t.focusControl(QStringLiteral("Value"));
             press(Qt::Key_Return);
         },
         .check =
             [](PanelActions& t) {
                 const std::optional<StructuredValue> stored = storedValue(t, QStringLiteral("Flag"));
                 ASSERT_TRUE(stored) << "Return did not add the key";
                 EXPECT_EQ(stored->asBoolean() ? std::optional<bool>(*stored->asBoolean()) : std::nullopt,
                           std::optional<bool>(false));
             }},
        // The deleted key's row goes: the keyboard is on the list, on the row that took its place.
        {.name = "userDefaultsDeleteKey", .tool = EdgeTool::userDefaults, .control = QStringLiteral("Preferences"),
         .held = {"spawn"}, .confirms = true,
         .act =
             [](PanelActions& t) {
                 auto* list = qobject_cast<QAbstractItemView*>(t.focusControl(QStringLiteral("Preferences")));
                 ASSERT_TRUE(list);
                 auto* view = t.panel()->findChild<UserDefaultsView*>();
                 list->setCurrentIndex(view->keyRows()->rows().indexOf(QStringLiteral("FontSize")));
                 t.answerMenuWith(QStringLiteral("Delete Key\u2026"));
                 QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), list->mapToGlobal(QPoint()));
                 QApplication::sendEvent(list, &menuKey);
             },
         .check =
             [](PanelActions& t) {
                 EXPECT_FALSE(storedValue(t, QStringLiteral("FontSize")));
                 EXPECT_FALSE(currentKey(t).isEmpty()) << "the list has no current row: it shows no mark";
             }},
        // Back at the container's root: the listing has the keyboard, on the folder just left.
        {.name = "sandboxBack", .tool = EdgeTool::sandbox,
         .prepare = [](PanelActions& t) { sandboxOn(t, {QStringLiteral("Documents")}, QStringLiteral("Welcome.txt")); },
         .control = QStringLiteral("Back"), .after = QStringLiteral("Sandbox items"),
         .check = sandboxListOn(QStringLiteral("Documents"))},
        // Backspace goes up as Back does: the listing above goes on from the folder just left, in
        // a folder as at the root.
        {.name = "sandboxBackspaceUpAFolder", .tool = EdgeTool::sandbox,
         .prepare =
             [](PanelActions& t) {
                 sandboxOn(t, {QStringLiteral("Library"), QStringLiteral("Preferences")},
                           QStringLiteral("com.example.Notes.plist"));
             },
         .control = QStringLiteral("Sandbox items"), .act = backspaceInTheSandbox,
         .check = sandboxListOn(QStringLiteral("Preferences"))},
        {.name = "sandboxBackspaceToTheRoot", .tool = EdgeTool::sandbox,
         .prepare = [](PanelActions& t) { sandboxOn(t, {QStringLiteral("Library")}, QStringLiteral("Preferences")); },
         .control = QStringLiteral("Sandbox items"), .act = backspaceInTheSandbox,
         .check = sandboxListOn(QStringLiteral("Library"))},
        // Cancel goes with the run: the keyboard goes back to the Run that started it, never to
        // another scenario's Run.
        {.name = "scenariosRunCancel", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("First"), QStringLiteral("Second")},
                                {ScenarioStepKind(K::SetAppearance{SimulatorAppearance::dark})});
             },
         .control = QStringLiteral("Cancel"), .held = {"ui"}, .after = QStringLiteral("Run First"),
         .during = QStringLiteral("Cancel"),
         .act =
             [](PanelActions& t) {
                 t.focusControl(QStringLiteral("Run First"));
                 press(Qt::Key_Space);
                 ASSERT_TRUE(eventually([&] { return t.m_gate.held() > 0; }, "the run to start"));
                 t.focusControl(QStringLiteral("Cancel"));
                 press(Qt::Key_Space);
             }},
        // A run the palette started while the panel's keyboard was on the simulator picker, which
        // the run disables: Cancel has the panel's keyboard while it runs, the scenario's Run after.
        {.name = "scenariosRunFromThePalette", .tool = EdgeTool::scenarios,
         .prepare =
             [](PanelActions& t) {
                 storeScenarios(t, {QStringLiteral("First"), QStringLiteral("Second")},
                                {ScenarioStepKind(K::SetAppearance{SimulatorAppearance::dark})});
             },
         .held = {"ui"}, .after = QStringLiteral("Run First"), .during = QStringLiteral("Cancel"),
         .act =
             [](PanelActions& t) {
                 ASSERT_TRUE(t.focusControl(QStringLiteral("Target simulator")));
                 QWidget palette(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
                 palette.setWindowTitle(QStringLiteral("Command Palette"));
                 palette.show();
                 palette.activateWindow();
                 ASSERT_TRUE(eventually([&] { return palette.isActiveWindow(); }, "the palette to have the keyboard"));
                 ScenariosViewModel& model = t.environment().scenarios();
                 const QList<ScenarioCommandSummary> listed = model.commandScenarios();
                 const auto first = std::ranges::find_if(
                     listed, [](const ScenarioCommandSummary& s) { return s.name == QLatin1String("First"); });
                 ASSERT_NE(first, listed.end());
                 model.runScenario(first->id);
                 ASSERT_TRUE(eventually([&] { return t.m_gate.held() > 0; }, "the run to start"));
                 palette.close();
                 t.panel()->activateWindow();
             }},
        // The dashboard goes: the keyboard goes to the workspace's row in the list.
        {.name = "workspacesBackToTheList", .tool = EdgeTool::workspaces,
         .prepare =
             [](PanelActions& t) {
                 storeWorkspaces(t, {QStringLiteral("First"), QStringLiteral("Second")});
                 const Workspace second = t.environment().workspaces().store().workspaces().last();
                 t.environment().showWorkspaceDashboard({second.id, second.name, {EdgeTool::apps}});
                 ASSERT_TRUE(quiet());
             },
         .control = QStringLiteral("Back to Workspaces"), .after = QStringLiteral("Open Second")},
        // The last row goes: the row before it has the keyboard, itself (its only control removes it).
        {.name = "filesRemoveTheLastRow", .tool = EdgeTool::files,
         .prepare = [](PanelActions& t) { dropFiles(t, {QStringLiteral("first.txt"), QStringLiteral("second.txt")}); },
         .control = QStringLiteral("Remove second.txt"), .after = QStringLiteral("first.txt")},
        // The Quick Action added has the keyboard, not the Simulators section below.
        {.name = "settingsAddTheSixthQuickAction", .tool = EdgeTool::settings,
         .prepare =
             [](PanelActions& t) {
                 t.environment().toolbarState().setQuickActions(
                     {EdgeTool::files, EdgeTool::sandbox, EdgeTool::apps, EdgeTool::appData, EdgeTool::push});
                 ASSERT_TRUE(quiet());
             },
         .control = QStringLiteral("Add Quick Action"), .after = QStringLiteral("Quick Action 6: Location"),
         .menuItem = QStringLiteral("Location"), .smallScreen = true},
        // A Quick Action's row goes: the neighbour row has the keyboard, itself, not Add Quick Action.
        {.name = "settingsRemoveAQuickAction", .tool = EdgeTool::settings,
         .prepare =
             [](PanelActions& t) {
                 t.environment().toolbarState().setQuickActions({EdgeTool::files, EdgeTool::sandbox});
                 ASSERT_TRUE(quiet());
             },
         .control = QStringLiteral("Remove Files Quick Access"), .after = QStringLiteral("Quick Action 1: Sandbox"),
         .smallScreen = true},
        // Ctrl+Return sends while the panel itself has the keyboard (a click on a caption put it there).
        {.name = "pushSendFromThePanel", .tool = EdgeTool::push, .control = QStringLiteral("Send"),
         .after = inThePanel,
         .act =
             [](PanelActions& t) {
                 QLabel* caption = nullptr;
                 for (QLabel* label : t.panel()->findChildren<QLabel*>())
                     if (label->isVisible() && label->text() == QLatin1String("Presets"))
                         caption = label;
                 ASSERT_TRUE(caption);
                 clickThroughWindow(caption);
                 ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == t.panel(); }, "the panel's keyboard"));
                 press(Qt::Key_Return, Qt::ControlModifier);
             },
         .check = [](PanelActions& t) { EXPECT_FALSE(t.environment().pushSender().recents().isEmpty()) << "nothing sent"; }},
    };
}

namespace {

INSTANTIATE_TEST_SUITE_P(EveryTool, ActionFocusTest, ::testing::ValuesIn(actionCases()),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

class LowScreenSandbox : public PanelActions {
protected:
    LowScreenSandbox() { onASmallScreen(); }
};

// Down through a folder whose rows outnumber the list's height, where a chosen file's details
// below the list take one line or three as its name is short or long: each row the keyboard moves
// to is in view, whatever the details did to the list's height.
TEST_F(LowScreenSandbox, downKeepsEachRowInViewAsTheDetailsBelowGrowAndShrink)
{
    auto container = await(ProcessRunner::run(QStringLiteral(QUORVEL_STANDIN_XCRUN),
                                              {QStringLiteral("simctl"), QStringLiteral("get_app_container"), demo::phone,
                                               environment().selection().selectedBundleIdentifier().value_or(QString()),
                                               QStringLiteral("data")}));
    ASSERT_TRUE(container && container->terminationStatus == 0);
    const QString documents = QString::fromUtf8(container->stdoutData).trimmed() + QStringLiteral("/Documents/");
    for (int i = 0; i < 24; ++i)
        quorvel::test::writeFile(documents + QStringLiteral("%1 ").arg(i, 2, 10, QLatin1Char('0'))
                                     + (i % 2 ? QStringLiteral("quarterly report draft ").repeated(8) : QString())
                                     + QStringLiteral(".txt"),
                                 "text\n");
    ASSERT_TRUE(open(EdgeTool::sandbox));
    ASSERT_NO_FATAL_FAILURE(sandboxOn(*this, {QStringLiteral("Documents")}, QStringLiteral("00 .txt")));
    auto* list = qobject_cast<QAbstractItemView*>(QApplication::focusWidget());
    ASSERT_TRUE(list);
    for (int i = 1; i < 24; ++i) {
        ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Down));
        ASSERT_TRUE(quiet());
        EXPECT_TRUE(eventually([&] { return currentRowShows(*list); }, "the current row in view"))
            << "Down to row " << i << " left it out of view";
    }
}

class LowScreenPrivacy : public PanelActions {
protected:
    LowScreenPrivacy() { onASmallScreen(); }
};

// While a change runs, its Cancel stands in the band under the scrolled rows: Tab meets it after the
// last of the rows, those scrolled out of view below too, never among them.
TEST_F(LowScreenPrivacy, theChangesCancelComesAfterTheRowsInTabOrder)
{
    ASSERT_TRUE(open(EdgeTool::privacy));
    auto* view = panel()->findChild<PrivacyPermissionsView*>();
    ASSERT_TRUE(view && view->verticalScrollBar()->maximum() > 0) << "the rows do not scroll";
    m_gate.hold({"privacy"});
    focusControl(QStringLiteral("Grant Photos"));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    QWidget* cancel = nullptr;
    ASSERT_TRUE(eventually([&] { return m_gate.held() > 0 && (cancel = shownControl(*panel(), QStringLiteral("Cancel"))); },
                           "the change's Cancel"));
    const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(panel());
    const qsizetype at = stops.indexOf(cancel);
    ASSERT_GE(at, 0) << "Tab never reaches Cancel";
    for (qsizetype i = at + 1; i < stops.size(); ++i)
        EXPECT_FALSE(view->widget()->isAncestorOf(stops[i])) << "Tab meets " << nameOf(stops[i]) << " after Cancel";
}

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
        {"userDefaultsNewKey", EdgeTool::userDefaults,
         [](QWidget& panel) { clickThroughWindow(buttonNamed(panel, QStringLiteral("Add key"))); },
         [](QWidget& panel) -> QWidget* {
             UserDefaultsView* view = viewIn<UserDefaultsView>(panel);
             return view && view->newKeyField() && view->newKeyField()->isVisible() ? view->newKeyField() : nullptr;
         },
         Qt::Key_Escape, [](QWidget& panel) -> QWidget* { return buttonNamed(panel, QStringLiteral("Add key")); }},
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

} // namespace
} // namespace quorvel::test::keyboard

#endif

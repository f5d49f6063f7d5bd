/*
 * Tests the panes of the toolbar's settings against a fake environment: style choice, tool and
 * Quick Action customization, device status and the support note. The usual path is to build a
 * pane on the environment, click or type on its controls, let the event loop settle, and then
 * check the pane together with the shared toolbar state and the stored defaults. Changes made
 * directly to the state check the other direction, that an open pane follows. Several accessors
 * return null while their label or button does not exist, so null stands for "not shown"
 * throughout.
 */
#include "FakeToolbarEnvironment.h"
#include "FocusMarkSupport.h"
#include "Printers.h"
#include "ViewTestSupport.h"

#include "selection/DeviceListModel.h"
#include "toolbar/DeviceStatusView.h"
#include "toolbar/SupportQuorvelSettings.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarCustomizationSettings.h"
#include "toolbar/ToolbarStyleSettings.h"

#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SupportPage.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QListView>
#include <QScreen>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// Identifiers in the usual UDID form that differ in the last digit alone, enough to tell two
// simulators apart.
const QString settingsUDID1 = QStringLiteral("A0000000-0000-0000-0000-000000000001");
const QString settingsUDID2 = QStringLiteral("A0000000-0000-0000-0000-000000000002");

// Choosing a style has two effects, a stored default and a changed toolbar state, and both are
// checked after the one click.
TEST(ToolbarStyleSettingsTest, choosingAStyleStoresItAndSwitchesTheToolbar)
{
    FakeToolbarEnvironment environment(EdgeToolbarPresentation::splitIsland);
    ToolbarStyleSettings pane(environment);
    EXPECT_EQ(pane.picker()->accessibleName(), QStringLiteral("Toolbar Style"));
    EXPECT_EQ(pane.picker()->toolTip(), QStringLiteral("How the Quorvel toolbar appears beside Device Hub"));
    EXPECT_EQ(pane.segment(EdgeToolbarPresentation::dynamicIsland)->text(), QStringLiteral("Dynamic Island"));
    EXPECT_TRUE(pane.segment(EdgeToolbarPresentation::splitIsland)->isChecked());
    EXPECT_FALSE(pane.segment(EdgeToolbarPresentation::dynamicIsland)->isChecked());

    pane.segment(EdgeToolbarPresentation::dynamicIsland)->click();
    EXPECT_EQ(environment.defaults->string(QStringLiteral("Quorvel.Toolbar.style")).value(),
              QStringLiteral("dynamicIsland"));
    EXPECT_EQ(environment.toolbarState().preferredStyle(), EdgeToolbarPresentation::dynamicIsland);
    EXPECT_TRUE(pane.segment(EdgeToolbarPresentation::dynamicIsland)->isChecked());

    // The style already shown is written again.
    (void)environment.defaults->remove(QStringLiteral("Quorvel.Toolbar.style"));
    // The key was removed just before, so finding it again proves that this click wrote it, even
    // though the segment was already checked.
    pane.segment(EdgeToolbarPresentation::dynamicIsland)->click();
    EXPECT_EQ(environment.defaults->string(QStringLiteral("Quorvel.Toolbar.style")).value(),
              QStringLiteral("dynamicIsland"));

    // A change made elsewhere shows at once.
    environment.toolbarState().setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    // There is no settle() before this check: the pane must follow the state's change within the
    // same call.
    EXPECT_TRUE(pane.segment(EdgeToolbarPresentation::splitIsland)->isChecked());
}

class ToolbarCustomizationTest : public ::testing::Test {
protected:
    FakeToolbarEnvironment environment;
    // Shorthand for the state that the environment owns and the panes under test share, so a
    // change made here is seen by the pane.
    EdgeToolbarState& state() { return environment.toolbarState(); }
};

TEST_F(ToolbarCustomizationTest, withEveryToolShownInOrderThereIsNothingHiddenOrToRestore)
{
    ToolbarCustomizationSettings pane(environment);
    // The pane starts folded. The list is already built but hidden, which is why listedTools() can
    // be checked before the disclosure is clicked.
    EXPECT_FALSE(pane.showsTools());
    EXPECT_TRUE(pane.toolList()->isHidden());
    EXPECT_EQ(pane.disclosure()->text(), QStringLiteral("Tools \u2014 17 of 17 shown"));
    EXPECT_EQ(pane.hiddenCaption(), nullptr);
    // There is nothing to restore while every tool is shown in the default order.
    EXPECT_FALSE(pane.restoreDefaultsButton()->isEnabled());
    EXPECT_EQ(pane.listedTools(), allEdgeToolsList());

    pane.disclosure()->click();
    EXPECT_TRUE(pane.showsTools());
    EXPECT_FALSE(pane.toolList()->isHidden());

    QCheckBox* settings = pane.checkbox(EdgeTool::settings);
    EXPECT_TRUE(settings->isChecked());
    // Checked and disabled: if Settings could be hidden, the way back to this pane would leave the
    // toolbar with it.
    EXPECT_FALSE(settings->isEnabled());
    EXPECT_EQ(settings->toolTip(), QStringLiteral("Always shown \u2014 Settings is where the toolbar is customized"));
    EXPECT_EQ(pane.checkbox(EdgeTool::apps)->toolTip(), QStringLiteral("Hide Apps from the toolbar"));
    // An ampersand in a title is shown, not taken as a shortcut mark.
    EXPECT_EQ(pane.checkbox(EdgeTool::appData)->text(), QStringLiteral("App Data && Reset"));
    EXPECT_EQ(pane.checkbox(EdgeTool::appData)->accessibleName(), QStringLiteral("App Data & Reset"));
    // The first row cannot move up and the last cannot move down. Files and Workspaces are the two
    // ends of the default order.
    EXPECT_FALSE(pane.moveUpButton(EdgeTool::files)->isEnabled());
    EXPECT_TRUE(pane.moveDownButton(EdgeTool::files)->isEnabled());
    EXPECT_FALSE(pane.moveDownButton(EdgeTool::workspaces)->isEnabled());
    EXPECT_EQ(pane.moveUpButton(EdgeTool::apps)->accessibleName(), QStringLiteral("Move Apps up"));
}

TEST_F(ToolbarCustomizationTest, hidingAndShowingAToolMovesItBetweenTheListsAndBackAfterItsPredecessor)
{
    ToolbarCustomizationSettings pane(environment);
    pane.setShowsTools(true);
    // Reordered first: Console moved up to stand before Controls.
    pane.moveUpButton(EdgeTool::console)->click();
    // Lets the pane rebuild its rows; the buttons and boxes are looked up again after each change
    // because a row may have new widgets.
    settle();
    pane.checkbox(EdgeTool::apps)->click();
    settle();
    EXPECT_EQ(pane.disclosure()->text(), QStringLiteral("Tools \u2014 16 of 17 shown"));
    ASSERT_NE(pane.hiddenCaption(), nullptr);
    // Hidden tools are listed after the shown ones, so the only hidden tool is the last entry.
    EXPECT_EQ(pane.listedTools().last(), EdgeTool::apps);
    EXPECT_FALSE(pane.checkbox(EdgeTool::apps)->isChecked());
    EXPECT_EQ(pane.checkbox(EdgeTool::apps)->toolTip(), QStringLiteral("Show Apps in the toolbar"));
    // A hidden tool has no place in the toolbar's order, so its row has no arrows at all rather
    // than disabled ones.
    EXPECT_EQ(pane.moveUpButton(EdgeTool::apps), nullptr);
    EXPECT_TRUE(pane.restoreDefaultsButton()->isEnabled());

    pane.checkbox(EdgeTool::apps)->click();
    settle();
    EXPECT_EQ(pane.hiddenCaption(), nullptr);
    const QList<EdgeTool> tools = pane.listedTools();
    // Apps returns directly behind Sandbox, its predecessor in the default order, although Console
    // was moved in the meantime. The place is found through the neighbour, not from a remembered
    // index.
    EXPECT_EQ(tools.indexOf(EdgeTool::apps), tools.indexOf(EdgeTool::sandbox) + 1);
    // What the pane did is stored at once.
    EXPECT_EQ(environment.layoutStore->load(), state().visibleTools());
}

TEST_F(ToolbarCustomizationTest, restoreDefaultsShowsEveryToolInOrderAndLeavesTheStoredLayoutAndQuickActionsAlone)
{
    state().addQuickAction(EdgeTool::console);
    ToolbarCustomizationSettings pane(environment);
    pane.setShowsTools(true);
    // Moving one tool is enough to store a layout and to enable the restore button, both of which
    // the next checks rely on.
    pane.moveDownButton(EdgeTool::files)->click();
    settle();
    ASSERT_TRUE(environment.defaults->contains(QStringLiteral("Quorvel.Toolbar.layout")));
    EXPECT_TRUE(pane.restoreDefaultsButton()->isEnabled());

    pane.restoreDefaultsButton()->click();
    settle();
    EXPECT_EQ(state().visibleTools(), allEdgeToolsList());
    // Restoring removes the stored layout instead of writing the default order in its place, so
    // the key is absent afterwards.
    EXPECT_FALSE(environment.defaults->contains(QStringLiteral("Quorvel.Toolbar.layout")));
    // Quick Actions are a separate list and survive: Console, pinned before the move, is still
    // there.
    EXPECT_EQ(state().quickActions(), QList<EdgeTool>{EdgeTool::console});
    EXPECT_FALSE(pane.restoreDefaultsButton()->isEnabled());
    EXPECT_EQ(pane.listedTools(), allEdgeToolsList());
}

// The tools are reordered and hidden by keyboard: Tab reaches a row's arrows, which show a ring, and
// after each press the keyboard is on the same control of the tool's new row, or on the other arrow
// once the tool can go no further that way.
TEST_F(ToolbarCustomizationTest, theToolListIsReorderedAndToggledByKeyboard)
{
    // The panel is declared first and owns the pane, which is deleted with it at the end of the
    // test.
    QWidget panel;
    ToolbarColors::forceDark(&panel);
    auto* pane = new ToolbarCustomizationSettings(environment, &panel);
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(pane);
    pane->setShowsTools(true);
    panel.resize(280, 1000);
    panel.show();
    settle();
    // Keyboard focus belongs to the active window; without this QApplication::focusWidget() could
    // be null and the key clicks would have no target.
    QApplication::setActiveWindow(&panel);

    pane->checkbox(EdgeTool::controls)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pane->moveUpButton(EdgeTool::controls)) << "Tab passes the arrows by";
    // Presses Space on whatever has the focus and lets the rows rebuild. Looking up the focus
    // widget on each call is the point: the widget pressed last time may be gone, and its
    // successor must have taken over the focus.
    const auto press = [&](const char* what) {
        SCOPED_TRACE(what);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
    };
    // Positions are compared with this start index, so the test does not depend on where Controls
    // stands by default, only on at least two rows being above it.
    const qsizetype start = state().visibleTools().indexOf(EdgeTool::controls);
    press("up");
    EXPECT_EQ(state().visibleTools().indexOf(EdgeTool::controls), start - 1);
    EXPECT_EQ(QApplication::focusWidget(), pane->moveUpButton(EdgeTool::controls));
    press("up again");
    EXPECT_EQ(state().visibleTools().indexOf(EdgeTool::controls), start - 2);

    // At the bottom the down arrow can do no more: the keyboard goes to the up arrow.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), pane->moveDownButton(EdgeTool::controls));
    // The loop ends only if the focus follows the tool: each press moves Controls one row down,
    // and the next press needs the focus on the down arrow of its new row.
    while (state().visibleTools().last() != EdgeTool::controls)
        press("down");
    EXPECT_EQ(QApplication::focusWidget(), pane->moveUpButton(EdgeTool::controls));

    // Hidden and shown again with the row's box.
    pane->checkbox(EdgeTool::controls)->setFocus(Qt::TabFocusReason);
    // Hiding moves the row to the other list, yet the focus must stay on the box of the same tool,
    // so that a second Space brings it back.
    press("hide");
    EXPECT_FALSE(state().visibleTools().contains(EdgeTool::controls));
    EXPECT_EQ(QApplication::focusWidget(), pane->checkbox(EdgeTool::controls));
    press("show");
    EXPECT_TRUE(state().visibleTools().contains(EdgeTool::controls));
    EXPECT_EQ(QApplication::focusWidget(), pane->checkbox(EdgeTool::controls));

    // Compares how the window looks with and without Tab focus on the button; the ring must stand
    // out with a contrast of at least 3.0.
    EXPECT_GE(ringContrast(*pane->moveUpButton(EdgeTool::apps), Qt::TabFocusReason,
                           [](QWidget& window) { return window.grab().toImage(); }),
              3.0);
}

TEST_F(ToolbarCustomizationTest, theShortcutIsNamedInThePlatformsOwnForm)
{
    ToolbarCustomizationSettings pane(environment);
    // The note has no accessor of its own, so it is found by a phrase from the middle of its text.
    // Exactly one label may match before its full wording is compared.
    QStringList notes;
    for (const QLabel* label : pane.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("stay available in")))
            notes << label->text();
    ASSERT_EQ(notes.size(), 1);
    // The whole sentence is compared, with the shortcut written as Ctrl+K; where the platform's
    // form is another, this expected text does not apply.
    EXPECT_EQ(notes.first(),
              QStringLiteral("Hidden tools stay available in Ctrl+K, as Quick Actions and in Workspaces."));
}

TEST_F(ToolbarCustomizationTest, controlsThatCannotActLookIt)
{
    // In the tool panel, which is dark whatever the desktop's appearance.
    QWidget panel;
    ToolbarColors::forceDark(&panel);
    auto* pane = new ToolbarCustomizationSettings(environment, &panel);
    pane->setShowsTools(true);
    state().setQuickActions({EdgeTool::files, EdgeTool::apps});
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(pane);
    panel.resize(280, 1000);
    panel.show();
    settle();

    // Settings is always shown: its box is checked and disabled, and still dark on the dark panel.
    QCheckBox* box = pane->checkbox(EdgeTool::settings);
    ASSERT_TRUE(box->isChecked());
    ASSERT_FALSE(box->isEnabled());
    // The style computes the rectangle of the box's square from this option, so that only the
    // square is measured and not the text beside it.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage drawn = box->grab().toImage();
    // Sums the lightness of every pixel in the square, from 0 for black to 1 for white. QRect's
    // bottom() and right() are the last row and column inside it, hence the <=, and the division
    // by width times height gives the mean.
    double lightness = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            lightness += QColor(drawn.pixel(x, y)).lightnessF();
    EXPECT_LT(lightness / (indicator.width() * indicator.height()), 0.5) << "a white square";

    // A disabled arrow draws its symbol dimmed.
    SecondaryIconButton* firstUp = pane->quickActionButton(EdgeTool::files, QStringLiteral("chevron.up"));
    SecondaryIconButton* secondUp = pane->quickActionButton(EdgeTool::apps, QStringLiteral("chevron.up"));
    // Files is the first Quick Action and cannot move up, while Apps, the second, can. The pair
    // gives the same symbol once disabled and once enabled.
    ASSERT_FALSE(firstUp->isEnabled());
    ASSERT_TRUE(secondUp->isEnabled());
    // Returns the highest alpha in the picture, from 0 to 255. A symbol drawn dimmed has a lower
    // peak even though its shape is the same.
    const auto brightest = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage();
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        return alpha;
    };
    // The disabled symbol must stay under half the opacity of the normal one: with a normal peak
    // of 255 the integer division gives 127, so 126 is the highest value that passes.
    EXPECT_LT(brightest(firstUp->icon().pixmap(14, QIcon::Disabled)),
              brightest(secondUp->icon().pixmap(14, QIcon::Normal)) / 2);
}

TEST_F(ToolbarCustomizationTest, quickActionsCountRowsAndTheAddMenuFollowTheList)
{
    ToolbarCustomizationSettings pane(environment);
    EXPECT_EQ(pane.quickActionsCount()->text(), QStringLiteral("0 of 6"));
    EXPECT_FALSE(pane.noneYetLabel()->isHidden());
    EXPECT_TRUE(pane.quickActionRows().isEmpty());

    // Five of six places are taken, which leaves exactly one: adding is still possible here and
    // becomes impossible after the one entry triggered below.
    state().setQuickActions({EdgeTool::files, EdgeTool::console, EdgeTool::apps, EdgeTool::push, EdgeTool::location});
    settle();
    EXPECT_EQ(pane.quickActionsCount()->text(), QStringLiteral("5 of 6"));
    EXPECT_TRUE(pane.noneYetLabel()->isHidden());
    // ASSERT, because the next check indexes the row list.
    ASSERT_EQ(pane.quickActionRows().size(), 5);
    EXPECT_EQ(pane.quickActionRows()[1]->accessibleName(), QStringLiteral("Quick Action 2: Console"));
    EXPECT_TRUE(pane.addQuickActionButton()->isEnabled());
    EXPECT_EQ(pane.addQuickActionButton()->toolTip(), QStringLiteral("Add a tool to the Quick Actions island"));
    EXPECT_TRUE(pane.maximumLabel()->isHidden());
    // Files comes first and Location last in the list just set, so each lacks one direction.
    EXPECT_FALSE(pane.quickActionButton(EdgeTool::files, QStringLiteral("chevron.up"))->isEnabled());
    EXPECT_TRUE(pane.quickActionButton(EdgeTool::files, QStringLiteral("chevron.down"))->isEnabled());
    EXPECT_FALSE(pane.quickActionButton(EdgeTool::location, QStringLiteral("chevron.down"))->isEnabled());
    EXPECT_EQ(pane.quickActionButton(EdgeTool::console, QStringLiteral("minus.circle"))->accessibleName(),
              QStringLiteral("Remove Console Quick Access"));

    // The menu offers the addable tools in catalogue order.
    QMenu* menu = pane.addQuickActionButton()->menu();
    // Of 17 tools five are pinned, which leaves 12 to offer. Files, the first in catalogue order,
    // is among the pinned ones, so the menu starts with Sandbox.
    ASSERT_EQ(menu->actions().size(), 12);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Sandbox"));
    // The entry changes the list its own menu is built from; both live until control is back in
    // the event loop.
    QPointer<QAction> entry = menu->actions().first();
    // The click runs synchronously and changes the list while the action is still on the call
    // stack. The QPointer turns null if the action is deleted, which the next check would catch.
    entry->trigger();
    EXPECT_TRUE(entry) << "the entry was deleted during its own click";
    // Once the event loop has run, the pane may replace its menu, so neither menu nor entry is
    // used after this point.
    settle();
    EXPECT_EQ(pane.quickActionsCount()->text(), QStringLiteral("6 of 6 (maximum)"));
    EXPECT_FALSE(pane.addQuickActionButton()->isEnabled());
    EXPECT_EQ(pane.addQuickActionButton()->toolTip(),
              QStringLiteral("Maximum of 6 Quick Actions \u2014 remove one to add another."));
    EXPECT_FALSE(pane.maximumLabel()->isHidden());

    // Removing renumbers the rest from 1; moving swaps neighbours.
    pane.quickActionButton(EdgeTool::files, QStringLiteral("minus.circle"))->click();
    // The list was Files, Console, Apps, Push, Location, Sandbox. Without Files, Console becomes
    // number 1 and Apps number 2.
    settle();
    EXPECT_EQ(pane.quickActionRows()[0]->accessibleName(), QStringLiteral("Quick Action 1: Console"));
    pane.quickActionButton(EdgeTool::apps, QStringLiteral("chevron.up"))->click();
    settle();
    EXPECT_EQ(state().quickActions().mid(0, 2), (QList<EdgeTool>{EdgeTool::apps, EdgeTool::console}));
    // The stored list has the new order as well, with the tools saved by their raw names.
    EXPECT_EQ(environment.defaults->stringArray(QStringLiteral("Quorvel.Toolbar.quickActions")).value().value().first(),
              QStringLiteral("apps"));
}

class DeviceStatusTest : public ::testing::Test {
protected:
    FakeToolbarEnvironment environment;

    // The names the list's rows show; none while it is hidden.
    static QStringList rows(const DeviceStatusView& pane)
    {
        QStringList names;
        // The model may still hold rows while the list is hidden, so the visibility is checked
        // first; the tests below want what a user sees.
        if (pane.deviceList()->isHidden())
            return names;
        for (int row = 0; row < pane.deviceList()->model()->rowCount(); ++row)
            names << pane.deviceList()->model()->index(row, 0).data(DeviceListModel::nameRole).toString();
        return names;
    }
};

// Follows the pane through three states: no simulator, one booted and two booted, with a different
// label for none and for several.
TEST_F(DeviceStatusTest, listsTheBootedSimulatorsOnly)
{
    DeviceStatusView pane(environment);
    EXPECT_EQ(pane.noneLabel()->text(), QStringLiteral("No booted simulator"));
    EXPECT_TRUE(rows(pane).isEmpty());

    // The first device names no state and counts as booted. The second is shut down and the third
    // still booting, so one row remains.
    environment.deviceList.devices = {{settingsUDID1, QStringLiteral("iPhone 15")},
                                      {settingsUDID2, QStringLiteral("iPad Air"), QStringLiteral("Shutdown")},
                                      {QStringLiteral("A0000000-0000-0000-0000-000000000003"),
                                       QStringLiteral("iPhone SE"), QStringLiteral("Booting")}};
    environment.refreshDevices();
    settle();
    EXPECT_EQ(rows(pane), QStringList{QStringLiteral("iPhone 15")});
    EXPECT_EQ(pane.multipleLabel(), nullptr);
    EXPECT_EQ(pane.noneLabel(), nullptr);

    // Booting the iPad makes two rows; the iPhone SE is still only booting and stays out.
    environment.deviceList.devices[1].state = QStringLiteral("Booted");
    environment.refreshDevices();
    settle();
    EXPECT_EQ(rows(pane).size(), 2);
    ASSERT_NE(pane.multipleLabel(), nullptr);
    EXPECT_EQ(pane.multipleLabel()->text(), QStringLiteral("Multiple devices active"));
}

// Two booted simulators of one name read apart, as the simulator menu shows them: the menu's line
// with a comma for its dash.
TEST_F(DeviceStatusTest, aScreenReaderTellsAlikeSimulatorsApartAsTheMenuDoes)
{
    environment.deviceList.devices = {{settingsUDID1, QStringLiteral("iPhone 15")}, {settingsUDID2, QStringLiteral("iPhone 15")}};
    environment.refreshDevices();
    // Built after the refresh, so the pane must show devices that were known before it existed.
    DeviceStatusView pane(environment);
    pane.show();
    ASSERT_EQ(rows(pane).size(), 2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane.deviceList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // The expected name comes from the model's own menu text with the dash replaced, so the
        // test does not repeat how that text tells the two apart.
        const QString menuLine = pane.deviceList()->model()->index(row, 0).data(Qt::DisplayRole).toString();
        EXPECT_EQ(list->child(row)->text(QAccessible::Name), QString(menuLine).replace(" \u2014 ", ", "));
    }
    // Needed as well as the loop: two identical menu lines would pass there, but a listener could
    // not tell the simulators apart.
    EXPECT_NE(list->child(0)->text(QAccessible::Name), list->child(1)->text(QAccessible::Name));
}

TEST_F(DeviceStatusTest, anErrorHidesTheListUntilARefreshSucceeds)
{
    environment.deviceList.devices = {{settingsUDID1, QStringLiteral("iPhone 15")}};
    environment.refreshDevices();
    DeviceStatusView pane(environment);
    EXPECT_EQ(rows(pane).size(), 1);

    // From here on a refresh fails although the device is still in the fake list, so the empty
    // list below is due to the error alone.
    environment.deviceList.failure = QByteArray("simctl is unavailable");
    pane.refreshButton()->click();
    // The refresh answers later, through the event loop, so the test runs the loop until the label
    // appears instead of checking after the click.
    ASSERT_TRUE(runUntil([&] { return pane.errorLabel() != nullptr; }));
    EXPECT_TRUE(rows(pane).isEmpty());
    EXPECT_FALSE(pane.errorLabel()->text().isEmpty());

    // With the failure cleared, the next refresh finds the same device again; the error label must
    // go and the row come back.
    environment.deviceList.failure.reset();
    pane.refreshButton()->click();
    ASSERT_TRUE(runUntil([&] { return pane.errorLabel() == nullptr; }));
    EXPECT_EQ(rows(pane).size(), 1);
}

// A first list slow to answer (up to its time-out) leaves nothing known: the pane says it is reading,
// not that no simulator is booted.
TEST_F(DeviceStatusTest, aSlowFirstListReadsAsReadingNotAsNoneBooted)
{
    environment.deviceList.devices = {{settingsUDID1, QStringLiteral("iPhone 15")}};
    // While held, the fake list gives no answer until release(), which keeps the pane in its
    // waiting state for as long as the test needs.
    environment.deviceList.held = true;
    DeviceStatusView pane(environment);
    [[maybe_unused]] auto listing = environment.simulatorDiscovery().refresh();
    ASSERT_TRUE(runUntil([&] { return pane.noneLabel() != nullptr; }));
    EXPECT_EQ(pane.noneLabel()->text(), QStringLiteral("Reading simulators\u2026"));
    environment.deviceList.release();
    // The label and the rows exclude each other: once the device arrives, the reading note must be
    // gone, not just reworded.
    ASSERT_TRUE(runUntil([&] { return rows(pane).size() == 1; }));
    EXPECT_EQ(pane.noneLabel(), nullptr);
}

// The first list answers with nothing booted, which changes neither the devices nor the error.
TEST_F(DeviceStatusTest, aSlowFirstListThatFindsNoneBootedSaysSo)
{
    environment.deviceList.held = true;
    DeviceStatusView pane(environment);
    // The future is kept so that the test can tell an answer that has not arrived from a pane that
    // did not react to it.
    auto listing = environment.simulatorDiscovery().refresh();
    ASSERT_TRUE(runUntil([&] { return pane.noneLabel() != nullptr; }));
    EXPECT_EQ(pane.noneLabel()->text(), QStringLiteral("Reading simulators\u2026"));
    environment.deviceList.release();
    // First waits for the listing itself. If the next wait then fails, the answer was there and
    // the pane missed it.
    ASSERT_TRUE(runUntil([&] { return listing.isReady(); }));
    // The label is tested for null before its text is read, because the pane may be without one
    // while it updates.
    ASSERT_TRUE(runUntil([&] { return pane.noneLabel() && pane.noneLabel()->text() == QLatin1String("No booted simulator"); }))
        << "the pane still says " << (pane.noneLabel() ? pane.noneLabel()->text().toStdString() : "nothing");
}

// Checks that the pane's cost does not grow with the number of devices: height and widget count
// stay bounded while the model holds every row.
TEST_F(DeviceStatusTest, tenThousandBootedSimulatorsShowInAListOfBoundedHeight)
{
    // The number is padded with zeros to twelve digits to fill the last group of the identifier:
    // 42 becomes 000000000042. Each device therefore has its own identifier.
    for (int i = 0; i < 10000; ++i)
        environment.deviceList.devices << FakeDeviceList::Device{
            QStringLiteral("B0000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0')), QStringLiteral("iPhone %1").arg(i)};
    environment.refreshDevices();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new DeviceStatusView(environment, &window);
    layout->addWidget(pane);
    window.show();
    ASSERT_TRUE(runUntil([&] { return pane->deviceList()->isVisible() && pane->multipleLabel(); }));
    EXPECT_EQ(pane->deviceList()->model()->rowCount(), 10000);
    // At most eight rows are visible at a time; the others are reached by scrolling.
    EXPECT_LE(pane->deviceList()->height(), 8 * pane->deviceList()->sizeHintForRow(0));
    // Checks the layout's wish, not the actual size: a long device list must not ask for a window
    // taller than the screen.
    EXPECT_LE(window.sizeHint().height(), window.screen()->availableGeometry().height());
    // The bound leaves room for the pane's own labels and buttons, but not for one widget per row.
    EXPECT_LT(pane->findChildren<QWidget*>().size(), 50) << "a widget per simulator";
    // The last one scrolls into view.
    const QModelIndex last = pane->deviceList()->model()->index(9999, 0);
    pane->deviceList()->scrollTo(last);
    // Any overlap with the viewport is enough; the last row need not be fully visible.
    EXPECT_TRUE(pane->deviceList()->viewport()->rect().intersects(pane->deviceList()->visualRect(last)));
}

TEST(SupportQuorvelSettingsTest, showsItsNoteAndWithoutASupportPageTheButtonDoesNothing)
{
    FakeToolbarEnvironment environment;
    SupportQuorvelSettings pane(environment);
    // Gathers the text of every label in the pane, so an added, missing or reworded label fails
    // the comparison below, as does a changed order.
    QStringList texts;
    for (QLabel* label : pane.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Support Quorvel"),
                           QStringLiteral("If Quorvel saves you time, you can support its continued development."),
                           QStringLiteral("Support is completely optional and doesn't unlock any features.")}));
    EXPECT_EQ(pane.supportButton()->text(), QStringLiteral("Support Quorvel"));
    EXPECT_TRUE(pane.supportButton()->isEnabled());
    // The button is enabled in either case, and the environment records the addresses it is asked
    // to open, so no browser is started. The branch below makes the test hold with and without a
    // configured page.
    pane.supportButton()->click();
    // Without a configured page nothing opens; with one, that page.
    if (const std::optional<QUrl>& page = supportPageURL())
        EXPECT_EQ(environment.openedURLs, QList<QUrl>{*page});
    else
        EXPECT_TRUE(environment.openedURLs.isEmpty());
}

} // namespace
} // namespace quorvel::test

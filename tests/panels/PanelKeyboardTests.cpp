// The keyboard and the tool panel: where typing goes when the user opens a panel, Escape closing it
// after the panel's own menus and editors, and the focus coming back to the control that opened a
// dialog or menu. Offscreen every shown window is made active, so these tests watch what the panel
// asks of the window manager (acceptsFocusNow) and where Qt's focus goes.

#include "PanelControllerTestSupport.h"

#include "RunEventsUntil.h"

#include "toolbar/ToolPanelContentView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::eventually;
using test::PanelHarness;

const Rect dockingWindow(400, 100, 500, 700);

// A stand-in tool view: a header button, a search field, a list with editable rows, and buttons that
// open a menu and a message box.
struct ToolView {
    QPointer<QWidget> root;
    QPointer<QPushButton> header;
    QPointer<QLineEdit> search;
    QPointer<QListWidget> list;
    QPointer<QPushButton> menuButton;
    QPointer<QMenu> menu;
    QPointer<QPushButton> deleteButton;
    QPointer<QMessageBox> box;
    // Busy while its work runs, then asks before it goes on: the keyboard waits in the panel meanwhile.
    QPointer<QPushButton> runButton;
    QPointer<QMessageBox> runBox;
    bool runEndsBeforeTheAnswer = false;

    QWidget* make()
    {
        root = new QWidget;
        auto* layout = new QVBoxLayout(root);
        header = new QPushButton(QStringLiteral("Close"), root);
        search = new QLineEdit(root);
        list = new QListWidget(root);
        for (const char* name : {"Demo", "Maps"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(name), list);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        // Reached by Tab only: a click leaves the keyboard where it was.
        menuButton = new QPushButton(QStringLiteral("More"), root);
        menuButton->setFocusPolicy(Qt::TabFocus);
        menu = new QMenu(menuButton);
        menu->addAction(QStringLiteral("Refresh"));
        QObject::connect(menuButton, &QPushButton::clicked, menu, [this] {
            menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
        });
        deleteButton = new QPushButton(QStringLiteral("Delete"), root);
        QObject::connect(deleteButton, &QPushButton::clicked, root, [this] {
            box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete?"), QString(), QMessageBox::Cancel,
                                  deleteButton);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
        runButton = new QPushButton(QStringLiteral("Run"), root);
        QObject::connect(runButton, &QPushButton::clicked, root, [this] {
            runButton->setEnabled(false);
            QTimer::singleShot(0, runButton, [this] {
                runBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Run?"), QString(),
                                         QMessageBox::Cancel, runButton);
                runBox->setAttribute(Qt::WA_DeleteOnClose);
                QObject::connect(runBox, &QDialog::finished, runButton, [this] { runButton->setEnabled(true); });
                runBox->open();
                if (runEndsBeforeTheAnswer)
                    runButton->setEnabled(true);
            });
        });
        for (QWidget* widget : {static_cast<QWidget*>(header.data()), static_cast<QWidget*>(search.data()),
                                static_cast<QWidget*>(list.data()), static_cast<QWidget*>(menuButton.data()),
                                static_cast<QWidget*>(deleteButton.data()), static_cast<QWidget*>(runButton.data())})
            layout->addWidget(widget);
        return root;
    }
};

// Another window of ours that has the keyboard before the panel opens.
struct KeyboardHolder {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);

    KeyboardHolder()
    {
        window.setWindowTitle(QStringLiteral("Holder"));
        window.show();
        window.activateWindow();
        field->setFocus();
    }
    bool hasKeyboard() const { return QApplication::focusWidget() == field && window.isActiveWindow(); }
};

// Keys as a person types them: through the window that has the keyboard, so popups see them first.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    if (QWidget* popup = QApplication::activePopupWidget())
        window = popup->windowHandle();
    QTest::keyClick(window, key, modifiers);
}

void clickThroughWindow(QWidget* widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), widget->rect().center()));
}

TEST(FirstKeyboardField, IsTheFirstFieldThatTakesTyping_ElseTheFirstList_ElseTheFirstControl)
{
    enum Kind { button, field, readOnlyField, hiddenField, disabledField, list, label };
    struct Case {
        const char* name;
        std::vector<Kind> widgets;
        int expected; // index into widgets, -1 for none
        int expectedFieldOrList;
    };
    const Case cases[] = {
        {"a field after buttons", {button, button, field, list}, 2, 2},
        {"read-only, hidden and disabled fields skipped", {readOnlyField, hiddenField, disabledField, field}, 3, 3},
        {"a list when no field", {button, list, label}, 1, 1},
        {"a field after a list still wins", {list, field}, 1, 1},
        {"only a button", {label, button}, 1, -1},
        {"nothing the keyboard reaches", {label, hiddenField}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* root = new QWidget(&window);
        auto* column = new QVBoxLayout(root);
        // Outside the root: never chosen, though first in the window's chain.
        layout->addWidget(new QLineEdit(&window));
        layout->addWidget(root);
        std::vector<QWidget*> made;
        for (Kind kind : c.widgets) {
            QWidget* widget = nullptr;
            switch (kind) {
            case button: widget = new QPushButton(QStringLiteral("Go"), root); break;
            case field: widget = new QLineEdit(root); break;
            case readOnlyField: widget = new QLineEdit(root); static_cast<QLineEdit*>(widget)->setReadOnly(true); break;
            case hiddenField: widget = new QLineEdit(root); widget->setVisible(false); break;
            case disabledField: widget = new QLineEdit(root); widget->setEnabled(false); break;
            case list: widget = new QListWidget(root); break;
            case label: widget = new QLabel(QStringLiteral("Text"), root); break;
            }
            column->addWidget(widget);
            made.push_back(widget);
        }
        EXPECT_EQ(firstKeyboardField(root), c.expected < 0 ? nullptr : made[size_t(c.expected)]);
        EXPECT_EQ(firstKeyboardField(root, true),
                  c.expectedFieldOrList < 0 ? nullptr : made[size_t(c.expectedFieldOrList)]);
    }
}

TEST(ToolPanelKeyboard, APanelTheUserOpensTakesTheKeyboardAndEscapeGivesItBack)
{
    ToolView view;
    PanelHarness h({.toolContent = [&view](EdgeTool) { return view.make(); }});
    h.attach(dockingWindow);
    KeyboardHolder holder;
    ASSERT_TRUE(eventually([&] { return holder.hasKeyboard(); }, "the holder to have the keyboard"));
    InteractivePanel* panel = h.toolPanel().panel();

    // Opened by the user: the panel asks for the keyboard and the search field has it.
    h.environment->toggleTool(EdgeTool::apps);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->acceptsFocusNow());
    ASSERT_TRUE(eventually([&] { return view.search && view.search->hasFocus(); }, "the search field's focus"));
    for (const char key : {'s', 'h', 'o'})
        QTest::keyClick(QGuiApplication::focusWindow(), key);
    EXPECT_EQ(view.search->text(), QStringLiteral("sho"));

    // Escape closes the panel; the keyboard is back where it was.
    press(Qt::Key_Escape);
    EXPECT_EQ(h.environment->expandedTool(), std::nullopt);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(eventually([&] { return holder.hasKeyboard(); }, "the keyboard back in the holder"));

    // Back by itself, with the docking window in front again: the panel asks for nothing.
    h.environment->toggleTool(EdgeTool::apps);
    ASSERT_TRUE(panel->isVisible());
    h.report(AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost));
    ASSERT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->acceptsFocusNow());
    h.attach(dockingWindow);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->acceptsFocusNow());

    // Opening another tool, from the Quick Actions path too, is the user's again.
    h.environment->showTool(EdgeTool::files);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->acceptsFocusNow());
}

TEST(ToolPanelKeyboard, TabFollowsReadingOrderThroughPartsMadeAnew)
{
    ToolView view;
    PanelHarness h({.toolContent = [&view](EdgeTool) { return view.make(); }});
    h.attach(dockingWindow);
    h.environment->toggleTool(EdgeTool::apps);
    InteractivePanel* panel = h.toolPanel().panel();
    ASSERT_TRUE(eventually([&] { return view.search && view.search->hasFocus(); }, "the search field's focus"));

    // Made after the panel was built, as a redrawn part is: Qt's chain has them last. The row's
    // right button is made before its left one.
    auto* layout = static_cast<QVBoxLayout*>(view.root->layout());
    auto* remade = new QPushButton(QStringLiteral("Remade"), view.root);
    layout->insertWidget(2, remade);
    auto* row = new QWidget(view.root);
    auto* rowLayout = new QHBoxLayout(row);
    auto* right = new QPushButton(QStringLiteral("Right"), row);
    auto* left = new QPushButton(QStringLiteral("Left"), row);
    rowLayout->addWidget(left);
    rowLayout->addWidget(right);
    layout->insertWidget(4, row);
    ASSERT_TRUE(eventually([&] { return row->isVisible() && remade->isVisible() && left->x() < right->x(); },
                           "the new parts to show"));

    const QList<QWidget*> ours{view.header, view.search, remade, view.list, left, right, view.menuButton,
                               view.deleteButton};
    // Where Tab (or Shift+Tab) goes from the search field, once round the panel; only our stops.
    const auto walk = [&](Qt::KeyboardModifiers modifiers) {
        QList<QWidget*> met;
        view.search->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(panel->windowHandle(), Qt::Key_Tab, modifiers);
            QWidget* now = QApplication::focusWidget();
            if (now == view.search)
                break;
            if (ours.contains(now))
                met << now;
        }
        return met;
    };
    EXPECT_EQ(walk(Qt::NoModifier), (QList<QWidget*>{remade, view.list, left, right, view.menuButton,
                                                      view.deleteButton, view.header}));
    EXPECT_EQ(walk(Qt::ShiftModifier), (QList<QWidget*>{view.header, view.deleteButton, view.menuButton, right,
                                                         left, view.list, remade}));
}

TEST(ToolPanelKeyboard, ADashboardOpeningOrClosingUnderTheKeyboardTakesItIn)
{
    PanelHarness h({.standardViews = true});
    h.attach(dockingWindow);
    h.environment->toggleTool(EdgeTool::workspaces);
    InteractivePanel* panel = h.toolPanel().panel();
    ASSERT_TRUE(panel->isVisible());
    const auto content = [&]() -> QWidget* {
        auto* view = panel->findChild<ToolPanelContentView*>();
        return view ? view->content() : nullptr;
    };
    const auto keyboardIn = [&](const char* what) {
        return eventually(
            [&] {
                QWidget* focused = QApplication::focusWidget();
                return content() && focused && content()->isAncestorOf(focused);
            },
            what);
    };
    ASSERT_TRUE(keyboardIn("the keyboard in the Workspaces list"));

    // Made anew under the keyboard, the view must not leave it to the header's close button, where
    // the next Space would close the panel.
    h.environment->showWorkspaceDashboard({QUuid::createUuid(), QStringLiteral("Checkout"),
                                           {EdgeTool::apps, EdgeTool::controls}});
    ASSERT_TRUE(panel->findChild<ToolPanelContentView*>()->showsDashboard());
    EXPECT_TRUE(keyboardIn("the keyboard in the dashboard"));
    h.environment->closeWorkspaceDashboard();
    ASSERT_FALSE(panel->findChild<ToolPanelContentView*>()->showsDashboard());
    EXPECT_TRUE(keyboardIn("the keyboard back in the Workspaces list"));
}

TEST(ToolPanelKeyboard, EscapeClosesThePanelsMenusAndEditorsFirst)
{
    ToolView view;
    PanelHarness h({.toolContent = [&view](EdgeTool) { return view.make(); }});
    h.attach(dockingWindow);
    h.environment->toggleTool(EdgeTool::apps);
    InteractivePanel* panel = h.toolPanel().panel();
    ASSERT_TRUE(eventually([&] { return view.search && view.search->hasFocus(); }, "the search field's focus"));

    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"a menu", [&] { clickThroughWindow(view.menuButton); }, [&] { return view.menu->isVisible(); }},
        {"a row's inline editor",
         [&] {
             view.list->setFocus();
             view.list->setCurrentRow(0);
             view.list->editItem(view.list->item(0));
         },
         [&] {
             const auto* editor = view.list->viewport()->findChild<QLineEdit*>();
             return editor && editor->isVisible();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(eventually(c.isOpen, "it to open"));
        press(Qt::Key_Escape);
        EXPECT_TRUE(eventually([&] { return !c.isOpen(); }, "it to close"));
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(h.environment->expandedTool(), EdgeTool::apps);
    }

    // Escape with a modifier is not Cancel.
    view.search->setFocus();
    press(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(panel->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(h.environment->expandedTool(), std::nullopt);
}

TEST(ToolPanelKeyboard, TheFocusReturnsToTheControlThatOpenedADialogOrMenu)
{
    ToolView view;
    PanelHarness h({.toolContent = [&view](EdgeTool) { return view.make(); }});
    h.attach(dockingWindow);
    h.environment->toggleTool(EdgeTool::apps);
    InteractivePanel* panel = h.toolPanel().panel();
    ASSERT_TRUE(eventually([&] { return view.search && view.search->hasFocus(); }, "the search field's focus"));

    struct Case {
        const char* name;
        std::function<QWidget*()> opener;
        std::function<void()> open;
        std::function<QWidget*()> opened;
    };
    // Space on Run, whose work ends before its question is answered, or once it is.
    const auto run = [&](bool endsBeforeTheAnswer) {
        return [&view, endsBeforeTheAnswer] {
            view.runEndsBeforeTheAnswer = endsBeforeTheAnswer;
            view.runButton->setFocus();
            press(Qt::Key_Space);
        };
    };
    const Case cases[] = {
        {"a message box, from a clicked button", [&] { return view.deleteButton.data(); },
         [&] { clickThroughWindow(view.deleteButton); }, [&] { return view.box.data(); }},
        // The button takes no focus from the click, yet it is where Tab goes on from.
        {"a menu, from a button reached by Tab", [&] { return view.menuButton.data(); },
         [&] { clickThroughWindow(view.menuButton); }, [&] { return view.menu.data(); }},
        // Opened while the keyboard waited in the panel for the busy button: the panel is no opener.
        {"a message box, from a button busy until it was answered", [&] { return view.runButton.data(); }, run(false),
         [&] { return view.runBox.data(); }},
        {"a message box, from a button busy until it showed", [&] { return view.runButton.data(); }, run(true),
         [&] { return view.runBox.data(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.search->setFocus();
        c.open();
        ASSERT_TRUE(eventually([&] { return c.opened() && c.opened()->isVisible(); }, "it to open"));
        press(Qt::Key_Escape);
        ASSERT_TRUE(eventually([&] { return !c.opened() || !c.opened()->isVisible(); }, "it to close"));
        EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == c.opener() && panel->isActiveWindow(); },
                               "the focus on the opener"));
        EXPECT_TRUE(panel->isVisible());
    }
}

// The panel asks for the keyboard again while a dialog it opened blocks it (a late request of its
// opening, a pop-up of it closing): the dialog keeps the keyboard, so what the user types answers it.
TEST(ToolPanelKeyboard, ADialogThatBlocksThePanelKeepsTheKeyboardWhenThePanelAsksForIt)
{
    ToolView view;
    PanelHarness h({.toolContent = [&view](EdgeTool) { return view.make(); }});
    h.attach(dockingWindow);
    h.environment->toggleTool(EdgeTool::apps);
    ASSERT_TRUE(eventually([&] { return view.search && view.search->hasFocus(); }, "the search field's focus"));
    clickThroughWindow(view.deleteButton);
    ASSERT_TRUE(eventually([&] { return view.box && view.box->isActiveWindow(); }, "the message box to take the keyboard"));

    h.toolPanel().takeKeyboard();
    test::runEventsFor(50); // a span in which the keyboard must not move
    ASSERT_TRUE(view.box);
    EXPECT_TRUE(view.box->isActiveWindow());
    EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->window() == view.box);
    press(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !view.box; }, "Escape to answer the message box"));
}

} // namespace
} // namespace quorvel

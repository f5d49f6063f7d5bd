// Return and Enter press the push or tool button that has the keyboard, ahead of a dialog's default
// button and of an editor's own Return shortcut, in a confirmation too; where a field, a check box or
// a switch has the keyboard, the default (or the shortcut) answers as before, and in a form inside a
// panel the form's default button. Space stays with the button that has the keyboard, ahead of a
// window's Space shortcut.

#include "RunEventsUntil.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/PanelStyle.h"
#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QAccessible>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>

namespace quorvel {
namespace {

// An on/off switch: a checkable button that is neither a push nor a tool button.
class Switch : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { }
};

// A sheet with a default button, an editor whose Return shortcut saves (as the panels' editors do),
// or a form inside a panel whose Save is its default button.
struct Form {
    QWidget* window;
    QLineEdit* field;
    QCheckBox* box;
    Switch* toggle;
    QToolButton* tool;
    QPushButton* cancel;
    QPushButton* save; // the default
    QStringList pressed;
};

enum class Kind { sheet, editor, form };

struct KeyCase {
    std::string name;
    Kind kind;
    std::function<QWidget*(Form&)> focused;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString pressed; // what answers
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReturnKeyTest : public ::testing::TestWithParam<KeyCase> {};

} // namespace

TEST_P(ReturnKeyTest, returnPressesTheFocusedButtonElseTheDefault)
{
    Theme::useForApplication();
    const KeyCase& c = GetParam();
    QDialog dialog;
    QWidget editor;
    // A panel holding the form: the form's default is its own, not a dialog's.
    QWidget panel;
    auto* formPart = new QWidget(&panel);
    (new QHBoxLayout(&panel))->addWidget(formPart);
    QWidget* parts = c.kind == Kind::sheet ? static_cast<QWidget*>(&dialog) : c.kind == Kind::editor ? &editor : formPart;
    Form form{parts->window(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
    auto* row = new QHBoxLayout(parts);
    form.field = new QLineEdit(parts);
    form.box = new QCheckBox(QStringLiteral("Secret"), parts);
    form.toggle = new Switch(parts);
    form.toggle->setCheckable(true);
    form.toggle->setFocusPolicy(Qt::StrongFocus);
    form.tool = new QToolButton(parts);
    form.cancel = new QPushButton(QStringLiteral("Cancel"), parts);
    form.save = new QPushButton(QStringLiteral("Save"), parts);
    for (QWidget* part : {static_cast<QWidget*>(form.field), static_cast<QWidget*>(form.box),
                          static_cast<QWidget*>(form.toggle), static_cast<QWidget*>(form.tool),
                          static_cast<QWidget*>(form.cancel), static_cast<QWidget*>(form.save)})
        row->addWidget(part);
    form.tool->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(form.tool, &QToolButton::clicked, [&form] { form.pressed << QStringLiteral("tool"); });
    QObject::connect(form.cancel, &QPushButton::clicked, [&form] { form.pressed << QStringLiteral("Cancel"); });
    QObject::connect(form.save, &QPushButton::clicked, [&form] { form.pressed << QStringLiteral("Save"); });
    QObject::connect(form.box, &QCheckBox::toggled, [&form] { form.pressed << QStringLiteral("box"); });
    QObject::connect(form.toggle, &Switch::toggled, [&form] { form.pressed << QStringLiteral("switch"); });
    if (c.kind != Kind::editor) {
        form.cancel->setAutoDefault(false);
        form.save->setDefault(true);
    } else {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), &editor);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(shortcut, &QShortcut::activated, [&form] { form.pressed << QStringLiteral("Save"); });
        }
        // A window's Space key (a preview), as the screenshot gallery has.
        auto* preview = new QShortcut(QKeySequence(Qt::Key_Space), &editor);
        QObject::connect(preview, &QShortcut::activated, [&form] { form.pressed << QStringLiteral("preview"); });
    }
    form.window->show();
    form.window->activateWindow();
    ASSERT_TRUE(test::eventually([&] { return form.window->isActiveWindow(); }, "the window in front"));
    QWidget* focused = c.focused(form);
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::eventually([&] { return focused->hasFocus(); }, "the keyboard on the control"));

    QTest::keyClick(focused, c.key, c.modifiers);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.pressed, QStringList{c.pressed});
    EXPECT_TRUE(form.window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnKeyTest,
    ::testing::Values(
        KeyCase{"sheetsFocusedCancel", Kind::sheet, [](Form& f) -> QWidget* { return f.cancel; }, Qt::Key_Return,
                Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"sheetsFocusedToolButton", Kind::sheet, [](Form& f) -> QWidget* { return f.tool; }, Qt::Key_Return,
                Qt::NoModifier, QStringLiteral("tool")},
        KeyCase{"sheetsFieldLeavesReturnToTheDefault", Kind::sheet, [](Form& f) -> QWidget* { return f.field; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"sheetsCheckBoxLeavesReturnToTheDefault", Kind::sheet, [](Form& f) -> QWidget* { return f.box; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"editorsFocusedCancelBeatsItsShortcut", Kind::editor, [](Form& f) -> QWidget* { return f.cancel; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"editorsFocusedCancelByEnterOnTheKeypad", Kind::editor, [](Form& f) -> QWidget* { return f.cancel; },
                Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("Cancel")},
        KeyCase{"editorsFieldLeavesReturnToItsShortcut", Kind::editor, [](Form& f) -> QWidget* { return f.field; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"editorsFocusedCancelKeepsSpaceFromTheWindowsShortcut", Kind::editor,
                [](Form& f) -> QWidget* { return f.cancel; }, Qt::Key_Space, Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"editorsCheckBoxKeepsSpaceFromTheWindowsShortcut", Kind::editor, [](Form& f) -> QWidget* { return f.box; },
                Qt::Key_Space, Qt::NoModifier, QStringLiteral("box")},
        KeyCase{"sheetsSwitchLeavesReturnToTheDefault", Kind::sheet, [](Form& f) -> QWidget* { return f.toggle; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"formsSwitchPressesTheFormsDefault", Kind::form, [](Form& f) -> QWidget* { return f.toggle; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"formsCheckBoxPressesTheFormsDefault", Kind::form, [](Form& f) -> QWidget* { return f.box; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"formsFocusedCancel", Kind::form, [](Form& f) -> QWidget* { return f.cancel; }, Qt::Key_Return,
                Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"formsSwitchTakesSpace", Kind::form, [](Form& f) -> QWidget* { return f.toggle; }, Qt::Key_Space,
                Qt::NoModifier, QStringLiteral("switch")}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// A confirmation that defaults to Cancel: Return presses Cancel as it opens, and the button Tab took
// the keyboard to once it is there, the destructive one too.
TEST(ReturnKeyAlert, returnPressesTheAlertsFocusedButton)
{
    Theme::useForApplication();
    for (const bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "once Tab reached Delete" : "as it opens");
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete this scenario?"), QString());
        QPushButton* remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(test::eventually([&] { return box.isActiveWindow(); }, "the confirmation in front"));
        if (tabbed)
            remove->setFocus(Qt::TabFocusReason);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(box.clickedButton(), tabbed ? remove : cancel);
    }
}

} // namespace quorvel

namespace quorvel {
namespace {

// Once the menu next shows: the entry it highlights, then `inside` done in it, and the menu closed.
void lookAtMenuOnNextShow(QMenu& menu, QAction*& highlighted, const std::function<void()>& inside)
{
    QObject::connect(
        &menu, &QMenu::aboutToShow, &menu,
        [&menu, &highlighted, inside] {
            QTimer::singleShot(0, &menu, [&menu, &highlighted, inside] {
                highlighted = menu.activeAction();
                inside();
                menu.close();
            });
        },
        Qt::SingleShotConnection);
}

} // namespace

// A menu opened with Space on its button shows its first entry highlighted, and Return chooses it
// there (not the editor's Return shortcut around the button); a menu opened with the pointer
// highlights nothing.
TEST(ReturnKeyMenu, aMenuOpenedFromTheKeyboardChoosesItsFirstEntryOnReturn)
{
    Theme::useForApplication();
    QWidget editor;
    auto* row = new QHBoxLayout(&editor);
    auto* button = new QPushButton(QStringLiteral("Add Field"), &editor);
    row->addWidget(button);
    QMenu menu(button);
    QStringList pressed;
    for (const QString& title : {QStringLiteral("Email"), QStringLiteral("Phone")})
        QObject::connect(menu.addAction(title), &QAction::triggered, [&pressed, title] { pressed << title; });
    button->setMenu(&menu);
    auto* save = new QShortcut(QKeySequence(Qt::Key_Return), &editor);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(save, &QShortcut::activated, [&pressed] { pressed << QStringLiteral("Save"); });
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(test::eventually([&] { return editor.isActiveWindow(); }, "the window in front"));

    QAction* highlighted = nullptr;
    const auto answer = [&](std::function<void()> inside) { lookAtMenuOnNextShow(menu, highlighted, inside); };
    answer([&] { QTest::keyClick(&menu, Qt::Key_Return); });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted, menu.actions().value(0)) << "opened from the keyboard";
    EXPECT_EQ(pressed, QStringList{QStringLiteral("Email")});

    answer([] {});
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted, nullptr) << "opened with the pointer";

    // An entry that deletes is never highlighted so: Return would choose it.
    auto* remove = new QAction(QStringLiteral("Remove All"), &menu);
    PanelStyle::markDestructive(remove);
    menu.insertAction(menu.actions().value(0), remove);
    answer([] {});
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted, menu.actions().value(1)) << "a menu that starts with an entry that deletes";
}

// A menu that shows one entry chosen opens on it, from the keyboard and with the pointer, reads it
// as checked (and no other), and keeps it chosen when it is chosen again.
TEST(ReturnKeyMenu, aMenuOpensOnTheEntryItShowsChosenAndReadsItChecked)
{
    Theme::useForApplication();
    QWidget panel;
    auto* row = new QHBoxLayout(&panel);
    auto* button = new QToolButton(&panel);
    button->setText(QStringLiteral("Profile"));
    button->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(button);
    QMenu menu(button);
    for (const QString& title : {QStringLiteral("Signup tester"), QStringLiteral("Checkout tester")})
        PanelPieces::addNameEntry(&menu, title);
    menu.addSeparator();
    menu.addAction(QStringLiteral("New Profile"));
    QAction* chosen = menu.actions().value(1);
    PanelPieces::markChosenEntry(chosen);
    button->setMenu(&menu);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(test::eventually([&] { return panel.isActiveWindow(); }, "the window in front"));

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* entry = read->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(bool(entry->state().checked), i == 1) << entry->text(QAccessible::Name).toStdString();
    }

    QAction* highlighted = nullptr;
    const auto look = [&](std::function<void()> inside) { lookAtMenuOnNextShow(menu, highlighted, inside); };
    look([&] { QTest::keyClick(&menu, Qt::Key_Return); });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted, chosen) << "opened from the keyboard";
    EXPECT_TRUE(chosen->isChecked()) << "chosen again";

    look([] {});
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted, chosen) << "opened with the pointer";

    // Another entry chosen in its place: the menu opens there, and the first reads unchecked.
    PanelPieces::markChosenEntry(chosen, false);
    PanelPieces::markChosenEntry(menu.actions().value(0));
    EXPECT_FALSE(read->child(1)->state().checked);
    EXPECT_TRUE(read->child(0)->state().checked);
    look([] {});
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighted, menu.actions().value(0));
}

} // namespace quorvel

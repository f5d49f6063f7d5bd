// Return and Enter press the push or tool button that has the keyboard, ahead of a dialog's default
// button and of an editor's own Return shortcut; where a field or a check box has the keyboard, the
// default (or the shortcut) answers as before. Space stays with the button that has the keyboard,
// ahead of a window's Space shortcut.

#include "RunEventsUntil.h"

#include "ui-kit/PanelStyle.h"
#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>

namespace quorvel {
namespace {

// A sheet with a default button, or an editor whose Return shortcut saves (as the panels' editors do).
struct Form {
    QWidget* window;
    QLineEdit* field;
    QCheckBox* box;
    QToolButton* tool;
    QPushButton* cancel;
    QPushButton* save; // the default
    QStringList pressed;
};

struct KeyCase {
    std::string name;
    bool dialog; // a sheet with a default button, else an editor with a Return shortcut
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
    Form form{c.dialog ? static_cast<QWidget*>(&dialog) : &editor, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
    auto* row = new QHBoxLayout(form.window);
    form.field = new QLineEdit(form.window);
    form.box = new QCheckBox(QStringLiteral("Secret"), form.window);
    form.tool = new QToolButton(form.window);
    form.cancel = new QPushButton(QStringLiteral("Cancel"), form.window);
    form.save = new QPushButton(QStringLiteral("Save"), form.window);
    for (QWidget* part : {static_cast<QWidget*>(form.field), static_cast<QWidget*>(form.box),
                          static_cast<QWidget*>(form.tool), static_cast<QWidget*>(form.cancel),
                          static_cast<QWidget*>(form.save)})
        row->addWidget(part);
    form.tool->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(form.tool, &QToolButton::clicked, [&form] { form.pressed << QStringLiteral("tool"); });
    QObject::connect(form.cancel, &QPushButton::clicked, [&form] { form.pressed << QStringLiteral("Cancel"); });
    QObject::connect(form.save, &QPushButton::clicked, [&form] { form.pressed << QStringLiteral("Save"); });
    QObject::connect(form.box, &QCheckBox::toggled, [&form] { form.pressed << QStringLiteral("box"); });
    if (c.dialog) {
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
        KeyCase{"sheetsFocusedCancel", true, [](Form& f) -> QWidget* { return f.cancel; }, Qt::Key_Return,
                Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"sheetsFocusedToolButton", true, [](Form& f) -> QWidget* { return f.tool; }, Qt::Key_Return,
                Qt::NoModifier, QStringLiteral("tool")},
        KeyCase{"sheetsFieldLeavesReturnToTheDefault", true, [](Form& f) -> QWidget* { return f.field; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"sheetsCheckBoxLeavesReturnToTheDefault", true, [](Form& f) -> QWidget* { return f.box; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"editorsFocusedCancelBeatsItsShortcut", false, [](Form& f) -> QWidget* { return f.cancel; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"editorsFocusedCancelByEnterOnTheKeypad", false, [](Form& f) -> QWidget* { return f.cancel; },
                Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("Cancel")},
        KeyCase{"editorsFieldLeavesReturnToItsShortcut", false, [](Form& f) -> QWidget* { return f.field; },
                Qt::Key_Return, Qt::NoModifier, QStringLiteral("Save")},
        KeyCase{"editorsFocusedCancelKeepsSpaceFromTheWindowsShortcut", false,
                [](Form& f) -> QWidget* { return f.cancel; }, Qt::Key_Space, Qt::NoModifier, QStringLiteral("Cancel")},
        KeyCase{"editorsCheckBoxKeepsSpaceFromTheWindowsShortcut", false, [](Form& f) -> QWidget* { return f.box; },
                Qt::Key_Space, Qt::NoModifier, QStringLiteral("box")}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

} // namespace quorvel

namespace quorvel {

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
    const auto answer = [&](std::function<void()> inside) {
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&, inside] {
            QTimer::singleShot(0, &menu, [&, inside] {
                highlighted = menu.activeAction();
                inside();
                menu.close();
            });
        }, Qt::SingleShotConnection);
    };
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

} // namespace quorvel

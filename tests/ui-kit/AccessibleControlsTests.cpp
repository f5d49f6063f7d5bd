// What a screen reader gets of buttons, windows and symbols: every action a button offers does
// what its click does, a checkable button says whether it is checked, one choice of a set reads as a
// radio button, our windows read as windows and a symbol of the icon font as an image.
#include "RunEventsUntil.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/SymbolTable.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString press = QAccessibleActionInterface::pressAction();
const QString toggle = QAccessibleActionInterface::toggleAction();

// A button as a person clicks it: the checked state shown after the click and the clicks counted.
struct ButtonCase {
    const char* name;
    std::function<QAbstractButton*(QWidget& parent)> make;
    QString read; // its name
    QAccessible::Role role;
    QStringList actions;
    // Whether it reports a check state, and the one it shows after one click from unchecked.
    bool checkable;
    bool checkedAfterClick;
};

// Never flips itself: its check state is set from outside, as a toolbar tile's is.
class SelectedTraitButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void nextCheckState() override { }
};

std::vector<ButtonCase> buttonCases()
{
    return {
        {"plainButton", [](QWidget& parent) { return new QPushButton(QStringLiteral("&Save"), &parent); }, QStringLiteral("Save"),
         QAccessible::Button, {press}, false, false},
        {"toolButton",
         [](QWidget& parent) {
             auto* button = new QToolButton(&parent);
             button->setAccessibleName(QStringLiteral("Refresh"));
             return button;
         }, QStringLiteral("Refresh"),
         QAccessible::Button, {press}, false, false},
        {"checkableButton",
         [](QWidget& parent) {
             auto* button = new QPushButton(QStringLiteral("Hidden Files"), &parent);
             button->setCheckable(true);
             return button;
         }, QStringLiteral("Hidden Files"),
         QAccessible::CheckBox, {press, toggle}, true, true},
        {"checkBox", [](QWidget& parent) { return new QCheckBox(QStringLiteral("Sound"), &parent); }, QStringLiteral("Sound"),
         QAccessible::CheckBox, {press, toggle}, true, true},
        {"segment",
         [](QWidget& parent) {
             auto* button = new QToolButton(&parent);
             button->setText(QStringLiteral("Dark"));
             button->setCheckable(true);
             paintAsSegment(button);
             return button;
         }, QStringLiteral("Dark"),
         QAccessible::RadioButton, {press, toggle}, true, true},
        {"oneOfAnExclusiveGroup",
         [](QWidget& parent) {
             auto* group = new QButtonGroup(&parent);
             auto* other = new QPushButton(QStringLiteral("All"), &parent);
             auto* button = new QPushButton(QStringLiteral("User"), &parent);
             for (QPushButton* each : {other, button}) {
                 each->setCheckable(true);
                 group->addButton(each);
             }
             other->setChecked(true);
             return button;
         }, QStringLiteral("User"),
         QAccessible::RadioButton, {press, toggle}, true, true},
        {"tileWithASelectedTrait",
         [](QWidget& parent) {
             auto* button = new SelectedTraitButton(QStringLiteral("Apps"), &parent);
             setAccessibleRole(button, QAccessible::Button);
             button->setCheckable(true);
             return button;
         }, QStringLiteral("Apps"),
         QAccessible::Button, {press, toggle}, true, false},
    };
}

class AccessibleButtonTest : public ::testing::TestWithParam<ButtonCase> {
protected:
    void SetUp() override { installAccessibleControls(); }
};

TEST_P(AccessibleButtonTest, everyActionDoesWhatItsClickDoes)
{
    const ButtonCase& c = GetParam();
    for (const QString& action : c.actions) {
        SCOPED_TRACE(action.toStdString());
        QWidget window;
        QAbstractButton* button = c.make(window);
        button->setFocusPolicy(Qt::NoFocus);
        window.show();
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), c.role);
        EXPECT_EQ(read->text(QAccessible::Name), c.read);
        ASSERT_NE(read->actionInterface(), nullptr);
        EXPECT_EQ(read->actionInterface()->actionNames(), c.actions);
        EXPECT_EQ(bool(read->state().checkable), c.checkable);
        EXPECT_FALSE(read->state().checked);

        read->actionInterface()->doAction(action);
        ASSERT_TRUE(eventually([&] { return clicks > 0; }, "the click"));
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(button->isChecked(), c.checkedAfterClick);
        EXPECT_EQ(bool(read->state().checked), c.checkedAfterClick) << "the state read is the one shown";

        // A disabled button offers nothing to do.
        button->setEnabled(false);
        EXPECT_TRUE(read->actionInterface()->actionNames().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, AccessibleButtonTest, ::testing::ValuesIn(buttonCases()),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

TEST(AccessibleControls, windowsReadAsWindowsAndSymbolsAsImages)
{
    installAccessibleControls();
    struct Row {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QAccessible::Role role;
        QString read;
    };
    const Row rows[] = {
        {"panel",
         [] {
             auto panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
             panel->setWindowTitle(QStringLiteral("Apps"));
             return panel;
         },
         QAccessible::Window, QStringLiteral("Apps")},
        {"sheet", [] { return std::make_unique<QDialog>(); }, QAccessible::Dialog, QString()},
        {"symbol",
         [] {
             auto label = std::unique_ptr<QLabel>(SymbolTable::makeLabel(QStringLiteral("magnifyingglass"), 12,
                                                                         Qt::gray, nullptr));
             return std::unique_ptr<QWidget>(std::move(label));
         },
         QAccessible::Graphic, QString()},
        {"symbolInTheIconFont",
         [] {
             auto label = std::make_unique<QLabel>();
             label->setFont(SymbolTable::font(12));
             label->setText(SymbolTable::text(QStringLiteral("folder")));
             return std::unique_ptr<QWidget>(std::move(label));
         },
         QAccessible::Graphic, QString()},
    };
    for (const Row& row : rows) {
        std::unique_ptr<QWidget> widget = row.make();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget.get());
        ASSERT_NE(read, nullptr) << row.name;
        EXPECT_EQ(read->role(), row.role) << row.name;
        EXPECT_EQ(read->text(QAccessible::Name), row.read) << row.name;
    }
}

TEST(AccessibleControls, aScrollAreaIsReadWithTheWidgetsItPlacesBesideItsViewport)
{
    QScrollArea area;
    auto* status = new QLabel(QStringLiteral("Applied on iPhone 15"), &area);
    // Read once before, as a screen reader that already listens does.
    ASSERT_NE(QAccessible::queryAccessibleInterface(&area), nullptr);
    readWithOwnChildren(&area);
    area.show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&area);
    bool found = false;
    for (int i = 0; i < read->childCount(); ++i)
        found = found || read->child(i)->object() == status;
    EXPECT_TRUE(found) << "the status beside the viewport is not read";
}

} // namespace

// What a screen reader gets of buttons, windows and symbols: every action a button offers does
// what its click does, a checkable button says whether it is checked, one choice of a set reads as a
// radio button, a toggle as a button with a check state, our windows read as windows and a symbol of
// the icon font as an image.
#include "RunEventsUntil.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/SymbolTable.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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

// A checkable button that draws itself: a switch.
class DrawnSwitch : public QAbstractButton {
public:
    explicit DrawnSwitch(QWidget* parent) : QAbstractButton(parent) { setCheckable(true); }

protected:
    void paintEvent(QPaintEvent*) override { }
};

std::vector<ButtonCase> buttonCases()
{
    return {
        {"plainButton",
         [](QWidget& parent) { return new QPushButton(QStringLiteral("&Save"), &parent); },
         QStringLiteral("Save"),
         QAccessible::Button,
         {press},
         false,
         false},
        {"toolButton",
         [](QWidget& parent) {
             auto* button = new QToolButton(&parent);
             button->setAccessibleName(QStringLiteral("Refresh"));
             return button;
         },
         QStringLiteral("Refresh"),
         QAccessible::Button,
         {press},
         false,
         false},
        {"checkableButton",
         [](QWidget& parent) {
             auto* button = new QPushButton(QStringLiteral("Hidden Files"), &parent);
             button->setCheckable(true);
             return button;
         },
         QStringLiteral("Hidden Files"),
         // A toggle reads as a check box: the AT-SPI bridge has no toggle button and passes on no
         // "checkable" state, so that a button's off state would go unread.
         QAccessible::CheckBox,
         {press, toggle},
         true,
         true},
        {"switch",
         [](QWidget& parent) {
             auto* button = new DrawnSwitch(&parent);
             button->setAccessibleName(QStringLiteral("Enabled"));
             return button;
         },
         QStringLiteral("Enabled"),
         QAccessible::CheckBox,
         {press, toggle},
         true,
         true},
        {"checkBox",
         [](QWidget& parent) { return new QCheckBox(QStringLiteral("Sound"), &parent); },
         QStringLiteral("Sound"),
         QAccessible::CheckBox,
         {press, toggle},
         true,
         true},
        {"segment",
         [](QWidget& parent) {
             auto* button = new QToolButton(&parent);
             button->setText(QStringLiteral("Dark"));
             button->setCheckable(true);
             paintAsSegment(button);
             return button;
         },
         QStringLiteral("Dark"),
         QAccessible::RadioButton,
         {press, toggle},
         true,
         true},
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
         },
         QStringLiteral("User"),
         QAccessible::RadioButton,
         {press, toggle},
         true,
         true},
        {"tileWithASelectedTrait",
         [](QWidget& parent) {
             auto* button = new SelectedTraitButton(QStringLiteral("Apps"), &parent);
             setAccessibleRole(button, QAccessible::Button);
             button->setCheckable(true);
             return button;
         },
         QStringLiteral("Apps"),
         QAccessible::Button,
         {press, toggle},
         true,
         false},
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

// A button with a menu, as a screen reader presses it: both Press and ShowMenu do what a click on
// its menu part does, and Press what a click on the button does where it has a click of its own.
TEST(AccessibleControls, aButtonWithAMenuOpensItOnPressAndOnShowMenu)
{
    installAccessibleControls();
    const QString showMenu = QAccessibleActionInterface::showMenuAction();
    struct Row {
        const char* name;
        std::function<QAbstractButton*(QWidget& parent, QMenu* menu)> make;
        QAccessible::Role role;
        bool pressOpensMenu;
    };
    const Row rows[] = {
        {"a tool button whose click opens its menu",
         [](QWidget& parent, QMenu* menu) {
             auto* button = new QToolButton(&parent);
             button->setText(QStringLiteral("App: All Simulator Logs"));
             button->setPopupMode(QToolButton::InstantPopup);
             button->setMenu(menu);
             return button;
         },
         QAccessible::ButtonMenu, true},
        {"a push button with a menu",
         [](QWidget& parent, QMenu* menu) {
             auto* button = new QPushButton(QStringLiteral("Reinstall from: installed build"), &parent);
             button->setMenu(menu);
             return button;
         },
         QAccessible::ButtonMenu, true},
        {"a tool button with a click of its own beside its menu",
         [](QWidget& parent, QMenu* menu) {
             auto* button = new QToolButton(&parent);
             button->setText(QStringLiteral("Capture"));
             button->setPopupMode(QToolButton::MenuButtonPopup);
             button->setMenu(menu);
             return button;
         },
         QAccessible::ButtonDropDown, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& action : {press, showMenu}) {
            SCOPED_TRACE(action.toStdString());
            QWidget window;
            auto* menu = new QMenu(&window);
            menu->addAction(QStringLiteral("All Simulator Logs"));
            QAbstractButton* button = row.make(window, menu);
            window.show();
            int clicks = 0;
            QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
            bool opened = false;
            QObject::connect(menu, &QMenu::aboutToShow, [&] {
                opened = true;
                QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
            });
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->role(), row.role);
            EXPECT_TRUE(read->state().hasPopup);
            ASSERT_NE(read->actionInterface(), nullptr);
            EXPECT_EQ(read->actionInterface()->actionNames().mid(0, 2), QStringList({press, showMenu}));
            read->actionInterface()->doAction(action);
            const bool opens = action == showMenu || row.pressOpensMenu;
            ASSERT_TRUE(eventually([&] { return opens ? opened : clicks > 0; }, opens ? "the menu" : "the click"));
            EXPECT_EQ(clicks, opens ? 0 : 1);
            ASSERT_TRUE(eventually([&] { return !menu->isVisible(); }, "the menu to close"));
        }
    }
}

// A disclosure reads as expanded or collapsed, never as a checked box, and folds as its click does.
TEST(AccessibleControls, aDisclosureReadsAsExpandedOrCollapsed)
{
    QWidget window;
    auto* button = new QToolButton(&window);
    button->setText(QStringLiteral("How Reset works"));
    button->setCheckable(true);
    button->setArrowType(Qt::RightArrow);
    readAsDisclosure(button);
    window.show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Button);
    for (const bool open : {true, false}) {
        read->actionInterface()->doAction(press);
        ASSERT_TRUE(eventually([&] { return button->isChecked() == open; }, "the fold"));
        const QAccessible::State state = read->state();
        EXPECT_TRUE(state.expandable);
        EXPECT_EQ(bool(state.expanded), open);
        EXPECT_EQ(bool(state.collapsed), !open);
        EXPECT_FALSE(state.checkable) << "a disclosure is no check box";
    }
}

// A label read before it takes its symbol's glyph and font, as a screen reader that listens reads
// it when the text is set, still reads as an image without the glyph.
TEST(AccessibleControls, aLabelThatTakesASymbolLaterReadsAsAnImage)
{
    installAccessibleControls();
    QLabel label;
    label.setText(QStringLiteral("Watching for changes"));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Watching for changes"));
    label.setText(SymbolTable::text(QStringLiteral("eye")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->role(), QAccessible::Graphic);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), QString());
    label.setFont(SymbolTable::font(12));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->role(), QAccessible::Graphic);
}

// Scroll bars are named after what they scroll, combo boxes after what they set, never after the
// entry they show.
TEST(AccessibleControls, scrollBarsAndComboBoxesAreNamedForWhatTheyDo)
{
    installAccessibleControls();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Controls"));
    auto* layout = new QHBoxLayout(&window);
    auto* panel = new QScrollArea(&window);
    auto* named = new QScrollArea(&window);
    named->setAccessibleName(QStringLiteral("Favorites"));
    auto* picker = new QComboBox(&window);
    picker->addItems({QStringLiteral("Unset"), QStringLiteral("LTE")});
    picker->setAccessibleName(QStringLiteral("Data Network"));
    auto* labelled = new QComboBox(&window);
    labelled->addItems({QStringLiteral("Unset"), QStringLiteral("Active")});
    auto* label = new QLabel(QStringLiteral("&Wi-Fi Mode"), &window);
    label->setBuddy(labelled);
    for (QWidget* each : {static_cast<QWidget*>(panel), static_cast<QWidget*>(named), static_cast<QWidget*>(picker),
                          static_cast<QWidget*>(label), static_cast<QWidget*>(labelled)})
        layout->addWidget(each);
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        QString name;
        QString value;
    } rows[] = {
        {panel->verticalScrollBar(), QAccessible::ScrollBar, QStringLiteral("Controls"), QStringLiteral("0")},
        {panel->horizontalScrollBar(), QAccessible::ScrollBar, QStringLiteral("Controls, across"), QStringLiteral("0")},
        {named->verticalScrollBar(), QAccessible::ScrollBar, QStringLiteral("Favorites"), QStringLiteral("0")},
        {picker, QAccessible::ComboBox, QStringLiteral("Data Network"), QStringLiteral("Unset")},
        {labelled, QAccessible::ComboBox, QStringLiteral("Wi-Fi Mode"), QStringLiteral("Unset")},
    };
    for (const auto& row : rows) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.widget);
        ASSERT_NE(read, nullptr);
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(read->role(), row.role);
        EXPECT_EQ(read->text(QAccessible::Name), row.name);
        EXPECT_EQ(read->text(QAccessible::Value), row.value);
    }
    // What a combo box shows chosen goes over AT-SPI as its description and its text, kept as the
    // choice changes (the bridge hands over no value of a combo box).
    const auto readBeside = [](QWidget* widget) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        QAccessibleTextInterface* text = read->textInterface();
        return read->text(QAccessible::Description) + u'|' + (text ? text->text(0, text->characterCount()) : QString());
    };
    EXPECT_EQ(readBeside(picker), QStringLiteral("Unset|Unset"));
    EXPECT_EQ(readBeside(labelled), QStringLiteral("Unset|Unset"));
    picker->setCurrentIndex(1);
    EXPECT_EQ(readBeside(picker), QStringLiteral("LTE|LTE"));
    picker->setToolTip(QStringLiteral("The network the status bar shows"));
    EXPECT_EQ(readBeside(picker), QStringLiteral("LTE, The network the status bar shows|LTE"));
    // The list a combo box opens is what Press opens.
    window.show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(picker);
    read->actionInterface()->doAction(press);
    EXPECT_TRUE(picker->view()->isVisible());
    EXPECT_TRUE(read->state().expanded);
    picker->hidePopup();
}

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

// A label named apart from what it shows (a statistic by its caption) reads what it shows after its
// name; one whose name says it already, whole or shortened, reads nothing more. A line between
// sections reads as a separator, not as a frame (a window to a screen reader).
TEST(AccessibleControls, aStatisticReadsItsValueBesideItsCaptionAndALineReadsAsASeparator)
{
    installAccessibleControls();
    struct Row {
        const char* name;
        QString shown;
        QString accessibleName;
        QString readName;
        QString readDescription;
    };
    const Row rows[] = {
        {"statistic", QStringLiteral("\u2248 267 m"), QStringLiteral("Distance"), QStringLiteral("Distance"),
         QStringLiteral("\u2248 267 m")},
        {"plain text", QStringLiteral("3 points"), QString(), QStringLiteral("3 points"), QString()},
        {"a name that says it", QStringLiteral("Lisbon"), QStringLiteral("City: Lisbon"), QStringLiteral("City: Lisbon"),
         QString()},
        {"a shortened text, named whole", QStringLiteral("Quarterly rep\u2026 crew"),
         QStringLiteral("Quarterly report for the regional crew"), QStringLiteral("Quarterly report for the regional crew"),
         QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QLabel label(row.shown);
        label.setAccessibleName(row.accessibleName);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&label);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::StaticText);
        EXPECT_EQ(read->text(QAccessible::Name), row.readName);
        EXPECT_EQ(read->text(QAccessible::Description), row.readDescription);
    }
    QFrame line;
    line.setFrameShape(QFrame::HLine);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&line);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Separator);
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


// The objects of a window that read as focused.
QStringList focusedObjects(QWidget& window)
{
    QStringList found;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* read) {
        if (!read)
            return;
        if (read->state().focused)
            found << QString::fromLatin1(read->object() ? read->object()->metaObject()->className() : "?") + u' '
                    + read->text(QAccessible::Name);
        for (int i = 0; i < read->childCount(); ++i)
            walk(read->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return found;
}

// A screen reader hears one focused object: an alert's button after Tab, not its button box too,
// and a text field, not its viewport too.
TEST(AccessibleControls, onlyTheControlWithTheKeyboardReadsAsFocused)
{
    installAccessibleControls();
    QMessageBox alert;
    alert.setText(QStringLiteral("Uninstall Weather?"));
    QPushButton* uninstall = alert.addButton(QStringLiteral("Uninstall"), QMessageBox::DestructiveRole);
    alert.setDefaultButton(alert.addButton(QMessageBox::Cancel));
    alert.show();
    alert.activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return alert.isActiveWindow() && QApplication::focusWidget(); }));
    uninstall->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return uninstall->hasFocus(); }));
    EXPECT_EQ(focusedObjects(alert).join(QStringLiteral(", ")).toStdString(), "QPushButton Uninstall");

    QDialog editor;
    auto* layout = new QHBoxLayout(&editor);
    auto* field = new QPlainTextEdit(&editor);
    field->setAccessibleName(QStringLiteral("Currency value"));
    layout->addWidget(field);
    editor.show();
    editor.activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(focusedObjects(editor).join(QStringLiteral(", ")).toStdString(), "QPlainTextEdit Currency value");
}

} // namespace

// A menu on a real X server (Xvfb with openbox): it takes the keyboard without moving it off the
// button that opened it, and the window stays the active one, so Qt tells a screen reader nothing
// when the menu closes. The button must be heard again, as it has the keyboard, whether the menu was
// left by Escape or an entry was chosen. (Off screen the window is activated anew as the menu goes,
// which tells of the button by itself: only a display shows the fault.)

#include "CopyScenario.h"
#include "HeardFocus.h"
#include "XvfbSession.h"

#include "ui-kit/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

namespace quorvel {
namespace {

const char menuFocusVariable[] = "QUORVEL_MENU_FOCUS_SCENARIO";
// The accessibility bus a screen reader's session runs.
const char atSpiBusLauncher[] = "/usr/libexec/at-spi-bus-launcher";

TEST(MenuFocusTest, TheButtonThatOpenedAMenuIsHeardAgainOnceTheMenuCloses)
{
    for (const char* program : {"Xvfb", "dbus-run-session", atSpiBusLauncher})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    test::XvfbSession session;
    session.start();
    if (testing::Test::HasFatalFailure())
        return;
    session.environment["QT_QPA_PLATFORM"] = "xcb";
    // Accessibility on, as under a screen reader: Qt's bridge turns it on once it reaches the
    // accessibility bus, launched on a session bus of the copy's own.
    session.environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    session.runCopyOfThisProgram(menuFocusVariable, "MenuFocusScenario.*", test::copyDeadlineMs(),
                                 {"dbus-run-session", "--", "sh", "-c",
                                  "\"$0\" --launch-immediately --a11y=1 --screen-reader=1 & exec \"$@\"",
                                  atSpiBusLauncher});
}

// MARK: the scenario, on the server's display

class MenuFocusScenario : public testing::Test {
public:
    void TestBody() override
    {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        Theme::useForApplication();
        QWidget window;
        window.setWindowTitle(QStringLiteral("Console"));
        auto* row = new QHBoxLayout(&window);
        auto* button = new QToolButton(&window);
        button->setText(QStringLiteral("App: All Simulator Logs"));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setFocusPolicy(Qt::StrongFocus);
        QMenu menu(button);
        for (const QString& entry : {QStringLiteral("All Simulator Logs"), QStringLiteral("Notes")})
            menu.addAction(entry);
        button->setMenu(&menu);
        row->addWidget(button);
        row->addWidget(new QLineEdit(&window));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); })) << "the window never became active";
        ASSERT_TRUE(test::spinUntil([] { return QAccessible::isActive(); })) << "accessibility never came on";

        // The keys pressed in the open menu: left by Escape, or its second entry chosen.
        const std::vector<std::pair<const char*, std::vector<Qt::Key>>> ways{
            {"left by Escape", {Qt::Key_Escape}},
            {"an entry chosen", {Qt::Key_Down, Qt::Key_Return}},
        };
        for (const auto& [way, keys] : ways) {
            SCOPED_TRACE(way);
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::spinUntil([&] { return button->hasFocus(); }));
            std::optional<test::HeardFocus> heard;
            heard.emplace();
            QTimer::singleShot(0, &menu, [&menu, keys = keys] {
                for (const Qt::Key key : keys)
                    QTest::keyClick(&menu, key);
            });
            QTest::keyClick(button, Qt::Key_Space);
            ASSERT_TRUE(test::spinUntil([&] { return !menu.isVisible() && !QApplication::activePopupWidget(); }))
                << "the menu stays open";
            EXPECT_TRUE(button->hasFocus());
            EXPECT_EQ(heard->faults().join(u'\n').toStdString(), "");
        }
    }
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool menuFocusScenarioRegistered =
    test::registerCopyScenario<MenuFocusScenario>(menuFocusVariable, "MenuFocusScenario", "Menus");

} // namespace
} // namespace quorvel

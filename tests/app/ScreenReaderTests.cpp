// The program as a screen reader uses it, through the real AT-SPI bus: the program on a private X
// server beside the stand-in's device window, on a D-Bus session of its own with the accessibility
// bus and its registry, read and driven with libatspi as a screen reader reads and drives it.
//
// libatspi's headers come first: GLib's use names that Qt's keywords would take.
#include <atspi/atspi.h>

#include "platform/UserDefaults.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/CrashReportSettingsStore.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#if defined(QUORVEL_EXECUTABLE) && defined(QUORVEL_STANDIN_XCRUN)

namespace quorvel::test {
namespace {

const char* const busLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr std::uint32_t tabKey = 0xff09;
constexpr std::uint32_t returnKey = 0xff0d;
constexpr std::uint32_t escapeKey = 0xff1b;
constexpr std::uint32_t downKey = 0xff54;
constexpr std::uint32_t backspaceKey = 0xff08;

// An accessible object of the bus, let go of when it goes.
using Accessible = std::unique_ptr<AtspiAccessible, decltype(&g_object_unref)>;

Accessible hold(AtspiAccessible* accessible)
{
    return Accessible(accessible, &g_object_unref);
}

QString textOf(gchar* text)
{
    const QString read = QString::fromUtf8(text);
    g_free(text);
    return read;
}

QString nameOf(AtspiAccessible* accessible)
{
    return textOf(atspi_accessible_get_name(accessible, nullptr));
}

// What a screen reader reads of an object beside its name: its description, then the text of its
// Text interface, where it has one.
QString readBesideName(AtspiAccessible* accessible)
{
    QString read = textOf(atspi_accessible_get_description(accessible, nullptr));
    if (AtspiText* text = atspi_accessible_get_text_iface(accessible)) {
        read += u'|' + textOf(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
    }
    return read;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

// The first shown object at or below `accessible` that `matches`, depth first; a new reference.
Accessible findBelow(AtspiAccessible* accessible, const std::function<bool(AtspiAccessible*)>& matches, int depth = 0)
{
    if (!accessible || depth > 64 || !hasState(accessible, ATSPI_STATE_SHOWING))
        return hold(nullptr);
    if (matches(accessible))
        return hold(static_cast<AtspiAccessible*>(g_object_ref(accessible)));
    const int count = atspi_accessible_get_child_count(accessible, nullptr);
    for (int i = 0; i < count; ++i) {
        Accessible child = hold(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (Accessible found = findBelow(child.get(), matches, depth + 1))
            return found;
    }
    return hold(nullptr);
}

// What a screen reader finds below `accessible`, one line per object, for a failure.
QString outline(AtspiAccessible* accessible, int depth = 0)
{
    if (!accessible || depth > 12)
        return {};
    QString line = QString(2 * depth, u' ') + textOf(atspi_accessible_get_role_name(accessible, nullptr)) + " \""
        + nameOf(accessible) + "\"" + (hasState(accessible, ATSPI_STATE_SHOWING) ? "" : " (not showing)") + "\n";
    const int count = std::min(atspi_accessible_get_child_count(accessible, nullptr), 40);
    for (int i = 0; i < count; ++i) {
        Accessible child = hold(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        line += outline(child.get(), depth + 1);
    }
    return line;
}

std::function<bool(AtspiAccessible*)> withRole(AtspiRole role, const QString& name, bool prefix = false)
{
    return [=](AtspiAccessible* accessible) {
        if (atspi_accessible_get_role(accessible, nullptr) != role)
            return false;
        const QString read = nameOf(accessible);
        return prefix ? read.startsWith(name) : read == name;
    };
}

// Does the named action as a screen reader does: by its index among the object's actions.
::testing::AssertionResult doAction(AtspiAccessible* accessible, const QString& name)
{
    AtspiAction* action = atspi_accessible_get_action_iface(accessible);
    if (!action)
        return ::testing::AssertionFailure() << "no actions";
    QStringList offered;
    const int count = atspi_action_get_n_actions(action, nullptr);
    for (int i = 0; i < count; ++i)
        offered << textOf(atspi_action_get_action_name(action, i, nullptr));
    const qsizetype index = offered.indexOf(name);
    GError* error = nullptr;
    const bool done = index >= 0 && atspi_action_do_action(action, int(index), &error);
    g_object_unref(action);
    if (error) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        return ::testing::AssertionFailure() << message.toStdString();
    }
    if (!done)
        return ::testing::AssertionFailure() << "offers " << offered.join(", ").toStdString();
    return ::testing::AssertionSuccess();
}

// Waits for what the bus reports, letting libatspi see its messages meanwhile.
bool waitFor(const std::function<bool()>& condition)
{
    return spinUntil([&] {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        return condition();
    });
}

// The keyboard given to the object, as a screen reader gives it.
bool grabKeyboard(AtspiAccessible* accessible)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component)
        return false;
    const bool grabbed = atspi_component_grab_focus(component, nullptr);
    g_object_unref(component);
    return grabbed;
}

// What a screen reader says as the keyboard moves: each object the program reports focused, as its
// role and name read when the report came.
class FocusReports {
public:
    FocusReports()
        : m_listener(atspi_event_listener_new(&FocusReports::heard, this, nullptr), &g_object_unref)
    {
        atspi_event_listener_register(m_listener.get(), "object:state-changed:focused", nullptr);
    }
    ~FocusReports() { atspi_event_listener_deregister(m_listener.get(), "object:state-changed:focused", nullptr); }
    FocusReports(const FocusReports&) = delete;
    FocusReports& operator=(const FocusReports&) = delete;

    // "role \"name\"", one a report, oldest first.
    const QStringList& heard() const { return m_heard; }

private:
    static void heard(AtspiEvent* event, void* self)
    {
        if (event->detail1 == 1 && event->source)
            static_cast<FocusReports*>(self)->m_heard
                << textOf(atspi_accessible_get_role_name(event->source, nullptr)) + " \"" + nameOf(event->source)
                    + "\"";
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    std::unique_ptr<AtspiEventListener, decltype(&g_object_unref)> m_listener;
    QStringList m_heard;
};

// The phone's window shown, the program beside it.
class ScreenReader : public PhoneWindowTest {
protected:
    void SetUp() override
    {
        if (!QFileInfo(QString::fromLatin1(busLauncher)).isExecutable())
            GTEST_SKIP() << "at-spi2-core is not installed";
        PhoneWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_environment = m_session.environment;
        {
            // Both questions answered: no window asks them.
            UserDefaults defaults(QFile::decodeName(m_environment["XDG_CONFIG_HOME"]) + "/Quorvel/Quorvel.plist");
            defaults.setBoolean(AnalyticsSettingsStore::enabledKey, false);
            defaults.setBoolean(CrashReportSettingsStore::enabledKey, false);
        }

        // A session bus of its own, and on it the accessibility bus with its registry.
        const QString socket = m_session.filePath(QStringLiteral("session-bus"));
        const QByteArray address = "unix:path=" + QFile::encodeName(socket);
        m_sessionBus = ChildProcess::start({"dbus-daemon", "--session", "--nofork", "--address=" + address},
                                           m_environment);
        ASSERT_TRUE(m_sessionBus) << "dbus-daemon did not start";
        // The socket's file exists a moment before the bus accepts on it: listening means a connection took.
        QDBusConnection session(m_connection);
        ASSERT_TRUE(spinUntil([&] {
            if (!QFileInfo::exists(socket))
                return false;
            QDBusConnection::disconnectFromBus(m_connection);
            session = QDBusConnection::connectToBus(QString::fromUtf8(address), m_connection);
            return session.isConnected();
        })) << "the session bus never listened";
        m_environment["DBUS_SESSION_BUS_ADDRESS"] = address;
        m_busLauncher = ChildProcess::start({busLauncher, "--launch-immediately"}, m_environment);
        ASSERT_TRUE(m_busLauncher) << "at-spi-bus-launcher did not start";
        // Asked only once the launcher answers for it: asking earlier would have the bus start another.
        ASSERT_TRUE(spinUntil([&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }))
            << "at-spi-bus-launcher never took its name";
        QString accessibilityBus;
        ASSERT_TRUE(spinUntil([&] {
            const QDBusReply<QString> reply = session.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                QStringLiteral("GetAddress")));
            accessibilityBus = reply.isValid() ? reply.value() : QString();
            return !accessibilityBus.isEmpty();
        })) << "the accessibility bus never came";

        // The program, telling the bus what it shows.
        m_environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        m_quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, m_environment);
        ASSERT_TRUE(m_quorvel) << "the program did not start";

        // This process reads it as a screen reader does; every call may wait as long as a test does.
        qputenv("AT_SPI_BUS_ADDRESS", accessibilityBus.toUtf8());
        ASSERT_EQ(atspi_init(), 0);
        m_atspiStarted = true;
        atspi_set_timeout(hangDeadlineMs(), hangDeadlineMs());
        m_desktop = hold(atspi_get_desktop(0));
        ASSERT_TRUE(m_desktop);
        // Every answer read afresh: what the program shows changes under the test.
        atspi_accessible_set_cache_mask(m_desktop.get(), ATSPI_CACHE_NONE);
        ASSERT_TRUE(waitFor([&] {
            const int count = atspi_accessible_get_child_count(m_desktop.get(), nullptr);
            for (int i = 0; i < count && !m_program; ++i) {
                Accessible application = hold(atspi_accessible_get_child_at_index(m_desktop.get(), i, nullptr));
                if (application && nameOf(application.get()) == QStringLiteral("Quorvel"))
                    m_program = std::move(application);
            }
            return bool(m_program);
        })) << "the program never joined the accessibility bus";
    }

    void TearDown() override
    {
        m_program.reset();
        m_desktop.reset();
        if (m_atspiStarted)
            atspi_exit();
        QDBusConnection::disconnectFromBus(m_connection);
        m_quorvel.reset();
        m_busLauncher.reset();
        m_sessionBus.reset();
        PhoneWindowTest::TearDown();
    }

    // The first shown object of the program that matches, once there is one.
    Accessible await(const std::function<bool(AtspiAccessible*)>& matches, const char* what)
    {
        return awaitBelow(m_program.get(), matches, what);
    }

    // The first shown object below `accessible` that matches, once there is one; a failure shows
    // what a screen reader finds there.
    Accessible awaitBelow(AtspiAccessible* accessible, const std::function<bool(AtspiAccessible*)>& matches,
                          const char* what)
    {
        Accessible found = hold(nullptr);
        EXPECT_TRUE(waitFor([&] { return bool(found = findBelow(accessible, matches)); }))
            << what << " never showed in:\n"
            << outline(accessible).toStdString();
        return found;
    }

    // Presses the tool's tile as a screen reader does; its panel, once shown.
    Accessible openTool(const QString& title)
    {
        Accessible tile = await(withRole(ATSPI_ROLE_PUSH_BUTTON, title), "the tile");
        EXPECT_TRUE(tile && doAction(tile.get(), QStringLiteral("Press")));
        return tile ? await(withRole(ATSPI_ROLE_FRAME, title), "the panel") : hold(nullptr);
    }

    // The Sandbox opened as a screen reader does, Weather chosen from the app picker by keyboard:
    // the panel and its list of items, once shown.
    std::pair<Accessible, Accessible> openWeathersSandbox(XTestClient& keyboard, const FocusReports& focus)
    {
        Accessible panel = openTool(QStringLiteral("Sandbox"));
        Accessible apps = panel ? awaitBelow(panel.get(), withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Target app")),
                                             "the app picker")
                                : hold(nullptr);
        if (!apps || !doAction(apps.get(), QStringLiteral("Press")))
            return {std::move(panel), hold(nullptr)};
        // The menu is out of the tree: the keys go down its list until Weather is heard.
        const QString weather = QStringLiteral("list item \"Weather\"");
        for (int step = 0; step < 8 && !focus.heard().contains(weather); ++step) {
            const qsizetype before = focus.heard().size();
            if (!keyboard.pressChord({downKey}))
                break;
            waitFor([&] { return focus.heard().size() > before; });
        }
        EXPECT_TRUE(focus.heard().contains(weather)) << focus.heard().join(", ").toStdString();
        if (!focus.heard().contains(weather) || !keyboard.pressChord({returnKey}))
            return {std::move(panel), hold(nullptr)};
        Accessible items =
            awaitBelow(panel.get(), withRole(ATSPI_ROLE_LIST, QStringLiteral("Sandbox items")), "the sandbox's list");
        return {std::move(panel), std::move(items)};
    }

    // Opens Workspaces' editor for a new workspace as a screen reader does; its panel, and its
    // Initial Tool picker once shown.
    std::pair<Accessible, Accessible> openWorkspaceEditor()
    {
        Accessible panel = openTool(QStringLiteral("Workspaces"));
        Accessible add = panel ? awaitBelow(panel.get(), withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("New")), "New")
                               : hold(nullptr);
        if (!add || !doAction(add.get(), QStringLiteral("Press")))
            return {std::move(panel), hold(nullptr)};
        Accessible picker = awaitBelow(panel.get(), withRole(ATSPI_ROLE_COMBO_BOX, QStringLiteral("Initial Tool")),
                                       "the Initial Tool picker");
        return {std::move(panel), std::move(picker)};
    }

    const QString m_connection = QStringLiteral("screen-reader-session");
    QMap<QByteArray, QByteArray> m_environment;
    std::optional<ChildProcess> m_sessionBus;
    std::optional<ChildProcess> m_busLauncher;
    std::optional<ChildProcess> m_quorvel;
    Accessible m_desktop = hold(nullptr);
    Accessible m_program = hold(nullptr);
    bool m_atspiStarted = false;
};

TEST_F(ScreenReader, pressesAToolbarTileToOpenTheToolChoosesAnAppAndOpensAPickersMenu)
{
    Accessible panel = openTool(QStringLiteral("Apps"));
    ASSERT_TRUE(panel);
    Accessible list = awaitBelow(panel.get(), withRole(ATSPI_ROLE_LIST, QStringLiteral("Apps")), "the list of apps");
    ASSERT_TRUE(list);
    Accessible tile = await(withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Apps")), "the Apps tile");
    EXPECT_TRUE(tile && hasState(tile.get(), ATSPI_STATE_CHECKED)) << "the tile of the open tool reads as selected";

    const auto notes = withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Notes, "), true);
    Accessible row = awaitBelow(list.get(), notes, "the row for Notes");
    ASSERT_TRUE(row);
    EXPECT_FALSE(hasState(row.get(), ATSPI_STATE_SELECTED));
    ASSERT_TRUE(doAction(row.get(), QStringLiteral("Toggle")));
    // The list is read anew once the choice shows.
    EXPECT_TRUE(waitFor([&] {
        Accessible chosen = findBelow(list.get(), notes);
        return chosen && hasState(chosen.get(), ATSPI_STATE_SELECTED);
    })) << "the row never read as selected";

    // A button whose click opens its menu opens it on Press too (its menu, a window apart, is
    // told by the button's state).
    Accessible defaults = openTool(QStringLiteral("UserDefaults"));
    ASSERT_TRUE(defaults);
    Accessible picker =
        awaitBelow(defaults.get(), withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Target app")), "the app picker");
    ASSERT_TRUE(picker);
    EXPECT_FALSE(hasState(picker.get(), ATSPI_STATE_EXPANDED));
    ASSERT_TRUE(doAction(picker.get(), QStringLiteral("Press")));
    EXPECT_TRUE(waitFor([&] { return hasState(picker.get(), ATSPI_STATE_EXPANDED); })) << "the menu never opened";
}

// Tab in a confirmation reads each of its buttons by its title, the one that deletes too.
TEST_F(ScreenReader, readsEachButtonOfAConfirmationAsTabReachesIt)
{
    FocusReports focus;
    Accessible apps = openTool(QStringLiteral("Apps"));
    ASSERT_TRUE(apps);
    Accessible list = awaitBelow(apps.get(), withRole(ATSPI_ROLE_LIST, QStringLiteral("Apps")), "the list of apps");
    ASSERT_TRUE(list);
    const auto notes = withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Notes, "), true);
    Accessible row = awaitBelow(list.get(), notes, "the row for Notes");
    ASSERT_TRUE(row && doAction(row.get(), QStringLiteral("Toggle")));
    Accessible uninstall =
        awaitBelow(apps.get(), withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Uninstall\u2026")), "Uninstall\u2026");
    ASSERT_TRUE(uninstall && doAction(uninstall.get(), QStringLiteral("Press")));
    Accessible box = await(withRole(ATSPI_ROLE_ALERT, QStringLiteral("Uninstall Notes"), true), "the confirmation");
    ASSERT_TRUE(box);
    const QString cancel = QStringLiteral("push button \"Cancel\"");
    ASSERT_TRUE(waitFor([&] { return focus.heard().contains(cancel); }))
        << "Cancel, the default, never read as focused: " << focus.heard().join(", ").toStdString();

    XTestClient keyboard(m_session.display());
    ASSERT_TRUE(keyboard.isConnected());
    const qsizetype before = focus.heard().size();
    ASSERT_TRUE(keyboard.pressChord({tabKey}));
    ASSERT_TRUE(waitFor([&] { return focus.heard().size() > before && focus.heard().last() != cancel; }))
        << "Tab moved nothing a screen reader hears: " << focus.heard().join(", ").toStdString();
    EXPECT_EQ(focus.heard().last(), QStringLiteral("push button \"Uninstall\""))
        << "heard: " << focus.heard().mid(before).join(", ").toStdString();
}

// An open picker's list reads under the picker's name, each entry by its text.
TEST_F(ScreenReader, readsAnOpenPickersListByThePickersNameAndItsEntriesByTheirTexts)
{
    auto [panel, picker] = openWorkspaceEditor();
    ASSERT_TRUE(picker && doAction(picker.get(), QStringLiteral("Press")));
    ASSERT_TRUE(waitFor([&] { return hasState(picker.get(), ATSPI_STATE_EXPANDED); })) << "the list never opened";
    // Where a screen reader meets it: below the picker, and as the window of its own it shows in.
    Accessible list = awaitBelow(picker.get(), withRole(ATSPI_ROLE_LIST, QStringLiteral("Initial Tool")),
                                 "the picker's list, named after it");
    ASSERT_TRUE(list);
    EXPECT_TRUE(findBelow(m_program.get(), [&](AtspiAccessible* each) {
        return atspi_accessible_get_role(each, nullptr) == ATSPI_ROLE_LIST && nameOf(each).isEmpty();
    }) == nullptr) << "an unnamed list shows:\n" << outline(m_program.get()).toStdString();
    for (const QString& entry : {QStringLiteral("None"), QStringLiteral("Apps"), QStringLiteral("Workspaces")})
        EXPECT_TRUE(awaitBelow(list.get(), withRole(ATSPI_ROLE_LIST_ITEM, entry), "an entry"))
            << entry.toStdString() << " is not read";
}

// A picker reads what it sets as its name and what it shows chosen after it (Qt's bridge hands a
// combo box's value to no one: its description and its text do), also once the choice changes; a
// toggle reads as a check box, whose off state a screen reader reads (the bridge knows no toggle
// button and leaves out "checkable").
TEST_F(ScreenReader, readsWhatEachPickerShowsChosenAndTheStateOfEachToggle)
{
    auto [panel, picker] = openWorkspaceEditor();
    ASSERT_TRUE(picker);
    EXPECT_EQ(readBesideName(picker.get()), QStringLiteral("None|None"));
    for (const QString& name : {QStringLiteral("Appearance"), QStringLiteral("Location"), QStringLiteral("Scenario")}) {
        Accessible each = awaitBelow(panel.get(), withRole(ATSPI_ROLE_COMBO_BOX, name), "a picker");
        EXPECT_TRUE(each && !readBesideName(each.get()).startsWith(u'|'))
            << name.toStdString() << " reads nothing beside its name";
    }
    ASSERT_TRUE(doAction(picker.get(), QStringLiteral("Press")));
    ASSERT_TRUE(waitFor([&] { return hasState(picker.get(), ATSPI_STATE_EXPANDED); })) << "the list never opened";
    XTestClient keyboard(m_session.display());
    ASSERT_TRUE(keyboard.isConnected());
    ASSERT_TRUE(keyboard.pressChord({downKey}));
    ASSERT_TRUE(keyboard.pressChord({returnKey}));
    EXPECT_TRUE(waitFor([&] { return readBesideName(picker.get()) == QStringLiteral("Files|Files"); }))
        << "after a new choice it reads \"" << readBesideName(picker.get()).toStdString() << "\"";

    Accessible pin = awaitBelow(panel.get(), withRole(ATSPI_ROLE_CHECK_BOX, QStringLiteral("Open Files")),
                                "the Quick Action toggle for Open Files");
    EXPECT_TRUE(pin && !hasState(pin.get(), ATSPI_STATE_CHECKED));
    Accessible console = openTool(QStringLiteral("Console"));
    ASSERT_TRUE(console);
    Accessible level =
        awaitBelow(console.get(), withRole(ATSPI_ROLE_CHECK_BOX, QStringLiteral("Debug")), "the Debug level filter");
    ASSERT_TRUE(level);
    EXPECT_TRUE(hasState(level.get(), ATSPI_STATE_CHECKED));
    ASSERT_TRUE(doAction(level.get(), QStringLiteral("Toggle")));
    EXPECT_TRUE(waitFor([&] { return !hasState(level.get(), ATSPI_STATE_CHECKED); })) << "the filter never read as off";
}

// Opening a picker tells a screen reader of named objects only, and of the entry the keyboard is on
// last: a combo box's list, and a menu that holds a list (the simulator picker).
TEST_F(ScreenReader, opensAPickerOnItsChoiceAndAnnouncesNothingUnnamed)
{
    XTestClient keyboard(m_session.display());
    ASSERT_TRUE(keyboard.isConnected());
    FocusReports focus;
    const auto opens = [&](AtspiAccessible* picker, const QString& entry) {
        const qsizetype before = focus.heard().size();
        ASSERT_TRUE(doAction(picker, QStringLiteral("Press")));
        EXPECT_TRUE(waitFor([&] { return focus.heard().size() > before && focus.heard().last() == entry; }))
            << "the last heard is not " << entry.toStdString() << ": "
            << focus.heard().mid(before).join(", ").toStdString();
        for (const QString& heard : focus.heard().mid(before))
            EXPECT_FALSE(heard.endsWith(QStringLiteral("\"\""))) << "heard an unnamed " << heard.toStdString();
        ASSERT_TRUE(keyboard.pressChord({escapeKey}));
        ASSERT_TRUE(waitFor([&] { return !hasState(picker, ATSPI_STATE_EXPANDED); })) << "it never closed";
    };

    auto [panel, combo] = openWorkspaceEditor();
    ASSERT_TRUE(combo);
    ASSERT_NO_FATAL_FAILURE(opens(combo.get(), QStringLiteral("list item \"None\"")));

    Accessible apps = openTool(QStringLiteral("Apps"));
    ASSERT_TRUE(apps);
    Accessible simulator =
        awaitBelow(apps.get(), withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Target simulator")), "the simulator picker");
    ASSERT_TRUE(simulator);
    // Its value names the simulator it shows chosen: the list opens on it.
    const QString chosen = textOf(atspi_accessible_get_description(simulator.get(), nullptr));
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_NO_FATAL_FAILURE(opens(simulator.get(), QStringLiteral("list item \"") + chosen + u'"'));
}

// Backspace up to the container's root is heard as the folder left, the row the list's keyboard is
// on, without an arrow pressed first.
TEST_F(ScreenReader, hearsTheFolderBackspaceLeft)
{
    XTestClient keyboard(m_session.display());
    ASSERT_TRUE(keyboard.isConnected());
    FocusReports focus;
    const auto [sandbox, items] = openWeathersSandbox(keyboard, focus);
    ASSERT_TRUE(items);
    Accessible library = awaitBelow(items.get(), withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Library")), "Library");
    ASSERT_TRUE(library && doAction(library.get(), QStringLiteral("Press")));
    ASSERT_TRUE(awaitBelow(items.get(), withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Preferences")), "its rows"));
    ASSERT_TRUE(grabKeyboard(items.get()));
    ASSERT_TRUE(waitFor([&] { return hasState(items.get(), ATSPI_STATE_FOCUSED); })) << "the list never took the keyboard";

    const qsizetype before = focus.heard().size();
    ASSERT_TRUE(keyboard.pressChord({backspaceKey}));
    EXPECT_TRUE(waitFor([&] {
        return focus.heard().size() > before && focus.heard().last() == QStringLiteral("list item \"Library\"");
    })) << "heard since Backspace: " << focus.heard().mid(before).join(", ").toStdString();
}

// In the data inspector's tree each focus event names the row the keyboard is on, when the tree
// takes the keyboard and as the arrows move it; the row reads as selected.
TEST_F(ScreenReader, readsTheInspectorsTreeRowTheKeyboardIsOn)
{
    XTestClient keyboard(m_session.display());
    ASSERT_TRUE(keyboard.isConnected());
    FocusReports focus;
    const auto [sandbox, items] = openWeathersSandbox(keyboard, focus);
    ASSERT_TRUE(items);
    Accessible documents = awaitBelow(items.get(), withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("Documents")), "Documents");
    ASSERT_TRUE(documents && doAction(documents.get(), QStringLiteral("Press")));
    Accessible file = awaitBelow(items.get(), withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("forecast.json"), true),
                                 "forecast.json");
    ASSERT_TRUE(file && doAction(file.get(), QStringLiteral("Select")));
    Accessible inspect = awaitBelow(sandbox.get(), withRole(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Inspect Data\u2026")),
                                    "Inspect Data\u2026");
    ASSERT_TRUE(inspect && doAction(inspect.get(), QStringLiteral("Press")));
    Accessible sheet = await(withRole(ATSPI_ROLE_DIALOG, QStringLiteral("forecast.json")), "the inspector");
    ASSERT_TRUE(sheet);
    Accessible tree = awaitBelow(sheet.get(), withRole(ATSPI_ROLE_TREE, QStringLiteral("Values")), "the value tree");
    ASSERT_TRUE(tree);
    ASSERT_TRUE(awaitBelow(tree.get(), withRole(ATSPI_ROLE_LIST_ITEM, QStringLiteral("city")), "its rows"));

    // The row that reads as focused, and whether it also reads as selected.
    const auto keyboardRow = [&] {
        Accessible row = findBelow(tree.get(), [](AtspiAccessible* each) {
            return atspi_accessible_get_role(each, nullptr) == ATSPI_ROLE_LIST_ITEM
                && hasState(each, ATSPI_STATE_FOCUSED);
        });
        return row && hasState(row.get(), ATSPI_STATE_SELECTED) ? QStringLiteral("list item \"") + nameOf(row.get()) + u'"'
                                                               : QString();
    };
    ASSERT_TRUE(grabKeyboard(tree.get()));
    ASSERT_TRUE(waitFor([&] { return !keyboardRow().isEmpty() && focus.heard().last() == keyboardRow(); }))
        << "the tree took the keyboard on " << keyboardRow().toStdString() << ", but the last heard is "
        << focus.heard().join(", ").toStdString();
    for (int step = 0; step < 3; ++step) {
        const QString before = keyboardRow();
        ASSERT_TRUE(keyboard.pressChord({downKey}));
        EXPECT_TRUE(waitFor([&] { return keyboardRow() != before && focus.heard().last() == keyboardRow(); }))
            << "the keyboard is on " << keyboardRow().toStdString() << ", the last heard is "
            << focus.heard().join(", ").toStdString();
    }
}

} // namespace
} // namespace quorvel::test

#endif

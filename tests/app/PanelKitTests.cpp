/*
 * Checks the simulator picker and the target context that holds it, by feeding them made-up simctl
 * answers and reading back what the widgets show. Device lists go into a fake runner, a discovery
 * refresh carries them into the service, and widgets built on a shared fake selection draw from
 * both. A choice travels the other way: a row click or key press sets the selection's UDID, and
 * the picker redraws from it. Most cases therefore refresh the devices and set the selection
 * before building the widget, while a few keep the widget alive to watch it follow a later change.
 */
#include "AppFakes.h"

#include "selection/SimulatorPicker.h"
#include "selection/TargetContext.h"
#include "ui-kit/Theme.h"

#include "RunEventsUntil.h"

#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <QLineEdit>

#include <cerrno>
#include <cstring>
#include <functional>

namespace quorvel {
namespace {

using namespace test;

// The named colours as the application's palette resolves them (not before it exists).
QColor orange()
{
    return Theme::color(NamedColor::orange, QPalette());
}
QColor green()
{
    return Theme::color(NamedColor::green, QPalette());
}

// MARK: simulator picker

class PickerFixture : public ::testing::Test {
protected:
    // Declaration order matters: members are initialised top to bottom, discovery takes its
    // closure from runner, and selection is built on discovery.
    FakeRunner runner;
    SimulatorDiscoveryService discovery{SimctlClient{runner.closure()}};
    FakeSelection selection{discovery};

    // Returns only once the refresh has finished, so a picker built next sees the new list, and
    // one already alive can be checked straight after the call.
    void devices(const QList<Device>& list)
    {
        runner.setDevices(list);
        await(discovery.refresh());
    }

    // The menu's rows: the list's, or the menu's own entries when there is no list.
    static QStringList rows(const SimulatorPicker& picker)
    {
        QStringList texts;
        // A null list means the menu holds plain actions instead, as it does when a chosen
        // simulator is shut down and nothing else is booted.
        if (const QListView* list = picker.list()) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                // Folding the check state into the text lets one string comparison cover both the
                // label and which row is ticked, as in "✓ iPhone 15 — iOS 17.5".
                texts << (index.data(Qt::CheckStateRole) == Qt::Checked ? "✓ " : "") + index.data().toString();
            }
            return texts;
        }
        // The suffix proves that an entry such as "No booted simulator" cannot be picked, which
        // its text alone would not show.
        for (QAction* action : picker.menu()->actions())
            texts << (action->isChecked() ? "✓ " : "") + action->text() + (action->isEnabled() ? "" : " (disabled)");
        return texts;
    }

    // Chooses a row as a click on it does.
    static void choose(const SimulatorPicker& picker, int row)
    {
        // Emits the view's own signal without opening the menu. The picker must have a list here,
        // since the pointer is not checked.
        emit picker.list()->clicked(picker.list()->model()->index(row, 0));
    }
};

TEST_F(PickerFixture, eachStatusShowsItsTitleSubtitleDotHintAndRows)
{
    struct Row {
        const char* name;
        QList<Device> devices;
        // Empty means nothing is chosen; a UDID that matches no device, such as "gone", stands for
        // a deleted simulator.
        std::optional<QString> chosen;
        QString title;
        // Empty means the label must not exist at all, which is different from a label with empty
        // text. The hint below follows the same rule.
        std::optional<QString> subtitle;
        QColor dot;
        std::optional<QString> hint;
        QStringList rows;
    };
    const QString needsChoiceHint = "Multiple simulators are booted — choose one.";
    const QString lostHint = "The chosen simulator is no longer booted. Boot it again or choose another.";
    // A device given only a UDID and a name counts as booted on iOS 17.5, so only shut-down ones
    // spell out runtime and state. Two devices both called "iPhone 15" are told apart by the last
    // four characters of the UDID: B-2222 gives "iPhone 15 · …2222". A shut-down device leaves the
    // rows but still lends its name to the title, whereas a deleted one leaves "Unavailable
    // simulator".
    const std::vector<Row> table{
        {"two booted, nothing chosen",
         {{"A-1111", "iPad Air"}, {"B-2222", "iPhone 15"}},
         std::nullopt,
         "Choose a simulator",
         QString("2 booted"),
         orange(),
         needsChoiceHint,
         {"iPad Air — iOS 17.5", "iPhone 15 — iOS 17.5"}},
        {"one chosen and booted",
         {{"A-1111", "iPhone 15"}},
         QString("A-1111"),
         "iPhone 15",
         QString("iOS 17.5"),
         green(),
         std::nullopt,
         {"✓ iPhone 15 — iOS 17.5"}},
        {"alike devices",
         {{"A-1111", "iPhone 15"}, {"B-2222", "iPhone 15"}},
         QString("B-2222"),
         "iPhone 15 · …2222",
         QString("iOS 17.5"),
         green(),
         std::nullopt,
         {"iPhone 15 · …1111 — iOS 17.5", "✓ iPhone 15 · …2222 — iOS 17.5"}},
        {"chosen one shut down",
         {{"A-1111", "iPhone 15", "iOS-17-5", "Shutdown"}, {"B-2222", "iPad Air"}},
         QString("A-1111"),
         "iPhone 15",
         QString("iOS 17.5 · not booted"),
         orange(),
         lostHint,
         {"iPad Air — iOS 17.5"}},
        {"chosen one deleted",
         {{"B-2222", "iPad Air"}},
         QString("gone"),
         "Unavailable simulator",
         QString("not booted"),
         orange(),
         lostHint,
         {"iPad Air — iOS 17.5"}},
        {"chosen one shut down, nothing booted",
         {{"A-1111", "iPhone 15", "iOS-17-5", "Shutdown"}},
         QString("A-1111"),
         "iPhone 15",
         QString("iOS 17.5 · not booted"),
         orange(),
         lostHint,
         {"No booted simulator (disabled)"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        devices(row.devices);
        selection.udid = row.chosen;
        SimulatorPicker picker(selection);
        // An assertion rather than an expectation, because the lines below dereference the title
        // label and the button. A failure ends the whole test, so later table rows do not run.
        ASSERT_TRUE(picker.showsMenu());
        EXPECT_EQ(picker.titleLabel()->text(), row.title);
        EXPECT_EQ(picker.subtitleLabel() ? std::optional<QString>(picker.subtitleLabel()->text()) : std::nullopt,
                  row.subtitle);
        EXPECT_EQ(picker.dotColor(), row.dot);
        EXPECT_EQ(picker.hintLabel() ? std::optional<QString>(picker.hintLabel()->text()) : std::nullopt, row.hint);
        EXPECT_EQ(rows(picker), row.rows);
        EXPECT_EQ(picker.button()->accessibleName(), "Target simulator");
        // The description joins title and subtitle with a comma, for example "Choose a simulator,
        // 2 booted", and is the title alone when there is no subtitle.
        EXPECT_EQ(picker.button()->accessibleDescription(),
                  row.subtitle ? row.title + ", " + *row.subtitle : row.title);
    }
}

// While the device list cannot be read, nobody knows whether the chosen simulator is booted: the
// hint says what went wrong instead, with Try Again, and goes once the list is read again.
TEST(SimulatorPickerListing, anUnreadableDeviceListSaysWhyRatherThanNoLongerBooted)
{
    struct Case {
        const char* name;
        std::function<ProcessRunner::Result()> answer;
        QString hint;
    };
    // Three ways for a listing to fail: output that stops in the middle of the JSON, a launch that
    // fails with EMFILE, and a timeout whose 15 reappears in the hint as "15 s".
    const Case cases[] = {
        {"a truncated list",
         [] {
             ProcessRunner::Output truncated;
             truncated.stdoutData = R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-17-5": [{"udid")";
             return ProcessRunner::Result(truncated);
         },
         "simctl's device list could not be read: The data isn't valid JSON."},
        {"out of descriptors",
         [] {
             return ProcessRunner::Result(std::unexpected(ProcessRunnerError(
                 ProcessRunnerError::LaunchFailed{QString::fromLocal8Bit(std::strerror(EMFILE)), EMFILE})));
         },
         "Too many files are open; close some panels and try again."},
        {"simctl not answering",
         [] { return ProcessRunner::Result(std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{15}))); },
         "simctl is not answering: no answer within 15 s."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner listed;
        listed.setDevices({{"A-1111", "iPhone 15"}});
        // Shared rather than captured as a plain bool: the runner is copied into the client, and
        // every copy must see the flag change when the test clears it.
        auto failing = std::make_shared<bool>(true);
        const SimctlRunner run = [&c, failing, ok = listed.closure()](ProcessRequest request, std::stop_token stop) {
            if (!*failing)
                return ok(std::move(request), std::move(stop));
            // The result goes in as a parameter because a coroutine copies its parameters into its
            // own frame. A capture would live in the temporary lambda, which is gone by the time a
            // suspended task resumes.
            return [](ProcessRunner::Result result) -> QCoro::Task<ProcessRunner::Result> { co_return result; }(
                c.answer());
        };
        SimulatorDiscoveryService discovery{SimctlClient{run}};
        FakeSelection selection{discovery};
        await(discovery.refresh());
        // The hint must appear with or without a choice. With nothing chosen, the "No booted
        // simulator" caption would be a false claim, since the list was never read.
        for (const std::optional<QString>& chosen : {std::optional<QString>("A-1111"), std::optional<QString>()}) {
            selection.udid = chosen;
            SimulatorPicker picker(selection);
            ASSERT_NE(picker.hintLabel(), nullptr) << (chosen ? "chosen" : "nothing chosen");
            EXPECT_EQ(picker.hintLabel()->text(), c.hint) << (chosen ? "chosen" : "nothing chosen");
            EXPECT_EQ(picker.noBootedLabel(), nullptr) << (chosen ? "chosen" : "nothing chosen");
            ASSERT_NE(picker.tryAgainButton(), nullptr) << (chosen ? "chosen" : "nothing chosen");
            EXPECT_TRUE(picker.tryAgainButton()->isEnabled());
        }
        selection.udid = "A-1111";
        SimulatorPicker picker(selection);
        // The UDID is known but no list has supplied a name, so the title is neutral rather than
        // "Unavailable simulator", which would say the device is gone.
        EXPECT_EQ(picker.titleLabel()->text(), "Chosen simulator");
        EXPECT_EQ(picker.subtitleLabel(), nullptr) << "nothing said of whether it is booted";
        *failing = false;
        // The flag is cleared before the click so that the retry reaches the working runner. The
        // answer arrives through the event loop, hence the wait, which also tolerates a moment
        // without a title label.
        picker.tryAgainButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return picker.titleLabel() && picker.titleLabel()->text() == "iPhone 15"; }));
        EXPECT_EQ(picker.hintLabel(), nullptr);
        EXPECT_EQ(picker.tryAgainButton(), nullptr);
    }
}

// A device exists here but is shut down. With no choice to report on, the picker drops its menu
// and hint and leaves just the caption; a chosen device in the same state keeps the menu.
TEST_F(PickerFixture, nothingBootedAndNothingChosenIsOneCaption)
{
    devices({{"A-1111", "iPhone 15", "iOS-17-5", "Shutdown"}});
    SimulatorPicker picker(selection);
    EXPECT_FALSE(picker.showsMenu());
    ASSERT_NE(picker.noBootedLabel(), nullptr);
    EXPECT_EQ(picker.noBootedLabel()->text(), "No booted simulator");
    EXPECT_EQ(picker.hintLabel(), nullptr);
}

TEST_F(PickerFixture, choosingARowSetsTheSharedSelectionAndRedraws)
{
    devices({{"A-1111", "iPad Air"}, {"B-2222", "iPhone 15"}});
    SimulatorPicker picker(selection);
    choose(picker, 1);
    EXPECT_EQ(selection.udid, "B-2222");
    EXPECT_EQ(picker.titleLabel()->text(), "iPhone 15");
    EXPECT_EQ(rows(picker), (QStringList{"iPad Air — iOS 17.5", "✓ iPhone 15 — iOS 17.5"}));

    devices({{"A-1111", "iPad Air"}}); // the chosen one went away
    // The same picker is still alive and the selection still holds B-2222, so this shows that a
    // refresh alone redraws it.
    EXPECT_EQ(picker.titleLabel()->text(), "Unavailable simulator");
}

// The next widget Tab reaches from `from`.
QWidget* nextStop(QWidget* from)
{
    // The focus chain is a ring, so the walk ends on coming back to the start, and null means
    // there is no other stop. Hidden and disabled widgets stay in the chain and have to be
    // skipped.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            return w;
    return nullptr;
}

TEST_F(PickerFixture, aChoiceKeepsThePickerInItsTabPlaceAndTheKeyboardWhereItWas)
{
    devices({{"A-1111", "iPad Air"}, {"B-2222", "iPhone 15"}, {"C-3333", "iPhone SE"}});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Creation order sets the initial tab order: before, picker, after. The window owns all three
    // and deletes them.
    auto* before = new QLineEdit(&window);
    auto* picker = new SimulatorPicker(selection, &window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);

    // Chosen with the keyboard on the picker: it stays there, on the new button.
    picker->button()->setFocus(Qt::TabFocusReason);
    choose(*picker, 1);
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletions by itself, so they are sent explicitly.
    // Widgets dropped by the redraw are then really gone before focus and tab order are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::focusWidget(), picker->button());
    EXPECT_EQ(nextStop(before), picker->button());
    EXPECT_EQ(nextStop(picker->button()), after);

    // Chosen while the keyboard is elsewhere: it stays elsewhere; the order holds.
    after->setFocus(Qt::TabFocusReason);
    choose(*picker, 2);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(nextStop(before), picker->button());
    EXPECT_EQ(nextStop(picker->button()), after);
}

TEST_F(PickerFixture, aHostileDeviceNameIsShownIsolatedOnOneLineAndPassedOnAsItIs)
{
    const QString hostile = QString::fromUtf8("Evil\u202E\x1B[31mPhone\x07\nRED");
    // The direction override U+202E becomes U+FFFD, and control characters become their visible
    // pictures at U+2400 plus the code: 0x1B gives U+241B, 0x07 gives U+2407 and the newline gives
    // U+240A. The isolate pair U+2068 and U+2069 wraps the whole name.
    const QString shown = QString::fromUtf8("\u2068Evil\uFFFD\u241B[31mPhone\u2407\u240ARED\u2069");
    // Right-to-left letters: isolated as a whole, the name would carry the UDID's tail to its left.
    const QString hebrew = QString::fromUtf8("\u05D8\u05DC\u05E4\u05D5\u05DF");
    const QString hebrewShown = QString::fromUtf8("\u2068\u05D8\u05DC\u05E4\u05D5\u05DF\u2069");
    struct Row {
        const char* name;
        QList<Device> devices;
        QStringList rows;
        QString titleOfFirst;
    };
    // The UDID tail is cleaned and isolated separately from the name. "A-", the override and the
    // newline make exactly four characters, so there the tail is the entire UDID, while the plain
    // name "iPad" needs no wrapping.
    const std::vector<Row> table{
        {"one hostile name",
         {{"A-1111", hostile}, {"B-2222", "iPhone 15"}},
         {shown + " — iOS 17.5", "iPhone 15 — iOS 17.5"},
         shown},
        {"two hostile names told apart",
         {{"A-1111", hostile}, {"B-2222", hostile}},
         {shown + " · …1111 — iOS 17.5", shown + " · …2222 — iOS 17.5"},
         shown + " · …1111"},
        {"two right-to-left names told apart",
         {{"A-1111", hebrew}, {"B-2222", hebrew}},
         {hebrewShown + " · …1111 — iOS 17.5", hebrewShown + " · …2222 — iOS 17.5"},
         hebrewShown + " · …1111"},
        {"a hostile UDID's tail",
         {{"A-\u202E\n", "iPad"}, {"B-\u202E\n", "iPad"}},
         {QString::fromUtf8("iPad · …\u2068A-\uFFFD\u240A\u2069 — iOS 17.5"),
          QString::fromUtf8("iPad · …\u2068B-\uFFFD\u240A\u2069 — iOS 17.5")},
         QString::fromUtf8("iPad · …\u2068A-\uFFFD\u240A\u2069")},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // The previous pass ended by choosing a row. Without this reset A-1111 would still be
        // selected in the second case and its row would carry an unexpected tick.
        selection.udid.reset();
        devices(row.devices);
        SimulatorPicker picker(selection);
        EXPECT_EQ(rows(picker), row.rows);
        choose(picker, 0);
        // The selection gets the raw UDID, control characters included, because the cleaned form
        // would no longer match the device.
        EXPECT_EQ(selection.udid, row.devices[0].udid);
        EXPECT_EQ(picker.titleLabel()->text(), row.titleOfFirst);
        EXPECT_EQ(discovery.bootedDevices().at(0).name, row.devices[0].name)
            << "kept as it is for everything but the screen";
    }
}

TEST_F(PickerFixture, atTenThousandDevicesTheMenuFitsTheScreenAndADeviceIsChosenByKeyboard)
{
    QList<Device> many;
    // UDIDs are padded to five digits and names are not: i = 42 gives "D-00042" and "iPhone 42".
    for (int i = 0; i < 10000; ++i)
        many << Device{QString("D-%1").arg(i, 5, 10, QChar('0')), QString("iPhone %1").arg(i)};
    devices(many);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new SimulatorPicker(selection, &window);
    layout->addWidget(picker);
    window.show();
    WAIT_UNTIL(picker->button() && picker->button()->isVisible());
    ASSERT_EQ(rows(*picker).size(), 10000);

    // Guarded because the redraw after a choice may delete the menu; the pointer then turns null,
    // which the wait at the end accepts as closed.
    QPointer<QMenu> menu = picker->menu();
    menu->popup(picker->button()->mapToGlobal(QPoint(0, picker->button()->height())));
    // Geometry and key delivery mean something only once the popup's native window exists and is
    // exposed.
    WAIT_UNTIL(menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed());
    const QRect screen = picker->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(menu->frameGeometry()))
        << "the menu spans " << menu->frameGeometry().height() << " of the screen's " << screen.height();
    EXPECT_LE(menu->frameGeometry().height(), screen.height() / 2);
    EXPECT_EQ(QApplication::focusWidget(), picker->list()) << "the keys go to the list";

    // To the end, one up, Return: through the popup's window, as keys come.
    QWindow* popup = menu->windowHandle();
    // End lands on row 9999 and Up on row 9998, so Return must choose D-09998. The step up shows
    // that arrow keys move from the current row.
    QTest::keyClick(popup, Qt::Key_End);
    QTest::keyClick(popup, Qt::Key_Up);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EVENTUALLY(selection.udid == QString("D-09998"));
    EXPECT_EVENTUALLY(!menu || !menu->isVisible());
    EXPECT_EQ(picker->titleLabel()->text(), "iPhone 9998");
}

TEST_F(PickerFixture, targetContextNamesItselfAndShowsTheAppRowOnlyWithAChosenSimulator)
{
    devices({{"A-1111", "iPhone 15"}});
    int pickersMade = 0;
    // Counts its calls so the test can tell when a row is really built. The label is parented to
    // the widget passed in, which then owns it.
    const AppPickerFactory makeAppPicker = [&](QWidget* parent) {
        ++pickersMade;
        return new QLabel("apps", parent);
    };

    TargetContext simulatorOnly(selection, false, makeAppPicker);
    EXPECT_EQ(simulatorOnly.accessibleName(), "Target Simulator");
    EXPECT_EQ(simulatorOnly.appRow(), nullptr);

    TargetContext withApp(selection, true, makeAppPicker);
    EXPECT_EQ(withApp.accessibleName(), "Target Simulator and app");
    EXPECT_EQ(withApp.appRow(), nullptr); // nothing chosen yet
    selection.selectSimulator(QString("A-1111"));
    EXPECT_NE(withApp.appRow(), nullptr);
    // The first context is still alive on the same selection, so a count of one shows that the
    // choice built a row only in the context that asked for the app.
    EXPECT_EQ(pickersMade, 1);
    EXPECT_EQ(withApp.simulatorPicker()->titleLabel()->text(), "iPhone 15");

    // A simulator is already chosen at this point, so the row is missing only because no factory
    // was given.
    TargetContext withoutAppPicker(selection, true);
    EXPECT_EQ(withoutAppPicker.appRow(), nullptr);
}

} // namespace
} // namespace quorvel

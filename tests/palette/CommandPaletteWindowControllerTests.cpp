/*
 * Drives the command palette's window controller from outside: keys go to a separate window or to
 * the palette's search field, and the tests then read the panel, the view and the view model. The
 * fixture supplies what would otherwise come from the desktop, namely attachment state, screens
 * and pointer position, so a test moves the palette by changing a field. Ctrl+K takes effect after
 * start(), while present() works without it, and tearDown() ends the monitoring and closes the
 * panel.
 */
#include "PaletteTestSupport.h"

#include "attachment/AttachmentTracking.h"
#include "attachment/CocoaFrame.h"
#include "palette/CommandPalettePanel.h"
#include "palette/CommandPaletteView.h"
#include "palette/CommandPaletteWindowController.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

// Two settable answers stand for the attached window; the other overrides are inert, so frames
// change when a test assigns them and at no other time.
class ScriptedTracker : public AttachmentTracking {
public:
    AttachmentState current;
    // While this is empty, the frame inside the state decides the screen. Once set, it wins over
    // that frame, which the placement test relies on.
    std::optional<Rect> live;
    AttachmentState state() const override { return current; }
    bool isStarted() const override { return true; }
    std::optional<Rect> liveTargetFrame() const override { return live; }
    void start() override { }
    void stop() override { }
    void refresh() override { }
    bool retainsTargetForOpenTool() const override { return false; }
    void setRetainsTargetForOpenTool(bool) override { }
    bool retainsTargetAfterExternalDrop() const override { return false; }
    void setRetainsTargetAfterExternalDrop(bool) override { }
};

// One of the program's other windows, holding the focus; counts the keys that reach it.
class KeyRecorder : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

// Each screen pairs its full frame with its visible part, in Cocoa coordinates where y grows
// upward. The second screen covers x from 1440 to 3360 and y from -200 to 880, so negative origins
// are exercised too.
const std::vector<CommandPaletteLayout::Screen> twoScreens{
    {Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)},
    {Rect(1440, -200, 1920, 1080), Rect(1440, -200, 1920, 1055)},
};

class CommandPaletteWindowControllerTest : public ::testing::Test {
protected:
    PaletteEnvironment environment;
    ScriptedTracker tracker;
    Point mouse{100, 100};
    std::unique_ptr<CommandPaletteViewModel> model;
    // Receives the environment, the model, the tracker's address and a callback reading mouse, so
    // it is declared after them and is destroyed before them.
    std::unique_ptr<CommandPaletteWindowController> controller;
    KeyRecorder elsewhere;

    void SetUp() override
    {
        environment.bootAndSelect();
        model = std::make_unique<CommandPaletteViewModel>(CommandRecentsStore(environment.defaults.get()));
        controller = std::make_unique<CommandPaletteWindowController>(
            environment, *model,
            CommandPaletteWindowController::Options{.attachmentTracker = &tracker,
                                                    .screens = [] { return twoScreens; },
                                                    .mainVisibleFrame = [] { return std::optional<Rect>(); },
                                                    .mouseLocation =
                                                        [this] {
                                                            return mouse;
                                                        }});
        elsewhere.show();
    }
    // This also runs after the test that calls tearDown() itself, so a second call has to be
    // harmless.
    void TearDown() override { controller->tearDown(); }

    void press(QWidget& target, int key, Qt::KeyboardModifiers modifiers, quint32 nativeModifiers = 0)
    {
        // Qt::KeyboardModifiers has no flag for Caps Lock, so the tests pass it as a native
        // modifier bit, which needs this longer constructor.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, nativeModifiers);
        QApplication::sendEvent(&target, &event);
    }
    // Answers whether the palette is shown afterwards.
    bool pressCtrlK(Qt::KeyboardModifiers extra = {}, quint32 nativeModifiers = 0, int key = Qt::Key_K)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier | extra, 0, 0, nativeModifiers);
        // sendEvent() delivers the key before it returns, passing the application's event filters
        // first, so the panel and the key counter can be checked straight away.
        QApplication::sendEvent(&elsewhere, &event);
        return controller->panel().isVisible();
    }
    QRect qtFrame(const Rect& macFrame) const { return qtGlobalRect(macFrame).toRect(); }
    // Rows are found by object name, a fixed prefix followed by the command id. The result is null
    // when the list has no such row.
    QWidget* shownRow(const QString& id) const { return controller->view()->findChild<QWidget*>("commandRow:" + id); }
    // The texts a row shows, its symbol left out.
    QStringList shownTexts(QWidget* row) const
    {
        QStringList texts;
        // isVisibleTo(row) asks whether the label would show if the row did, so the answer does
        // not depend on the panel being on screen.
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->isVisibleTo(row) && !label->objectName().startsWith("symbol:"))
                texts << label->text();
        return texts;
    }
};

TEST_F(CommandPaletteWindowControllerTest, CtrlKPresentsOnlyWithControlAlone)
{
    controller->start();
    struct Case {
        const char* name;
        Qt::KeyboardModifiers extra;
        quint32 native;
        int key;
    };
    // Each rejected press must leave the panel closed and still travel on to the window. The last
    // case holds Control alone but sends another key code, so the shortcut goes by the key the
    // layout yields, not by its position on the keyboard.
    for (const Case& c : {Case{"shift", Qt::ShiftModifier, 0, Qt::Key_K}, Case{"alt", Qt::AltModifier, 0, Qt::Key_K},
                          Case{"meta", Qt::MetaModifier, 0, Qt::Key_K}, Case{"capsLock", {}, 1u << 1, Qt::Key_K},
                          Case{"cyrillicLayout", {}, 0, 0x6cb}}) {
        const int before = elsewhere.presses;
        EXPECT_FALSE(pressCtrlK(c.extra, c.native, c.key)) << c.name;
        EXPECT_EQ(elsewhere.presses, before + 1) << c.name; // reached the focused view
    }
    QKeyEvent plainK(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &plainK);
    EXPECT_FALSE(controller->panel().isVisible());

    const int before = elsewhere.presses;
    EXPECT_TRUE(pressCtrlK());
    EXPECT_EQ(elsewhere.presses, before); // swallowed
    ASSERT_TRUE(controller->view());
    EXPECT_FALSE(model->latestAllEntries().isEmpty());
    EXPECT_EQ(model->selectedID(), CommandActionID{"simulator.screenshot"});
}

TEST_F(CommandPaletteWindowControllerTest, CtrlKWhileShownKeepsTheQueryAndSelectionTheMenuPresentsAfresh)
{
    controller->start();
    pressCtrlK();
    // A fresh presentation would wipe the query and the moved selection, so their survival shows
    // that the second Ctrl+K did not present again.
    model->setQuery("open");
    model->moveSelection(1);
    const auto selected = model->selectedID();
    pressCtrlK();
    EXPECT_EQ(model->query(), "open");
    EXPECT_EQ(model->selectedID(), selected);

    controller->present();
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->selectedID(), CommandActionID{"simulator.screenshot"});
}

TEST_F(CommandPaletteWindowControllerTest, EachPresentationTakesAFreshSnapshot)
{
    controller->present();
    EXPECT_EQ(model->latestContext().selectedSimulatorName, "iPhone 15");
    environment.toggleTool(EdgeTool::location);
    ASSERT_TRUE(environment.location->savePreset(std::nullopt, "Home", "52.5", "13.4"));
    // Builds the catalogue from the context the model kept, not from the live environment, so the
    // count tells what the last presentation captured.
    const auto presets = [&] {
        return std::ranges::count_if(CommandCatalog::entries(model->latestContext()), [](const CommandEntry& entry) {
            return entry.action.id.raw.startsWith("simulator.location.preset:");
        });
    };
    EXPECT_EQ(presets(), 0); // not while it stays open
    controller->present();
    EXPECT_EQ(presets(), 1);
    EXPECT_EQ(model->latestContext().activeTool, EdgeTool::location);
    // A change that only a tool's own list shows, the shared facts the same as before.
    ASSERT_TRUE(environment.location->savePreset(std::nullopt, "Work", "48.1", "11.6"));
    controller->present();
    EXPECT_EQ(presets(), 2);
}

TEST_F(CommandPaletteWindowControllerTest, AReopenedPaletteShowsEachRowAsItIsNowAcrossTheListsWidth)
{
    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList texts;
    };
    // The steps build on one another and their order matters: the name given in the second step is
    // still expected in the last, after a shutdown and another boot.
    const std::vector<Step> steps{
        {"unchanged", [] {}, {"Take Screenshot", "iPhone 15", "Simulator"}},
        {"renamed",
         [this] {
             environment.simulator.devices[0].name = "iPhone 15 Pro";
             environment.refreshDevices();
         },
         {"Take Screenshot", "iPhone 15 Pro", "Simulator"}},
        {"shutDown",
         [this] {
             environment.shutDown(udidA);
             environment.refreshDevices();
         },
         {"Take Screenshot", "No booted simulator selected.", "Simulator"}},
        {"bootedAgain",
         [this] {
             environment.boot(udidA);
             environment.refreshDevices();
             environment.selection().selectSimulator(udidA);
         },
         {"Take Screenshot", "iPhone 15 Pro", "Simulator"}},
    };
    for (const Step& step : steps) {
        step.change();
        controller->present();
        // Pending layout work has to finish before the row is measured below.
        processEvents();
        QWidget* row = shownRow("simulator.screenshot");
        ASSERT_TRUE(row) << step.name;
        EXPECT_EQ(shownTexts(row), step.texts) << step.name;
        // The second text is the device name or, with nothing booted, the reason the command is
        // unavailable. The accessible name has to carry it too.
        EXPECT_TRUE(row->accessibleName().contains(step.texts[1])) << step.name;
        // The list fills the scroll area and the row the list.
        const auto* scroll = controller->view()->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll && scroll->widget()) << step.name;
        EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width()) << step.name;
        const QMargins margins = scroll->widget()->layout()->contentsMargins();
        EXPECT_EQ(row->width(), scroll->widget()->width() - margins.left() - margins.right()) << step.name;
        // Closes the panel so that the next step reopens it instead of refreshing an open one.
        controller->dismiss();
    }
}

TEST_F(CommandPaletteWindowControllerTest, EscapeClosesUnlessShiftIsHeldOrAnInputMethodComposes)
{
    controller->present();
    // This reference is used across a close and a reopening, so the view has to keep the same
    // field object.
    QLineEdit& field = *controller->view()->searchField();

    press(field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(controller->panel().isVisible());

    // Preedit text without a commit starts a composition; the event with an empty preedit further
    // down ends it.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QApplication::sendEvent(&field, &composing);
    EXPECT_TRUE(controller->panel().isComposing());
    press(field, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(controller->panel().isVisible());

    QInputMethodEvent cancelled(QString(), {});
    QApplication::sendEvent(&field, &cancelled);
    press(field, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(controller->panel().isVisible());
    // Caps Lock does not matter to Escape.
    controller->present();
    press(field, Qt::Key_Escape, Qt::NoModifier, 1u << 1);
    EXPECT_FALSE(controller->panel().isVisible());
}

TEST_F(CommandPaletteWindowControllerTest, OpensOnTheAttachedWindowsScreenElseUnderThePointer)
{
    controller->present();
    // Not attached: the pointer on the first screen.
    EXPECT_EQ(controller->panel().geometry(), qtFrame(Rect(400, 330, 640, 440)));

    mouse = Point{2500, 300};
    controller->present();
    // The same rule on the second screen gives x = 1440 + (1920 - 640) / 2 = 2080 and y = -200 +
    // (1055 - 440) / 2 + 105.5 = 213.
    EXPECT_EQ(controller->panel().geometry(), qtFrame(Rect(2080, 213, 640, 440)));

    // Attached: the window's screen, the live frame before the state's.
    AttachmentTarget target;
    target.frame = Rect(1500, 0, 400, 800);
    tracker.current = AttachmentState(AttachmentState::Attached{target});
    // With the pointer back on the first screen, a palette on the second one must have followed
    // the attached window.
    mouse = Point{100, 100};
    controller->present();
    EXPECT_EQ(controller->panel().geometry(), qtFrame(Rect(2080, 213, 640, 440)));
    // The live frame is on the first screen and the state's frame still on the second, so the
    // result shows which source wins.
    tracker.live = Rect(10, 10, 300, 300);
    controller->present();
    EXPECT_EQ(controller->panel().geometry(), qtFrame(Rect(400, 330, 640, 440)));
}

TEST_F(CommandPaletteWindowControllerTest, TearDownRemovesTheMonitorAndClosesThePanel)
{
    controller->start();
    controller->start(); // once
    EXPECT_TRUE(controller->isMonitoring());
    pressCtrlK();
    // One call has to undo both start() calls above.
    controller->tearDown();
    EXPECT_FALSE(controller->isMonitoring());
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_FALSE(pressCtrlK());
}

} // namespace
} // namespace quorvel

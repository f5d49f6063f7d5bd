// The Controls panel and its custom status-bar sheet, offscreen: what a person sees and presses.
#include "ControlsTestSupport.h"

#include "tools/controls/SimulatorControlsView.h"
#include "tools/controls/StatusBarEditorView.h"

#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Shows a real SimulatorControlsView over the fixture's model while a scripted simulator plays the
// device. The order in a test matters: start the devices, queue the answers with answerReadings or
// put a verb in simulator.deferred, then call open(), because showing the panel starts its
// refresh. Queued answers are used up in the order given. A deferred command waits until
// completeNext finishes it, which lets a test look at the states in between.
struct ControlsPanel : ::testing::Test, ControlsFixture {
    std::unique_ptr<SimulatorControlsView> view;

    // The view was built on a reference to the model, so it has to go first, while the fixture's
    // members still exist.
    ~ControlsPanel() override { view.reset(); }
    // googletest calls this before the destructor, so the view is still there to hear the outcome
    // of whatever the simulator was holding back.
    void TearDown() override { simulator.finishWaiting(); }

    // Processing events after show() lets the refresh that showing starts take the queued answers,
    // so a test can read the labels directly after this call.
    void open()
    {
        view = std::make_unique<SimulatorControlsView>(*model);
        view->resize(280, 900);
        view->show();
        processEvents();
    }

    // The four readings of a simulator, in the order the refresh asks for them.
    void answerReadings(const QByteArray& appearance, const QByteArray& contrast, const QByteArray& size,
                        const QByteArray& overrides)
    {
        // Three "ui" readings come first, then one status_bar listing. Swapping two of the answers
        // would give a control the reading meant for another one, as the three "ui" answers differ
        // only by their place in the queue.
        answerUi(appearance);
        answerUi(contrast);
        answerUi(size);
        answer(QStringLiteral("status_bar"), exitWith(0, overrides));
    }

    // The controls that need a booted target and an idle panel: eight fixed ones and the presets.
    // The refresh buttons are left out on purpose, since they stay enabled without a target and
    // during work.
    QList<QWidget*> actionControls() const
    {
        QList<QWidget*> controls{view->appearanceSegment(0),   view->appearanceSegment(1),
                                 view->enableContrastButton(), view->disableContrastButton(),
                                 view->contentSizePicker(),    view->applyContentSizeButton(),
                                 view->customButton(),         view->clearOverridesButton()};
        for (QPushButton* preset : view->presetButtons())
            controls << preset;
        return controls;
    }
    // Returns names rather than a count, so that a failed comparison with an empty list says which
    // control was wrongly left enabled.
    QStringList enabledActionControls() const
    {
        QStringList names;
        for (QWidget* control : actionControls())
            if (control->isEnabled())
                names << control->accessibleName();
        return names;
    }
    // The "Current: " lines and the overrides that show now.
    QStringList readings() const
    {
        // Hidden labels are skipped, so an index is a place among the lines that show.
        // readings().value(1) is the contrast line only while the appearance line shows too, and
        // last() is the overrides text only when there are overrides.
        QStringList shown;
        for (QLabel* label :
             {view->appearanceCurrent(), view->contrastCurrent(), view->contentSizeCurrent(), view->overridesText()})
            if (label->isVisibleTo(view.get()))
                shown << label->text();
        return shown;
    }
    // An empty string means that the status line is hidden, whatever text its label may still
    // hold.
    QString status() const
    {
        return view->statusLine()->isVisibleTo(view.get()) ? view->statusText()->text() : QString();
    }
    QColor statusColor() const { return view->statusText()->palette().color(QPalette::WindowText); }
    void click(QAbstractButton* button)
    {
        // A disabled button would swallow the click and the test would fail later for no clear
        // reason. The assertion returns from click() only: the calling test goes on, with a
        // failure recorded that names the button.
        ASSERT_TRUE(button->isEnabled()) << button->accessibleName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        processEvents();
    }
};

// With no target the automatic refresh on opening reports nothing, while a refresh asked for with
// the button answers with an alert.
TEST_F(ControlsPanel, WithoutATargetEveryActionIsDisabledAndRefreshRaisesTheAlert)
{
    startWithPhoneAndTablet(); // two booted: nothing is chosen
    open();
    EXPECT_TRUE(view->availabilityCaption()->isVisibleTo(view.get()));
    EXPECT_EQ(view->availabilityCaption()->text(), "Choose a booted simulator.");
    EXPECT_EQ(enabledActionControls(), QStringList());
    EXPECT_EQ(readings(), QStringList());
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(simulator.calls.empty()) << "the refresh stays silent";

    for (int section = 0; section < 4; ++section)
        EXPECT_TRUE(view->refreshButton(section)->isEnabled());
    click(view->refreshButton(2));
    ASSERT_TRUE(view->alert());
    EXPECT_TRUE(view->alert()->isVisible());
    EXPECT_EQ(view->alert()->windowTitle(), "Simulator Controls Error");
    EXPECT_EQ(view->alert()->text(), "Choose a booted simulator.");
    // Pressing OK has to clear the model's error along with the window. The caption stays, because
    // there is still no simulator chosen.
    click(view->alert()->button(QMessageBox::Ok));
    EXPECT_FALSE(view->alert());
    EXPECT_EQ(model->operationError(), std::nullopt);
    EXPECT_EQ(view->availabilityCaption()->text(), "Choose a booted simulator.");
}

TEST_F(ControlsPanel, OpeningSelectsTheOnlyBootedSimulatorAndShowsItsReadings)
{
    startWithPhoneAndTablet();
    // The tablet shuts down without the selection hearing of it, so the panel makes the choice.
    QObject::disconnect(discovery.get(), &SimulatorDiscoveryService::refreshed, nullptr, nullptr);
    // The disconnect above drops every receiver of the refreshed signal, so the shutdown cannot
    // reach the selection by that way.
    shutDown(tablet);
    refreshDevices();
    // Guards the point of the test: if the phone were already chosen here, the check after open()
    // would pass without the panel having chosen anything.
    ASSERT_EQ(selection->selectedSimulatorUDID(), std::nullopt);
    // The raw outputs differ in form from what is shown: "LARGE\n" has to appear as "Large", so
    // both the letter case and the line end are dealt with on the way to the label.
    answerReadings("light\n", "disabled\n", "LARGE\n", "Current Status Bar Overrides:\nTime: 9:41\n");
    open();
    EXPECT_EQ(selection->selectedSimulatorUDID(), phone);
    EXPECT_EQ(readings(),
              QStringList({"Current: Light", "Current: Disabled", "Current: Large",
                           "Current Status Bar Overrides:\nTime: 9:41"}));
    EXPECT_TRUE(view->appearanceSegment(0)->isChecked());
    EXPECT_FALSE(view->appearanceSegment(1)->isChecked());
    EXPECT_FALSE(view->availabilityCaption()->isVisibleTo(view.get()));
    // Comparing the sizes is enough here, as the enabled names are picked from the same list of
    // controls.
    EXPECT_EQ(enabledActionControls().size(), actionControls().size());
    EXPECT_TRUE(view->overridesText()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(view->contentSizePicker()->currentText(), "Medium")
        << "the picker is the model's choice, not the reading";
}

// Two ways to lose a target are told apart. When the phone shuts down its last readings remain,
// with the actions disabled; when another simulator is chosen they must go, since they would
// describe the wrong device.
TEST_F(ControlsPanel, TheTargetShuttingDownKeepsWhatWasReadAndChoosingAnotherHidesIt)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    answerReadings("dark\n", "enabled\n", "small\n", "");
    open();
    EXPECT_EQ(readings(), QStringList({"Current: Dark", "Current: Enabled", "Current: Small"}))
        << "an empty listing shows no overrides";

    shutDown(phone);
    refreshDevices();
    EXPECT_EQ(view->availabilityCaption()->text(),
              "The selected simulator is no longer booted. Choose a simulator explicitly.");
    EXPECT_EQ(enabledActionControls(), QStringList());
    EXPECT_EQ(readings(), QStringList({"Current: Dark", "Current: Enabled", "Current: Small"}));

    // Deferring from here on keeps the tablet's answers back, so the moment between dropping the
    // phone's readings and getting new ones can be seen.
    simulator.deferred = {"ui", "status_bar"};
    selection->selectSimulator(tablet);
    EXPECT_EQ(readings(), QStringList()) << "gone at once";
    EXPECT_FALSE(view->appearanceSegment(1)->isChecked());
    EXPECT_EQ(view->refreshKey(), tablet);
    // Only the first of the tablet's readings is finished, so one line shows while the other three
    // still wait.
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "light\n")));
    EXPECT_EQ(readings(), QStringList({"Current: Light"})) << "each appears as it arrives";
}

// Choosing a simulator drops the lines that asked for a choice. Scrolled to its end, the rows then
// move at most once: the column is never drawn laid out anew but not yet scrolled to fit, which
// showed the rows above their place for a moment and then back.
TEST_F(ControlsPanel, ChoosingASimulatorAtTheEndOfTheColumnLeavesTheRowsInPlace)
{
    startWithPhoneAndTablet();
    simulator.deferred = {"ui", "status_bar"}; // no reading comes in to move the rows
    open();
    // Low enough that the column has to scroll; at the height of 900 that open() gives, the end of
    // the column might not need scrolling to.
    view->resize(280, 420);
    processEvents();
    ASSERT_TRUE(view->availabilityCaption()->isVisibleTo(view.get())) << "a choice is asked for";
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The keyboard on the section at the end; the simulator is chosen with the pointer.
    view->refreshButton(3)->setFocus();
    processEvents();
    // Collects the place of each visible Custom button in panel coordinates, thus after scrolling.
    // A list rather than a number also shows when the button is missing or there are two of them.
    const auto customRows = [&] {
        QList<int> rows;
        for (QPushButton* button : view->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Custom\u2026") && button->isVisibleTo(view.get()))
                rows << button->mapTo(view.get(), QPoint()).y();
        return rows;
    };
    const QList<int> before = customRows();
    ASSERT_EQ(before.size(), 1);

    selection->selectSimulator(phone);
    // Each pass of the event loop may end in a drawing of the panel.
    QList<QList<int>> passes{customRows()};
    // One processEvents() per pass, not the helper used elsewhere, so that a layout in one pass
    // and its scroll correction in the next are recorded as separate places.
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::processEvents();
        passes << customRows();
    }
    // The choice may move the rows once (the lines asking for it go, the readings' lines take their
    // room), never there and back.
    int moves = 0;
    // Counts changes between neighbouring passes, not the distance from the start. Places of 300,
    // 280, 300 count as two moves and fail, although the row ends where it began; 300, 280, 280
    // counts as one and passes.
    for (qsizetype pass = 1; pass < passes.size(); ++pass)
        moves += passes[pass] != passes[pass - 1];
    EXPECT_LE(moves, 1) << "the Custom\u2026 row after each pass: " << ::testing::PrintToString(passes);
    ASSERT_EQ(passes.back().size(), 1);
    // The single move allowed is also limited in size: two lines of text up or down, measured with
    // the panel's own font.
    EXPECT_LE(std::abs(passes.back().front() - before.front()), view->fontMetrics().lineSpacing() * 2);
    EXPECT_FALSE(view->availabilityCaption()->isVisibleTo(view.get()));
}

// The readings come in after the simulator is chosen: each "Current: …" line takes room kept for it,
// so the rows below do not move under the pointer as they arrive.
TEST_F(ControlsPanel, ReadingsComingInLeaveTheRowsInPlace)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    // Set before open(), or the refresh would be answered while the panel opens and there would be
    // no "before" to compare with.
    simulator.deferred = {"ui", "status_bar"};
    open();
    ASSERT_FALSE(simulator.pending.empty()) << "the readings wait";
    // Takes one row near the readings and one further on: the contrast button and the Custom
    // button. A line that grew only on arrival would push at least one of them down.
    const auto rows = [&] {
        QList<int> places{view->enableContrastButton()->mapTo(view.get(), QPoint()).y()};
        for (QPushButton* button : view->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Custom\u2026") && button->isVisibleTo(view.get()))
                places << button->mapTo(view.get(), QPoint()).y();
        return places;
    };
    const QList<int> before = rows();
    // The four readings, in the order the refresh asks for them.
    for (const auto& [verb, output] : {std::pair{"ui", "light\n"}, std::pair{"ui", "disabled\n"},
                                       std::pair{"ui", "large\n"}, std::pair{"status_bar", ""}}) {
        ASSERT_TRUE(simulator.completeNext(QString::fromLatin1(verb), exitWith(0, output))) << verb << " " << output;
        processEvents();
    }
    // Without this check the test could pass for the wrong reason: rows also stay in place when no
    // reading is ever shown.
    bool readingsShown = false;
    for (QLabel* label : view->findChildren<QLabel*>())
        readingsShown |= label->isVisibleTo(view.get()) && label->text() == QStringLiteral("Current: Light");
    ASSERT_TRUE(readingsShown) << "the appearance reading shows";
    EXPECT_EQ(rows(), before);
}

// refreshKey() names the simulator that the refresh belongs to. A change of target must stop the
// old command before its output can be shown for the new device.
TEST_F(ControlsPanel, ANewTargetStopsTheRunningRefreshAndLeavingStopsItToo)
{
    startWithPhoneAndTablet();
    selection->selectSimulator(phone);
    simulator.deferred = {"ui", "status_bar"};
    open();
    EXPECT_EQ(view->refreshKey(), phone);
    // One command waits, not four: the next reading is asked for only after the one before it has
    // ended.
    EXPECT_EQ(simulator.pending.size(), 1u);
    selection->selectSimulator(tablet);
    EXPECT_EQ(simulator.stopsSeen, 1);
    EXPECT_EQ(view->refreshKey(), tablet);
    // The refresh for the tablet starts again from the first reading, appearance, and carries the
    // tablet's identifier.
    EXPECT_EQ(simulator.pending.back()->arguments, QStringList({"simctl", "ui", tablet, "appearance"}));
    view->hide();
    EXPECT_EQ(simulator.stopsSeen, 2);
    // With the panel hidden there is no refresh left to belong to a simulator, so the key is empty
    // rather than still the tablet's.
    EXPECT_EQ(view->refreshKey(), std::nullopt);
}

TEST_F(ControlsPanel, ChoosingDarkShowsApplyingThenAppliedAndTheSegmentFollowsTheReading)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    // Inserted after open(), so the first readings are answered at once and just the change and
    // its read-back wait.
    simulator.deferred.insert("ui");
    click(view->appearanceSegment(1));
    EXPECT_TRUE(view->appearanceSegment(0)->isChecked()) << "stays on Light until the reading says otherwise";
    EXPECT_FALSE(view->appearanceSegment(1)->isChecked());
    EXPECT_EQ(status(), "Applying\u2026");
    EXPECT_TRUE(view->statusProgress()->isVisibleTo(view.get()));
    EXPECT_EQ(enabledActionControls(), QStringList());
    EXPECT_TRUE(view->refreshButton(0)->isEnabled());

    ASSERT_TRUE(simulator.completeNext("ui")); // the change; its read-back now waits
    processEvents();
    // The status speaks of the change itself, so it turns to Applied while the read-back is still
    // waiting. The segment does not move until that reading says "dark".
    EXPECT_EQ(status(), "Applied on iPhone 15 Pro");
    EXPECT_EQ(statusColor(), Theme::color(NamedColor::green, view->palette()));
    EXPECT_FALSE(view->statusProgress()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->appearanceSegment(1)->isChecked());
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0, "dark\n")));
    processEvents();
    EXPECT_TRUE(view->appearanceSegment(1)->isChecked());
    EXPECT_EQ(view->appearanceCurrent()->text(), "Current: Dark");
}

TEST_F(ControlsPanel, AFailureShowsItsMessageUntilASuccessReplacesIt)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    // A single answer is queued, because a failed change is not followed by a read-back. The
    // success further down needs two: one for the change and one for the reading.
    answer("ui", exitWith(2, {}, "Invalid argument"));
    click(view->enableContrastButton());
    EXPECT_EQ(status(), "Simulator command failed (exit 2): Invalid argument");
    EXPECT_EQ(statusColor(), Theme::color(NamedColor::orange, view->palette()));
    EXPECT_TRUE(view->statusText()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_FALSE(view->alert()) << "an action's failure is not an alert";
    EXPECT_EQ(readings().value(1), "Current: Disabled") << "nothing is read back after a failure";

    answerUi("");
    answerUi("enabled\n");
    click(view->enableContrastButton());
    EXPECT_EQ(status(), "Applied on iPhone 15 Pro");
    EXPECT_EQ(readings().value(1), "Current: Enabled");
}

TEST_F(ControlsPanel, TheContentSizePickerOnlyRecordsTheChoiceAndApplySendsIt)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    simulator.calls.clear();
    QComboBox* picker = view->contentSizePicker();
    ASSERT_EQ(picker->count(), 12);
    EXPECT_EQ(picker->itemText(0), "Extra Small");
    EXPECT_EQ(picker->itemText(11), "Accessibility Extra Extra Extra Large");
    picker->setCurrentIndex(8);
    // setCurrentIndex() from code does not emit activated, which Qt keeps for a choice made by a
    // person, so the test emits it itself.
    emit picker->activated(8);
    EXPECT_EQ(model->selectedContentSize(), SimulatorContentSize::accessibilityLarge);
    // Choosing an entry changes the model and runs no command. The "Current" line therefore still
    // tells the old size until Apply has sent the new one and read it back.
    EXPECT_TRUE(simulator.calls.empty());
    EXPECT_EQ(view->contentSizeCurrent()->text(), "Current: Large");

    answerUi("");
    answerUi("accessibility-large\n");
    click(view->applyContentSizeButton());
    EXPECT_EQ(actions(), QStringList({"ui content_size accessibility-large", "ui content_size"}));
    EXPECT_EQ(view->contentSizeCurrent()->text(), "Current: Accessibility Large");
}

// A turn of the mouse wheel as the window system delivers it, so that Qt passes it on to the
// parents (sendEvent would make it a synthetic one, which stays with its receiver).
void turnWheel(QWidget* widget, int delta)
{
    const QPoint point = widget->rect().center();
    // The empty point is the pixel delta; the turn is given as an angle, where 120 is one notch of
    // a common wheel. A positive value scrolls up, a negative one down.
    QWheelEvent event(point, widget->mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(widget, &event);
}

// The same wheel turn is tried twice: over the list without focus, where it must pass on to the
// panel, and with focus, where it must change the entry.
TEST_F(ControlsPanel, TheWheelScrollsPastTheContentSizeListUntilTheListHasTheFocus)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    view->resize(280, 260);
    QComboBox* picker = view->contentSizePicker();
    view->ensureWidgetVisible(picker);
    processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel scrolls";
    const int index = picker->currentIndex();
    // The second half turns the wheel up and expects index - 1, so the list must not start at its
    // first entry.
    ASSERT_GT(index, 0);
    const int scrolled = bar->value();
    // Toward whichever end the panel can still go.
    const int delta = scrolled > 0 ? 120 : -120;

    turnWheel(picker, delta);
    EXPECT_EQ(picker->currentIndex(), index);
    EXPECT_EQ(model->selectedContentSize(), SimulatorContentSize::medium);
    EXPECT_NE(bar->value(), scrolled) << "the wheel scrolls the panel";

    // A widget has the keyboard focus only in the active window, and offscreen no window system
    // makes the panel active.
    QApplication::setActiveWindow(view.get());
    picker->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(picker->hasFocus());
    const int before = bar->value();
    turnWheel(picker, 120);
    EXPECT_EQ(picker->currentIndex(), index - 1) << "a focused list takes the wheel";
    EXPECT_EQ(bar->value(), before);
}

// A panel just high enough for its column: nothing shows in the status band yet, so the band takes
// no room, and every control shows whole. The first status then takes the band below the column.
TEST_F(ControlsPanel, AColumnThatFitsThePanelIsNotCutShortByAnEmptyStatusBand)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    QWidget* column = view->widget();
    // Wrapped labels make the column's height depend on its width, so the height is asked for at
    // the width the panel really offers; sizeHint() serves a column without that dependence.
    const int needed = column->hasHeightForWidth() ? column->heightForWidth(view->contentsRect().width())
                                                   : column->sizeHint().height();
    // Two points to spare: less than any band.
    view->resize(view->width(), needed + view->frameWidth() * 2 + 2);
    processEvents();
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    for (QWidget* control : actionControls()) {
        // Both rectangles are in the panel's coordinates, so contains() fails as soon as one edge
        // of a control is cut off by the viewport.
        const QRect place(control->mapTo(view.get(), QPoint()), control->size());
        EXPECT_TRUE(view->viewport()->geometry().contains(place))
            << control->accessibleName().toStdString() << " at " << place.top() << "..." << place.bottom()
            << " in a column shown down to " << view->viewport()->geometry().bottom();
    }

    simulator.deferred.insert("ui");
    click(view->enableContrastButton());
    EXPECT_EQ(status(), "Applying\u2026");
    const QRect line(view->statusLine()->mapTo(view.get(), QPoint()), view->statusLine()->size());
    EXPECT_TRUE(view->rect().contains(line));
    // The band has to take its room from the viewport. Drawn over it, the band would hide the
    // lowest controls.
    EXPECT_FALSE(line.intersects(view->viewport()->geometry())) << "the status shows below the column";
    ASSERT_TRUE(simulator.completeNext("ui", exitWith(0)));
}

// Pressed with the mouse in a panel that scrolls, as a person does: the button under the pointer
// stays where it was through the work, its outcome and the reading that follows, and the status
// line shows whole in the panel, beside the scrolled column rather than in it.
TEST_F(ControlsPanel, AnActionMovesNothingUnderThePointerAndItsStatusShows)
{
    // One row of the table: which button to press, where it stands when pressed, and how its
    // command ends. The button is kept as a pointer to the view's accessor, to be called when the
    // row's turn comes.
    struct Case {
        const char* name;
        QPushButton* (SimulatorControlsView::*button)() const;
        bool atTheBottomEdge; // scrolled so that the button ends where the column is cut
        QString verb;
        ProcessRunner::Result outcome;
        // An empty QByteArray is still a read-back, as after clearing, where the listing has
        // nothing in it. std::nullopt means that no reading follows at all.
        std::optional<QByteArray> readBack; // none after a failure: nothing is read back
    };
    // Long enough to wrap in a narrow panel, so the status band has to grow between "working" and
    // "done" without moving the button.
    const QByteArray longReason = QByteArray("The device refused the change because another request was still "
                                             "being handled; wait for it to finish and try again.");
    const Case cases[] = {
        {"a button near the top, succeeding", &SimulatorControlsView::enableContrastButton, false, "ui", exitWith(0),
         QByteArray("enabled\n")},
        {"a button at the bottom edge, succeeding", &SimulatorControlsView::clearOverridesButton, true, "status_bar",
         exitWith(0), QByteArray()},
        {"a button near the top, failing at length", &SimulatorControlsView::disableContrastButton, false, "ui",
         exitWith(2, {}, longReason), std::nullopt},
    };
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    view->resize(280, 300);
    processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel scrolls";
    QApplication::setActiveWindow(view.get());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* button = (view.get()->*c.button)();
        // With margins of 0 the button ends right at the viewport's lower edge, the place where a
        // status band that takes height away is most likely to cause a scroll.
        if (c.atTheBottomEdge)
            view->ensureWidgetVisible(button, 0, 0);
        else
            bar->setValue(0);
        processEvents();
        const QRect place(button->mapTo(view.get(), QPoint()), button->size());
        ASSERT_TRUE(view->viewport()->geometry().contains(place)) << "the button shows";
        const int scrolled = bar->value();
        // Called after each stage with the place and scroll value taken before the click, so a
        // drift in an early stage cannot become the new measure for a later one.
        const auto check = [&](const char* when) {
            EXPECT_EQ(button->mapTo(view.get(), QPoint()).y(), place.top()) << when << ": the button's top in the panel";
            EXPECT_EQ(bar->value(), scrolled) << when;
            QWidget* line = view->statusLine();
            const QRect shown(line->mapTo(view.get(), QPoint()), line->size());
            EXPECT_TRUE(line->isVisible()) << when;
            EXPECT_TRUE(view->rect().contains(shown)) << when << ": the status line is inside the panel";
            EXPECT_FALSE(shown.intersects(view->viewport()->geometry())) << when << ": nor in the scrolled column";
            EXPECT_FALSE(shown.intersects(place)) << when << ": nor over the button";
            // The band must be at least as high as its text needs at the present width, or the
            // last lines of a long message would be cut.
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << when << ": all of its lines show";
        };
        // The button takes the focus, then waits disabled while its work runs.
        button->setFocus(Qt::MouseFocusReason);
        // Qt hands the focus on when the widget holding it is disabled, and a scroll area may
        // scroll to the widget that receives it. The case covers that jump only if the button
        // really has the focus.
        ASSERT_TRUE(button->hasFocus());
        simulator.deferred.insert(c.verb);
        click(button);
        EXPECT_EQ(status(), c.verb == "ui" ? "Applying\u2026" : "Clearing\u2026");
        check("working");
        ASSERT_TRUE(simulator.completeNext(c.verb, c.outcome));
        processEvents();
        check("done");
        if (c.readBack) {
            EXPECT_EQ(status(), "Applied on iPhone 15 Pro");
            // The read-back uses the same verb as the change, so it was deferred as well and needs
            // a second completeNext.
            ASSERT_TRUE(simulator.completeNext(c.verb, exitWith(0, *c.readBack)));
            processEvents();
            check("read back");
        } else {
            EXPECT_EQ(status(), "Simulator command failed (exit 2): " + QString::fromUtf8(longReason));
        }
        // The next case may use the other verb and must start with just its own one deferred.
        simulator.deferred.remove(c.verb);
    }
}

TEST_F(ControlsPanel, PresetsAndClearRunTheirStatusBarCommands)
{
    start({{phone, QStringLiteral("iPhone 15 Pro")}});
    answerReadings("light\n", "disabled\n", "large\n", "");
    open();
    simulator.calls.clear();
    QStringList presets;
    for (QPushButton* button : view->presetButtons())
        presets << button->objectName() + ": " + button->accessibleName() + " / " + button->accessibleDescription();
    EXPECT_EQ(presets,
              QStringList({"cleanScreenshot: Clean Screenshot / 9:41, full battery, full signal",
                           "lowBattery: Low Battery / 10% battery, discharging",
                           "noSignal: No Signal / Cellular and Wi-Fi both show failed"}));
    // Two answers for one press: the override command, then the listing that fills the overrides
    // text.
    answer("status_bar", exitWith(0));
    answer("status_bar", exitWith(0, "Current Status Bar Overrides:\nBattery Level: 10\n"));
    click(view->presetButtons().at(1));
    EXPECT_EQ(readings().last(), "Current Status Bar Overrides:\nBattery Level: 10");

    simulator.deferred.insert("status_bar");
    click(view->clearOverridesButton());
    EXPECT_EQ(status(), "Clearing\u2026");
    // The clear command is in the list although it has not ended, as calls are recorded when they
    // start. No second "status_bar list" follows yet, because the read-back waits for the clear to
    // succeed.
    EXPECT_EQ(actions(),
              QStringList({"status_bar override --batteryState discharging --batteryLevel 10", "status_bar list",
                           "status_bar clear"}));
}

// MARK: the sheet

struct StatusBarSheet : ControlsPanel {
    // Not owned, and set by openSheet(). After a sheet has closed, call openSheet() again before
    // using it, since the old pointer may no longer point to a living widget.
    StatusBarEditorView* sheet = nullptr;

    void openSheet()
    {
        click(view->customButton());
        sheet = view->statusBarEditor();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->isVisible());
    }
    // Goes through key events, so the field reports an edit as it would for a person. With an
    // empty text the field is simply left cleared.
    void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void choose(QComboBox* picker, int index)
    {
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    QString sheetError() const
    {
        return sheet->errorLabel()->isVisibleTo(sheet) ? sheet->errorLabel()->text() : QString();
    }

    // Opens the panel with all readings answered and then forgets those calls, so that each sheet
    // test sees only the commands it caused itself.
    void SetUp() override
    {
        start({{phone, QStringLiteral("iPhone 15 Pro")}});
        answerReadings("light\n", "disabled\n", "large\n", "");
        open();
        simulator.calls.clear();
    }
};

TEST_F(StatusBarSheet, ShowsItsRowsWithTheirChoices)
{
    openSheet();
    EXPECT_EQ(sheet->windowTitle(), "Custom Status Bar Override");
    EXPECT_EQ(sheet->width(), 340);
    EXPECT_EQ(sheet->timeField()->placeholderText(), "9:41");
    EXPECT_EQ(sheet->timeField()->accessibleName(), "Status bar time");
    EXPECT_EQ(sheet->operatorField()->placeholderText(), "Carrier");
    EXPECT_EQ(sheet->batteryLevelField()->placeholderText(), "0-100");
    // The battery level is the one text field that starts filled. A fresh sheet can therefore be
    // applied as it is, and a test that wants an empty draft has to clear this field first.
    EXPECT_EQ(sheet->batteryLevelField()->text(), "100");
    const auto entries = [](QComboBox* picker) {
        QStringList texts;
        for (int i = 0; i < picker->count(); ++i)
            texts << picker->itemText(i);
        return texts.join(',');
    };
    EXPECT_EQ(entries(sheet->dataNetworkPicker()), "Unset,HIDE,WIFI,3G,4G,LTE,LTE-A,LTE+,5G,5G+,5G-UWB,5G-UC");
    EXPECT_EQ(entries(sheet->wifiModePicker()), "Unset,Searching,Failed,Active");
    EXPECT_EQ(entries(sheet->cellularModePicker()), "Unset,Not Supported,Searching,Failed,Active");
    EXPECT_EQ(entries(sheet->batteryStatePicker()), "Unset,Charging,Charged,Discharging");
    EXPECT_FALSE(sheet->errorLabel()->isVisibleTo(sheet));
}

TEST_F(StatusBarSheet, ApplyShowsWhyTheDraftCannotBeAppliedAndStaysOpen)
{
    openSheet();
    // Takes out the initial 100, which alone would make the draft valid. The three attempts then
    // meet the three refusals in turn: nothing set, not a number, and a number out of range.
    type(sheet->batteryLevelField(), "");
    click(sheet->applyButton());
    EXPECT_EQ(sheetError(), "Set at least one status bar field before applying.");
    EXPECT_TRUE(sheet->isVisible());
    type(sheet->batteryLevelField(), "abc");
    click(sheet->applyButton());
    EXPECT_EQ(sheetError(), "Battery level must be a whole number between 0 and 100.");
    type(sheet->batteryLevelField(), "150");
    click(sheet->applyButton());
    EXPECT_EQ(sheetError(), "Battery level must be between 0 and 100.");
    EXPECT_EQ(sheet->errorLabel()->palette().color(QPalette::WindowText),
              Theme::color(NamedColor::orange, sheet->palette()));
    EXPECT_TRUE(simulator.calls.empty());
    // A refused draft is neither sent nor stored, so the defaults still lack the key.
    EXPECT_FALSE(defaults->contains(SimulatorControlsPersistence::standardKey()));
    EXPECT_EQ(status(), "") << "the message shows in the sheet only";
}

TEST_F(StatusBarSheet, TheBarSteppersNeedTheirModeAndStayInRange)
{
    openSheet();
    QSpinBox* wifiBars = sheet->wifiBarsStepper();
    EXPECT_FALSE(wifiBars->isEnabled());
    EXPECT_FALSE(sheet->cellularBarsStepper()->isEnabled());
    // Entry 3 is Active, counted from Unset at 0. Choosing it sets the mode and enables the
    // stepper for the bars.
    choose(sheet->wifiModePicker(), 3);
    EXPECT_EQ(model->draftWifiMode(), StatusBarWifiMode::active);
    EXPECT_TRUE(wifiBars->isEnabled());
    // Five steps are more than the range holds, so the value must stop at 3 instead of going on;
    // the five steps down must likewise stop at 0. For cellular the upper end is 4.
    for (int i = 0; i < 5; ++i)
        wifiBars->stepUp();
    EXPECT_EQ(model->draftWifiBars(), 3);
    for (int i = 0; i < 5; ++i)
        wifiBars->stepDown();
    EXPECT_EQ(model->draftWifiBars(), 0);
    choose(sheet->cellularModePicker(), 1);
    for (int i = 0; i < 9; ++i)
        sheet->cellularBarsStepper()->stepUp();
    EXPECT_EQ(model->draftCellularBars(), 4);

    choose(sheet->wifiModePicker(), 0);
    EXPECT_FALSE(wifiBars->isEnabled()) << "unset again";
    EXPECT_EQ(model->draftWifiMode(), std::nullopt);
}

TEST_F(StatusBarSheet, AValidApplyClosesTheSheetAndTheToolAppliesIt)
{
    openSheet();
    // Begins with a refused attempt, so the test also shows that an earlier message does not keep
    // a corrected draft from being applied.
    type(sheet->batteryLevelField(), "abc");
    click(sheet->applyButton());
    ASSERT_FALSE(sheetError().isEmpty());
    type(sheet->timeField(), " 10:09 ");
    type(sheet->batteryLevelField(), "");
    choose(sheet->dataNetworkPicker(), 5); // LTE
    // Closing may delete the sheet, and a QPointer then turns null by itself. The check below
    // accepts both a deleted and a merely hidden sheet.
    const QPointer<StatusBarEditorView> closing(sheet);
    click(sheet->applyButton());
    processEvents();
    EXPECT_TRUE(!closing || !closing->isVisible());
    // The command gets the time without its surrounding spaces, and the emptied battery field adds
    // no option. The stored draft, checked below, keeps " 10:09 " just as it was typed.
    EXPECT_EQ(actions(), QStringList({"status_bar override --time 10:09 --dataNetwork lte", "status_bar list"}));
    EXPECT_EQ(status(), "Applied on iPhone 15 Pro");
    EXPECT_EQ(SimulatorControlsPersistence{.defaults = defaults.get()}.loadDraft().time, " 10:09 ");
}

// Three places hold an edit for different lengths of time: the stored draft changes on a valid
// apply, the unsaved edits survive Cancel, and the error message ends with the sheet.
TEST_F(StatusBarSheet, CancelKeepsTheEditsUnstoredAndAReopenedSheetHasNoMessage)
{
    openSheet();
    type(sheet->operatorField(), "Carrier");
    click(sheet->applyButton()); // 100 is a valid battery level: this one applies
    openSheet();
    type(sheet->batteryLevelField(), "x");
    click(sheet->applyButton());
    EXPECT_FALSE(sheetError().isEmpty());
    type(sheet->operatorField(), "Other");
    click(sheet->cancelButton());
    processEvents();
    EXPECT_FALSE(view->statusBarEditor() && view->statusBarEditor()->isVisible());
    // The stored name is still the one from the successful apply; neither the refused attempt nor
    // Cancel wrote "Other".
    EXPECT_EQ(SimulatorControlsPersistence{.defaults = defaults.get()}.loadDraft().operatorName, "Carrier");

    // The new sheet shows the cancelled edits again, even the invalid "x", but without the message
    // about it until Apply is pressed anew.
    openSheet();
    EXPECT_EQ(sheet->operatorField()->text(), "Other");
    EXPECT_EQ(sheet->batteryLevelField()->text(), "x");
    EXPECT_EQ(sheetError(), "");
}

} // namespace

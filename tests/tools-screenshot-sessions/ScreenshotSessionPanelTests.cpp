/*
 * Drives the session panel by clicking its buttons and sending its shortcut, then compares what it
 * shows with the state of a real session controller. The controller works on a fake clock and a
 * fake display source, so captures happen in virtual time as the tests let the clock run.
 * Controller changes reach the panel's faces, while texts that depend on the time are refreshed by
 * passing a chosen date to refreshLive. The last tests feed statuses straight into the status
 * view, without a controller, and check its display and its announcements.
 */
#include "ApplicationFont.h"
#include "ScreenshotSessionTestSupport.h"

#include "tools/screenshot-sessions/AutoCaptureStatusView.h"
#include "tools/screenshot-sessions/ScreenshotSessionPanelMode.h"
#include "tools/screenshot-sessions/ScreenshotSessionPanelView.h"

#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace quorvel::test;
using Phase = ScreenshotSessionController::Phase;
using Mode = ScreenshotSessionCaptureMode;
using Speed = ScreenshotSessionCaptureSpeed;
using Panel = ScreenshotSessionPanelView;


// Builds an ended session to hand to the controller as the one it kept. Captures are numbered from
// 1 and taken one second apart, starting 10 seconds after creation. Only the records are made: no
// picture is written under the file names, so a test that needs image data can't rely on this.
ScreenshotSession keptSession(int captures, bool interrupted = false)
{
    ScreenshotSession session{.id = QUuid::createUuid(),
                              .createdAt = {700000000},
                              .endedAt = SessionDate{700000100},
                              .device = {.udid = scriptedPhone, .name = QStringLiteral("iPhone 15")},
                              .captureMode = Mode::automatic,
                              .captureSpeed = Speed::balanced,
                              .captures = {},
                              .wasInterrupted = interrupted};
    for (int i = 0; i < captures; ++i) {
        const QUuid id = QUuid::createUuid();
        session.captures.append({.id = id, .sequence = i + 1, .capturedAt = {700000010.0 + i},
                                 .fileName = canonicalUUIDText(id) + ".png", .pixelWidth = 390, .pixelHeight = 844,
                                 .displayName = std::nullopt, .perceptualFingerprint = QStringLiteral("0123456789abcdef")});
    }
    return session;
}

// Connects the panel to a controller with a booted phone selected, and records what the panel
// reports outwards: announcements, gallery openings and ended sessions. Tests set up the
// controller first and call makePanel when they want the panel to appear.
class PanelFixture : public ::testing::Test, public SelectionFixture {
protected:
    std::shared_ptr<FakeSessionClock> clock = std::make_shared<FakeSessionClock>();
    std::shared_ptr<FakeDisplaySource> source = std::make_shared<FakeDisplaySource>(*clock);
    std::unique_ptr<ScreenshotSessionController> controller;
    std::unique_ptr<Panel> panel;
    QStringList announcements;
    int galleryOpenings = 0;
    int endedNotifications = 0;

    void SetUp() override
    {
        // The phone has to be booted and then discovered before it can be the selected target;
        // without one, the start button stays disabled and most tests here could not record.
        boot(scriptedPhone, QStringLiteral("iPhone 15"));
        launch();
        refreshDevices();
        ASSERT_EQ(selection->selectedSimulatorUDID(), scriptedPhone);
        // The fake screen shows one uniform picture that the fixture never changes, so an
        // automatic session finds it still and captures it once.
        source->screen = uniformFrame(100);
        controller = std::make_unique<ScreenshotSessionController>(
            *selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = folder.filePath(QStringLiteral("Support/ScreenshotSessions")),
                          .captureLimit = 300,
                          .capacity = [](const QString&) { return std::optional<std::int64_t>(); }},
                .source = source,
                .clock = clock,
                .refreshDevices = [this]() -> QCoro::Task<void> { return discovery->refresh(); },
                .pacing = {.activePeriod = 0.3, .quietPeriod = 1.0, .idlePeriod = 2.0, .longIdlePeriod = 3.0}},
            *defaults);
        controller->setOnSessionEnded([this] { ++endedNotifications; });
    }
    void TearDown() override
    {
        // The panel holds on to the controller, so it goes first. Session work that is still under
        // way is then run to its end with the fake clock and source, which the fixture keeps until
        // after this.
        panel.reset();
        controller.reset();
        EXPECT_TRUE(finishSessionWork(*clock, source.get()));
    }

    Panel& makePanel()
    {
        // The panel gets its time from the fake clock as well, so its texts agree with the
        // controller's dates. The lambda holds its own share of the clock.
        panel = std::make_unique<Panel>(
            *controller,
            Panel::Options{.openGallery = [this] { ++galleryOpenings; },
                           .announce = [this](const QString& text) { announcements.append(text); },
                           .now = [clock = clock] { return clock->now(); }});
        panel->resize(320, 600);
        // The tests ask isVisible, which is true for a child widget only while its window is shown
        // too.
        panel->show();
        return *panel;
    }
    // Lets virtual time run up to the given uptime and returns once the session loop wants to go
    // past it, or once the session has stopped recording.
    void runTo(double uptime)
    {
        clock->limit = uptime;
        // A block left from an earlier run would satisfy the wait below at once, before the loop
        // had moved.
        clock->blocked = false;
        ASSERT_TRUE(runEventsUntil([&] { return clock->blocked || controller->phase() != Phase::recording; },
                                   hangDeadlineMs(), 0));
    }
    qsizetype captureCount() const { return controller->session() ? controller->session()->captures.size() : 0; }
    // Qt paints a label's text in the WindowText colour of its palette.
    QColor textColour(QLabel* label) const { return label->palette().color(QPalette::WindowText); }
};

// MARK: texts

TEST(ScreenshotSessionPanelTexts, countModeAndLastCaptureTexts)
{
    EXPECT_EQ(Panel::countText(0), "0 screenshots");
    EXPECT_EQ(Panel::countText(1), "1 screenshot");
    EXPECT_EQ(Panel::countText(2), "2 screenshots");

    ScreenshotSession session = keptSession(0);
    session.captureMode = Mode::manual;
    EXPECT_EQ(Panel::modeText(session), "Manual");
    session.captureMode = Mode::automatic;
    // An automatic session may lack a speed; its text then leaves out the separator as well.
    session.captureSpeed = std::nullopt;
    EXPECT_EQ(Panel::modeText(session), "Automatic");
    session.captureSpeed = Speed::careful;
    EXPECT_EQ(Panel::modeText(session), "Automatic · Careful");

    const SessionDate t{700000000};
    struct Case {
        std::optional<double> secondsBefore;
        const char* text;
    };
    // Ages are cut down, not rounded: 59.9 gives 59s. Minutes start at exactly 60 seconds and
    // never turn into hours, so 7200 seconds read 120m. A capture dated 5 seconds after the given
    // time, as when the clock is set back, reads 0s and not a negative age.
    for (const Case& c : {Case{std::nullopt, "No screenshots yet"}, Case{0, "Last capture: 0s ago"},
                          Case{59.9, "Last capture: 59s ago"}, Case{60, "Last capture: 1m ago"},
                          Case{7200, "Last capture: 120m ago"}, Case{-5, "Last capture: 0s ago"}}) {
        const std::optional<SessionDate> last =
            c.secondsBefore ? std::optional(SessionDate{t.secondsSinceReferenceDate - *c.secondsBefore}) : std::nullopt;
        EXPECT_EQ(Panel::lastCaptureText(last, t), c.text) << (c.secondsBefore ? *c.secondsBefore : -1);
    }
}

// MARK: the idle face

TEST_F(PanelFixture, modeRowsAndTheSpeedPickerFollowTheController)
{
    // Set before the panel exists, so the checks below show that it reads the stored speed when it
    // is built and not just on later changes.
    controller->setCaptureSpeed(Speed::careful);
    makePanel();
    EXPECT_TRUE(panel->idleFace()->isVisible());
    EXPECT_FALSE(panel->recordingFace()->isVisible());
    EXPECT_TRUE(panel->modeRow(Mode::automatic)->isChecked()); // the selected row
    EXPECT_FALSE(panel->modeRow(Mode::manual)->isChecked());
    EXPECT_TRUE(panel->speedPicker()->isVisible());
    EXPECT_TRUE(panel->speedSegment(Speed::careful)->isChecked());
    EXPECT_EQ(panel->speedExplanationLine()->text(),
              "Waits longer for the screen to stay still. Best for long transitions and animations.");

    panel->modeRow(Mode::manual)->click();
    EXPECT_EQ(controller->mode(), Mode::manual);
    EXPECT_TRUE(panel->modeRow(Mode::manual)->isChecked());
    EXPECT_FALSE(panel->modeRow(Mode::automatic)->isChecked());
    EXPECT_FALSE(panel->speedPicker()->isVisible());

    // Going to manual and back only hides the picker; the speed chosen before must still be
    // selected.
    panel->modeRow(Mode::automatic)->click();
    EXPECT_TRUE(panel->speedPicker()->isVisible());
    EXPECT_TRUE(panel->speedSegment(Speed::careful)->isChecked()); // the stored speed

    panel->speedSegment(Speed::fast)->click();
    EXPECT_EQ(controller->captureSpeed(), Speed::fast);
    EXPECT_EQ(panel->speedExplanationLine()->text(), "Captures a still screen sooner. Best for mostly static apps.");
    panel->speedSegment(Speed::balanced)->click();
   
    EXPECT_EQ(panel->speedExplanationLine()->text(), "Recommended for most apps.");
}

TEST_F(PanelFixture, theLastSessionSummaryShowsTheKeptSession)
{
    makePanel();
    EXPECT_FALSE(panel->lastSession()->isVisible());

    // The panel is already on screen, so the summary has to follow the controller's change by
    // itself. A session without captures still gets one.
    controller->setSession(keptSession(0));
    EXPECT_TRUE(panel->lastSession()->isVisible());
    EXPECT_EQ(panel->lastSessionTitle()->text(), "Last session");
    EXPECT_EQ(panel->lastSessionLine()->text(), "0 screenshots · iPhone 15");

    controller->setSession(keptSession(3, true));
    EXPECT_EQ(panel->lastSessionTitle()->text(), "Last session (ended early)");
    EXPECT_EQ(panel->lastSessionLine()->text(), "3 screenshots · iPhone 15");
    panel->openGalleryButton()->click();
    EXPECT_EQ(galleryOpenings, 1);
}

TEST_F(PanelFixture, startSessionNeedsABootedTarget)
{
    makePanel();
    EXPECT_TRUE(panel->startButton()->isEnabled());
    // Shutting the phone down is not enough by itself: the panel learns of it through the device
    // refresh.
    shutDown(scriptedPhone);
    refreshDevices();
    EXPECT_FALSE(panel->startButton()->isEnabled());
    // Qt ignores click() on a disabled button, so nothing may start here.
    panel->startButton()->click();
    EXPECT_EQ(controller->phase(), Phase::idle);
}

TEST_F(PanelFixture, aKeptSessionWithoutCapturesIsReplacedWithoutAsking)
{
    controller->setSession(keptSession(0));
    // The id is remembered because a new session gets a new one; comparing ids is how these tests
    // tell a replaced session from a kept one.
    const QUuid kept = controller->session()->id;
    makePanel();
    panel->startButton()->click();
    EXPECT_FALSE(panel->isConfirmingReplace());
    EXPECT_EQ(controller->phase(), Phase::recording);
    EXPECT_NE(controller->session()->id, kept);
    controller->endSession(ScreenshotSessionEndReason::stopped, false);
}

TEST_F(PanelFixture, capturesToReplaceAreConfirmedFirst)
{
    controller->setSession(keptSession(1));
    const QUuid kept = controller->session()->id;
    makePanel();

    panel->startButton()->click();
    ASSERT_TRUE(panel->isConfirmingReplace());
    QMessageBox* box = panel->replaceConfirmation();
    EXPECT_EQ(box->text(), "Start a new session?");
    EXPECT_EQ(box->informativeText(),
              "The last session's 1 screenshot will be removed. Export them first to keep them.");
    QAbstractButton* cancel = nullptr;
    QAbstractButton* replace = nullptr;
    // Sorts the buttons by text: Cancel goes to one pointer and anything else to the other. The
    // assertion after it fails if either kind is missing, before a null pointer is used.
    for (QAbstractButton* button : box->buttons())
        (button->text() == "Cancel" ? cancel : replace) = button;
    ASSERT_TRUE(cancel && replace);
    EXPECT_EQ(replace->text(), "Start New Session");
    EXPECT_EQ(box->buttonRole(replace), QMessageBox::DestructiveRole);
    // A second click while the question is open must neither open another box nor replace this
    // one, so the same pointer is expected.
    panel->startButton()->click(); // asked once at a time
    EXPECT_EQ(panel->replaceConfirmation(), box);

    cancel->click();
    // Events are run before the check so that whatever the click queued has been done.
    processEvents();
    EXPECT_FALSE(panel->isConfirmingReplace());
    EXPECT_EQ(controller->phase(), Phase::idle);
    EXPECT_EQ(controller->session()->id, kept);

    panel->startButton()->click();
    ASSERT_TRUE(panel->isConfirmingReplace());
    // The box is fetched again because the first one was answered; the old pointers must not be
    // used from here on.
    for (QAbstractButton* button : panel->replaceConfirmation()->buttons())
        if (button->text() == "Start New Session")
            button->click();
    processEvents();
    EXPECT_FALSE(panel->isConfirmingReplace());
    EXPECT_EQ(controller->phase(), Phase::recording);
    EXPECT_NE(controller->session()->id, kept);
    controller->endSession(ScreenshotSessionEndReason::stopped, false);
}

// MARK: the recording face

TEST_F(PanelFixture, aManualSessionShowsItsCountAndCapturesOnRequest)
{
    // The mode is chosen before the start, because the recording face is laid out by the session's
    // mode: a manual one has no status view, and its count is in the primary colour, as the main
    // thing to read.
    controller->setMode(Mode::manual);
    makePanel();
    panel->startButton()->click();
    ASSERT_EQ(controller->phase(), Phase::recording);
    EXPECT_FALSE(panel->idleFace()->isVisible());
    EXPECT_TRUE(panel->recordingFace()->isVisible());
    EXPECT_EQ(panel->recordingModeLine()->text(), "Manual");
    EXPECT_EQ(panel->recordingDeviceLine()->text(), "iPhone 15");
    EXPECT_EQ(panel->statusView(), nullptr);
    EXPECT_EQ(panel->hintLine()->text(), "Navigate to a screen, then choose Capture Now.");
    EXPECT_EQ(panel->capturedLine()->text(), "Captured: 0");
    EXPECT_EQ(textColour(panel->capturedLine()), Theme::color(HierarchicalStyle::primary, panel->palette()));
    EXPECT_EQ(panel->lastCaptureLine()->text(), "No screenshots yet");
    EXPECT_EQ(panel->captureNowButton()->title(), "Capture Now");
    EXPECT_EQ(panel->stopButton()->title(), "Stop");

    EXPECT_EQ(panel->captureNowShortcut()->key(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Sends the shortcut's signal directly, so the test does not depend on which window has the
    // keyboard focus. The request is only noted at this point; the session loop takes the capture
    // later, once events run.
    emit panel->captureNowShortcut()->activated();
    EXPECT_TRUE(controller->isManualCaptureRequested());
    // With no limit the fake clock never holds the loop back, so the wait ends with the capture
    // itself.
    clock->limit = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(runEventsUntil([&] { return captureCount() == 1; }, hangDeadlineMs(), 0));
    // The loop's virtual time runs on meanwhile: count from the capture itself.
    ASSERT_TRUE(controller->lastCaptureAt());
    // 61 seconds after the capture reads as 1m, whole minutes only. The date is passed in, so no
    // real time has to go by.
    panel->refreshLive(SessionDate{controller->lastCaptureAt()->secondsSinceReferenceDate + 61});
    EXPECT_EQ(panel->capturedLine()->text(), "Captured: 1");
    EXPECT_EQ(panel->lastCaptureLine()->text(), "Last capture: 1m ago");

    panel->stopButton()->click();
    EXPECT_EQ(controller->phase(), Phase::idle);
    // Stopping must report the end exactly once; the summary then shows the session just recorded
    // as the last one.
    EXPECT_EQ(endedNotifications, 1);
    EXPECT_TRUE(panel->idleFace()->isVisible());
    EXPECT_EQ(panel->lastSessionTitle()->text(), "Last session");
    EXPECT_EQ(panel->lastSessionLine()->text(), "1 screenshot · iPhone 15");
}

TEST_F(PanelFixture, anAutomaticSessionShowsItsStatusAndHoldsTheOutcome)
{
    controller->setCaptureSpeed(Speed::careful);
    makePanel();
    panel->startButton()->click();
    ASSERT_NE(panel->statusView(), nullptr);
    EXPECT_EQ(panel->recordingModeLine()->text(), "Automatic · Careful");
    EXPECT_EQ(panel->hintLine()->text(),
              "Navigate through your app. Each new screen is captured once it stops moving.");
    // In an automatic session the status view leads, so the count steps back to the secondary
    // colour.
    EXPECT_EQ(textColour(panel->capturedLine()), Theme::color(HierarchicalStyle::secondary, panel->palette()));
    EXPECT_EQ(panel->statusView()->accessibleName(), "Automatic capture");

    // Enough virtual time for the still screen to be captured at the careful speed; the same
    // picture must not be captured again, so the count stays at 1.
    runTo(1004);
    ASSERT_EQ(captureCount(), 1);
    const double at = controller->lastOutcome()->at.secondsSinceReferenceDate;
    // The outcome is held for 1.5 seconds, end not included: at 1.49 it still shows, at 1.5 it is
    // gone.
    panel->refreshLive({at + 1.49});
    EXPECT_EQ(panel->statusView()->label()->text(), "Captured");
    EXPECT_EQ(panel->statusView()->accessibleDescription(), "Captured");
    EXPECT_EQ(panel->capturedLine()->text(), "Captured: 1");
    panel->refreshLive({at + 1.5}); // the hold has passed
    EXPECT_NE(panel->statusView()->label()->text(), "Captured");
    // What follows the hold depends on where the loop stands, so the expected text is asked of the
    // controller for the same moment and the same hold.
    EXPECT_EQ(panel->statusView()->accessibleDescription(),
              ScreenshotSessionController::statusText(controller->autoCaptureStatus({at + 1.5}, 1.5)));
    EXPECT_TRUE(announcements.contains("Captured"));

    controller->endSession(ScreenshotSessionEndReason::stopped, false);
    // The status view belongs to a recording and goes away with it.
    EXPECT_EQ(panel->statusView(), nullptr);
}

TEST_F(PanelFixture, theErrorRowShowsTheErrorUntilDismissed)
{
    makePanel();
    EXPECT_FALSE(panel->errorRow()->isVisible());
    const ScreenshotSessionError error = ScreenshotSessionError::CaptureFailed{};
    controller->setError(error);
    EXPECT_TRUE(panel->errorRow()->isVisible());
    EXPECT_EQ(panel->errorMessage()->text(), error.message());
    EXPECT_EQ(panel->dismissErrorButton()->accessibleName(), "Dismiss");
    // Dismissing clears the controller's error, and the row hides because of that; hiding the row
    // alone would leave the error set.
    panel->dismissErrorButton()->click();
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_FALSE(panel->errorRow()->isVisible());
}

// As the other icon-only buttons: a desktop set to larger text gets a larger glyph, drawn at the size
// it shows at.
TEST_F(PanelFixture, theDismissGlyphGrowsWithTheApplicationFont)
{
    struct Row {
        qreal points;
        int symbol;
    };
    for (const Row& row : std::vector<Row>{{9, 9}, {14, 14}}) {
        SCOPED_TRACE(testing::Message() << row.points << " pt");
        // Set before the panel is made and restored at the end of each pass, after the panel has
        // been destroyed, so no panel lives through a font change.
        ScopedApplicationFont font(row.points);
        makePanel();
        const QAbstractButton* dismiss = panel->dismissErrorButton();
        EXPECT_EQ(dismiss->iconSize(), QSize(row.symbol, row.symbol));
        EXPECT_TRUE(dismiss->icon().availableSizes().contains(QSize(row.symbol, row.symbol)));
        EXPECT_EQ(dismiss->toolTip(), "Dismiss");
        panel.reset();
    }
}

TEST_F(PanelFixture, theSessionModeFollowsTheController)
{
    // The mode is a thin front for the controller: what is set on it must show up there, and
    // recordings started on the controller must be signalled here.
    ScreenshotSessionPanelMode mode(*controller, {});
    QSignalSpy recording(&mode, &ScreenshotSessionMode::isRecordingChanged);
    QSignalSpy shows(&mode, &ScreenshotSessionMode::showsSessionPanelChanged);
    mode.setShowsSessionPanel(true);
    EXPECT_TRUE(controller->showsSessionPanel());
    EXPECT_TRUE(mode.showsSessionPanel());
    EXPECT_EQ(shows.count(), 1);
    controller->start();
    EXPECT_TRUE(mode.isRecording());
    controller->endSession(ScreenshotSessionEndReason::stopped, false);
    EXPECT_FALSE(mode.isRecording());
    // One signal for the start and one for the end; a third would mean a signal without a change.
    EXPECT_EQ(recording.count(), 2);
    QWidget parent;
    EXPECT_NE(qobject_cast<Panel*>(mode.makeSessionPanel(&parent)), nullptr);
}

// MARK: the status view

TEST(AutoCaptureStatusViewTests, eachCaseHasItsSymbolLabelTimeAndProgress)
{
    using S = AutoCaptureStatus;
    struct Case {
        AutoCaptureStatus status;
        const char* symbol;
        const char* label;
        const char* remaining; // shown only while settling
        int progress; // per mille
    };
    // 0.44 seconds left are shown to one decimal as ~0.4s, and a progress of 0.25 becomes 250 per
    // mille. Capturing and Captured fill the bar, the other cases outside settling leave it at 0.
    const Case cases[] = {
        {S::Settling{.progress = 0.25, .remaining = 0.44}, "hourglass", "Waiting for screen to settle…", "~0.4s", 250},
        {S::Watching{}, "eye", "Watching for changes", nullptr, 0},
        {S::Changing{}, "arrow.triangle.2.circlepath", "Screen changing…", nullptr, 0},
        {S::Capturing{}, "camera.fill", "Capturing…", nullptr, 1000},
        {S::Captured{}, "checkmark.circle.fill", "Captured", nullptr, 1000},
        {S::AlreadyCaptured{}, "square.on.square", "Already captured", nullptr, 0},
    };
    for (const Case& c : cases) {
        QWidget window;
        // Built before the window is shown, since a child added to a visible window stays hidden
        // until shown itself. Declared after the window, it is also destroyed first; the window
        // would otherwise delete a child that lives on the stack.
        AutoCaptureStatusView view([](const QString&) {}, &window);
        window.show();
        view.setStatus(c.status);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(view.symbol()->text(), SymbolTable::text(c.symbol));
        // Guards the comparison above, which would also hold if the table had no entry and both
        // texts were empty.
        EXPECT_FALSE(view.symbol()->text().isEmpty());
        EXPECT_EQ(view.label()->text(), c.label);
        EXPECT_EQ(view.remaining()->isVisible(), c.remaining != nullptr);
        if (c.remaining) {
            EXPECT_EQ(view.remaining()->text(), c.remaining);
        }
        EXPECT_EQ(view.progress()->value(), c.progress);
        EXPECT_EQ(view.accessibleDescription(), ScreenshotSessionController::statusText(c.status));
    }
}

// The view keeps track of what it has announced, so the order of statuses matters here and not
// just the last one.
TEST(AutoCaptureStatusViewTests, announcesEachSettlingPeriodAndEachNewCaptureOnce)
{
    using S = AutoCaptureStatus;
    const auto settling = [](double progress) { return S(S::Settling{.progress = progress, .remaining = 1 - progress}); };
    struct Case {
        const char* name;
        std::vector<AutoCaptureStatus> statuses;
        QStringList announced;
    };
    // The first status a view gets is never announced, so the other cases begin with Watching to
    // use that up. A settling period lasts through Changing and Capturing and ends with Watching
    // or Captured, after which the next settling is announced again. AlreadyCaptured is silent,
    // and the announced text drops the label's ellipsis.
    const Case cases[] = {
        {"first appearance is quiet", {S::Captured{}}, {}},
        {"two captured in a row", {S::Watching{}, S::Captured{}, S::Captured{}}, {"Captured"}},
        {"settling moves", {S::Watching{}, settling(0.1), settling(0.5), settling(0.9)}, {"Waiting for screen to settle"}},
        {"changing keeps the period", {S::Watching{}, settling(0.1), S::Changing{}, S::Capturing{}, settling(0.2)},
         {"Waiting for screen to settle"}},
        {"watching ends the period", {S::Watching{}, settling(0.1), S::Watching{}, settling(0.2)},
         {"Waiting for screen to settle", "Waiting for screen to settle"}},
        {"a capture ends the period",
         {S::Watching{}, settling(0.1), S::Capturing{}, S::Captured{}, settling(0.1), S::AlreadyCaptured{}},
         {"Waiting for screen to settle", "Captured", "Waiting for screen to settle"}},
    };
    for (const Case& c : cases) {
        QStringList announced;
        // A new view for each case, so that no settling period or earlier capture carries over
        // from the one before.
        AutoCaptureStatusView view([&](const QString& text) { announced.append(text); });
        for (const AutoCaptureStatus& status : c.statuses)
            view.setStatus(status);
        EXPECT_EQ(announced, c.announced) << c.name;
    }
}

} // namespace
} // namespace quorvel

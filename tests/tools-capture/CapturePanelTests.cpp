// The Screenshots and Screen Recording panels, offscreen: what a person sees and what each control
// does.
#include "CaptureTestSupport.h"

#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/FocusReturn.h"
#include "tools/capture/RecordingPreviewView.h"
#include "tools/capture/ScreenRecordingView.h"
#include "tools/capture/ScreenshotPreviewView.h"
#include "tools/capture/ScreenshotSessionMode.h"
#include "tools/capture/ScreenshotStudioView.h"

#include "selection/SimulatorPicker.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QShortcut>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>

#include <sys/resource.h>

namespace quorvel {
namespace {

using namespace test;

class FakeSessionMode : public ScreenshotSessionMode {
public:
    // Public so that a test can set the starting state without a signal; the setters below are for
    // changes the view should hear about.
    bool recording = false;
    bool shows = false;
    int panelsMade = 0;
    bool isRecording() const override { return recording; }
    bool showsSessionPanel() const override { return shows; }
    void setShowsSessionPanel(bool value) override
    {
        // exchange stores the new value and returns the old one, so listeners already read the new
        // value when the signal arrives. Setting the same value again emits nothing, which keeps a
        // listener that writes the value back from looping.
        if (std::exchange(shows, value) != value)
            emit showsSessionPanelChanged();
    }
    QWidget* makeSessionPanel(QWidget* parent) override
    {
        ++panelsMade;
        // The panel belongs to the parent passed in, by Qt's rule for child widgets; the fake
        // keeps no pointer to it.
        auto* panel = new QLabel(QStringLiteral("Session controls"), parent);
        panel->setObjectName(QStringLiteral("sessionControls"));
        return panel;
    }
    void setRecording(bool value)
    {
        recording = value;
        emit isRecordingChanged();
    }
};

// What the panels' save and folder panels were asked, and what they answer.
struct Dialogs {
    // No value means that the person cancelled. Both choosers read it when they are called, so a
    // test can change it after the view has been built.
    std::optional<QString> answer;
    QString askedDirectory;
    QString askedName;
    // Counts the calls of both choosers together, so zero proves that neither one opened.
    int asked = 0;
    CaptureFileDialogs::ChooseSaveFile saveFile()
    {
        // The function keeps a pointer to this object, so the Dialogs must stay in place and
        // outlive the view that holds the function.
        return [this](QWidget*, const QString& directory, const QString& name) {
            ++asked;
            askedDirectory = directory;
            askedName = name;
            return answer;
        };
    }
    CaptureFileDialogs::ChooseFolder folder()
    {
        return [this](QWidget*, const QString& directory) {
            ++asked;
            askedDirectory = directory;
            return answer;
        };
    }
};

// A missing widget counts as not shown. isVisible also needs every ancestor to be visible, so a
// widget inside a hidden row is not shown either, whatever its own flag says.
bool shown(const QWidget* widget)
{
    return widget && widget->isVisible();
}

QString placeholderText(const QWidget* area)
{
    // Several placeholders may exist at once; the first visible one decides. Each must hold a
    // label named "message", because the result of the lookup is used without a check.
    for (const QWidget* box : area->findChildren<QWidget*>(QStringLiteral("placeholder")))
        if (box->isVisible())
            return box->findChild<QLabel*>(QStringLiteral("message"))->text();
    // Progress is identified by its accessible name, so the same helper answers for waiting states
    // as well.
    for (const QWidget* box : area->findChildren<QWidget*>(QStringLiteral("progress")))
        if (box->isVisible())
            return box->accessibleName();
    // An empty string means that neither kind is visible, which the tests read as the picture
    // having taken the area.
    return {};
}

// MARK: the Screenshots panel

struct ScreenshotPanelFixture : SelectionFixture, ::testing::Test {
    CaptureSimulator captures;
    std::unique_ptr<ScreenshotStudioViewModel> model;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    FakeSessionMode sessionMode;
    Dialogs dialogs;
    QStringList revealed;
    std::unique_ptr<ScreenshotStudioView> view;

    void SetUp() override
    {
        // Where the keyboard goes while a button works is the program's rule, set at launch.
        FocusReturn::useForApplication();
        // One device is booted and one is shut down, so a test can pick a simulator that works or
        // one that the model refuses.
        captures.devices = {{"A", "iPhone 15", "Booted"}, {"B", "iPad", "Shutdown"}};
        buildSelection(folder.filePath("Quorvel.plist"), captures.closure());
        // The device list has to be known before the model is built on the selection.
        await(discovery->refresh());
        // Saving goes into the test's temporary folder instead of the user's Pictures.
        defaults->setString("Quorvel.Screenshot.destinationPath", folder.filePath("saved"));
        model = std::make_unique<ScreenshotStudioViewModel>(
            *selection, ScreenshotCaptureService(captures.closure(), folder.filePath("shots")),
            ScreenshotExportService{}, ScreenshotDestinationStore{defaults.get()});
    }
    void TearDown() override
    {
        // The view was built on a reference to the model, so it has to go first.
        view.reset();
        model.reset();
    }

    // Left to each test rather than done in SetUp, so that the selection, devices and defaults can
    // be arranged before the view first reads them. Without sessions the view gets a null mode and
    // offers no mode control.
    void show(bool withSessions = false)
    {
        view = std::make_unique<ScreenshotStudioView>(
            *model,
            ScreenshotStudioView::Options{.sessionMode = withSessions ? &sessionMode : nullptr,
                                          .pasteboard = pasteboard,
                                          .reveal = [this](const QString& path) { revealed << path; },
                                          .chooseSaveFile = dialogs.saveFile(),
                                          .chooseFolder = dialogs.folder()});
        view->resize(320, 640);
        view->show();
        processEvents();
    }
    void captureNow()
    {
        // The wait is for any state other than Capturing, so a failure or a refusal ends it as
        // well as a picture does. If the ASSERT fails it leaves only this helper; the calling test
        // goes on.
        view->captureButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return !model->state().is<ScreenshotStudioState::Capturing>(); }));
        processEvents();
    }
    void dismissAlert()
    {
        ASSERT_TRUE(view->alert());
        view->alert()->button(QMessageBox::Ok)->click();
        processEvents();
    }
};

TEST_F(ScreenshotPanelFixture, BeforeAnyCaptureItOffersCaptureOnlyWithASelectedSimulator)
{
    captures.devices[0].state = "Shutdown"; // nothing booted: nothing to choose on its own
    refreshDevices();
    show();
    EXPECT_FALSE(shown(view->modeControl())) << "no mode control until screenshot sessions exist";
    EXPECT_EQ(placeholderText(view->previewArea()), "Ready to capture");
    EXPECT_EQ(view->captureButton()->title(), "Capture");
    EXPECT_FALSE(view->captureButton()->isEnabled());
    EXPECT_FALSE(view->captureShortcut()->isEnabled());
    EXPECT_EQ(view->captureShortcut()->key(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_FALSE(shown(view->summary()));
    EXPECT_FALSE(shown(view->savedRow()));
    EXPECT_FALSE(shown(view->frontProgress()));

    selection->selectSimulator("B"); // selected but shut down: enabled, and the model refuses
    processEvents();
    EXPECT_TRUE(view->captureButton()->isEnabled());
    captureNow();
    EXPECT_EQ(placeholderText(view->previewArea()), "The selected simulator is no longer booted.");
    // Gives the text of the first visible hint, or "(none)" when no hint is visible, so that a
    // blank line and a missing line can be told apart.
    const auto hint = [&] {
        for (const QLabel* line : view->previewArea()->findChildren<QLabel*>(QStringLiteral("hint")))
            if (line->isVisible())
                return line->text();
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(hint(), "Launch a Simulator or select a booted device.");
    EXPECT_FALSE(shown(view->failureRow())) << "no Try Again without a previous capture";
    EXPECT_FALSE(shown(view->alert())) << "capture failures never raise the alert";

    captures.devices[0].state = "Booted";
    refreshDevices();
    processEvents();
    // The hint goes blank but its label stays visible with a single space; had it been hidden, the
    // helper would answer "(none)".
    EXPECT_EQ(hint(), " ") << "a simulator is booted now";
}

TEST_F(ScreenshotPanelFixture, CapturesShowTheProgressThePictureAndItsSummary)
{
    selection->selectSimulator("A");
    show();
    // A held capture stays unfinished until completeNext, which gives the test time to look at the
    // panel in between.
    captures.holdCaptures = true;
    view->captureButton()->click();
    processEvents();
    EXPECT_EQ(placeholderText(view->previewArea()), "Capturing\u2026");
    EXPECT_TRUE(shown(view->frontProgress()));
    EXPECT_EQ(view->captureButton()->title(), "Capture");
    EXPECT_FALSE(view->captureButton()->isEnabled());

    // The picture must be in the file before the command is reported as done, since the file is
    // read once the command has succeeded. Its 30 by 60 pixels come back in the summary line.
    writePNG(captures.heldFiles.takeFirst(), 30, 60);
    captures.completeNext("io", exitWith(0));
    // The wait is for the image and not for the end of Capturing, because the preview may exist
    // before its picture has been decoded.
    ASSERT_TRUE(runEventsUntil([&] { return view->preview() && !view->preview()->image().isNull(); }));
    EXPECT_EQ(placeholderText(view->previewArea()), "");
    EXPECT_FALSE(shown(view->frontProgress()));
    EXPECT_EQ(view->summaryLine()->text(), "iPhone 15 \u00B7 30 \u00D7 60");
    EXPECT_TRUE(view->summaryDateLine()->text().contains(" \u00B7 "));
    EXPECT_EQ(view->captureButton()->title(), "Capture Again");
    EXPECT_TRUE(shown(view->savedRow()));
    // Reveal needs a saved file, and so far there is only the temporary one.
    EXPECT_FALSE(view->revealButton()->isEnabled());
    EXPECT_EQ(view->copyButton()->toolTip(), "Copy");
    EXPECT_EQ(view->saveAsButton()->accessibleName(), "Save As\u2026");

    // A later capture dims the picture under the front progress indicator.
    view->captureButton()->click();
    processEvents();
    // Captures are still held, so this second one is pending. The first picture stays on show at
    // 0.4 opacity, and the button already says "Capture Again" although it is disabled.
    EXPECT_EQ(view->preview()->imageOpacity(), 0.4);
    EXPECT_TRUE(shown(view->frontProgress()));
    EXPECT_EQ(view->captureButton()->title(), "Capture Again");
    EXPECT_FALSE(view->captureButton()->isEnabled());

    // It fails: the previous picture stays, with the failure row below its summary.
    captures.completeNext("io", exitWith(1, {}, "boom"));
    // Waits for the failure row itself, the last thing expected to change. The "boom" passed with
    // exit code 1 must not reach the message, which stays general.
    ASSERT_TRUE(runEventsUntil([&] { return shown(view->failureRow()); }));
    EXPECT_EQ(view->preview()->imageOpacity(), 1.0);
    EXPECT_EQ(view->failureMessage()->text(), "Screenshot capture failed.");
    EXPECT_TRUE(shown(view->tryAgainButton()));
    EXPECT_TRUE(shown(view->savedRow()));
}

// Out of descriptors simctl cannot even start: the failure says why and what to do, before a first
// capture and after one.
TEST_F(ScreenshotPanelFixture, OutOfDescriptorsAFailedCaptureSaysWhy)
{
    selection->selectSimulator("A");
    show();
    const QString why = "Too many files are open; close some panels and try again.";
    // The launch fails before there is any exit code. The error carries both the system's text and
    // the number EMFILE, and the panel shows a sentence of its own in place of that text.
    const ProcessRunner::Result outOfDescriptors =
        std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{qt_error_string(EMFILE), EMFILE}));
    // Queued for the next "io" command and used up by it, so the capture after that one succeeds
    // again.
    captures.answers["io"].push_back(outOfDescriptors);
    captureNow();
    EXPECT_EQ(placeholderText(view->previewArea()), "Screenshot capture failed.");
    QStringList hints;
    for (const QLabel* line : view->previewArea()->findChildren<QLabel*>(QStringLiteral("hint")))
        if (line->isVisible())
            hints << line->text();
    // Without an earlier picture, the reason is the single visible hint below the placeholder's
    // message.
    EXPECT_EQ(hints, QStringList{why});

    // This one succeeds, so the panel has a picture to keep when the next capture fails.
    captureNow();
    ASSERT_TRUE(model->state().currentCapture());
    captures.answers["io"].push_back(outOfDescriptors);
    captureNow();
    ASSERT_TRUE(shown(view->failureRow()));
    // With a picture on show there is no placeholder to hold a hint, so the reason is appended to
    // the message in the failure row.
    EXPECT_EQ(view->failureMessage()->text(), "Screenshot capture failed. " + why);
}

TEST_F(ScreenshotPanelFixture, SaveRevealCopyAndSaveAsActOnTheCaptureOnShow)
{
    selection->selectSimulator("A");
    show();
    captureNow();
    view->saveButton()->click();
    processEvents();
    ASSERT_TRUE(model->savedURL());
    EXPECT_TRUE(shown(view->savedLine()));
    EXPECT_EQ(view->savedLine()->text(), "Saved as " + QFileInfo(model->savedURL()->toLocalFile()).fileName());
    EXPECT_TRUE(view->revealButton()->isEnabled());
    view->revealButton()->click();
    EXPECT_EQ(revealed, QStringList{model->savedURL()->toLocalFile()});

    view->copyButton()->click();
    // The clipboard gets the very bytes of the temporary PNG, not a picture encoded anew.
    EXPECT_EQ(pasteboard->png, readFile(model->state().currentCapture()->temporaryURL.toLocalFile()));
    pasteboard->refuses = true;
    view->copyButton()->click();
    processEvents();
    ASSERT_TRUE(shown(view->alert()));
    EXPECT_EQ(view->alert()->windowTitle(), "Error");
    EXPECT_EQ(view->alert()->text(), "Couldn't copy the screenshot to the clipboard.");
    dismissAlert();
    // Closing the alert has to clear the error in the model as well; otherwise the view and the
    // model would disagree about whether an error is pending.
    EXPECT_EQ(model->operationError(), std::nullopt);

    dialogs.answer = std::nullopt; // cancelled
    view->saveAsButton()->click();
    // Even when cancelled, the chooser has been asked, so this shows what it was offered: the
    // suggested name and the current destination folder.
    EXPECT_EQ(dialogs.askedName, *model->suggestedFileName());
    EXPECT_EQ(dialogs.askedDirectory, folder.filePath("saved"));
    dialogs.answer = folder.filePath("chosen.png");
    view->saveAsButton()->click();
    processEvents();
    // The last successful save counts: the chosen file replaces the one from the Save button as
    // the saved URL and in the line below.
    EXPECT_EQ(model->savedURL(), QUrl::fromLocalFile(folder.filePath("chosen.png")));
    EXPECT_EQ(view->savedLine()->text(), "Saved as chosen.png");
}

TEST_F(ScreenshotPanelFixture, AFailedSaveNamesTheFileItCouldNotWriteInFull)
{
    // Made in advance because the write itself should fail, not the creation of the folder.
    const QString saved = folder.filePath("a folder name long enough to need wrapping in the alert/Screenshots");
    ASSERT_TRUE(QDir().mkpath(saved));
    defaults->setString("Quorvel.Screenshot.destinationPath", saved);
    selection->selectSimulator("A");
    show();
    captureNow();
    const QString target = saved + "/" + *model->suggestedFileName();
    {
        // No file may grow past one byte while the save runs: its write fails as on a full disk.
        struct rlimit before { };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default SIGXFSZ ends the process. When it is ignored, the write returns the error
        // EFBIG, whose text is the "File too large" expected below.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = before;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        tiny.rlim_cur = 1;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        // The limit holds for every file the process writes, so it covers the click and nothing
        // more. This relies on the save running to its end inside the click.
        view->saveButton()->click();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    }
    processEvents();
    ASSERT_TRUE(shown(view->alert()));
    const QString expected = "Save failed: “" + target + "” could not be written: File too large.";
    // Checked in the destination folder with hidden entries included, so an abandoned temporary
    // file would be found under any name.
    EXPECT_TRUE(QDir(saved).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << "no partial file left";
    ASSERT_TRUE(model->operationError());
    EXPECT_EQ(model->operationError()->message(), expected);
    // Shown whole: the path may break at its separators, and every line fits the alert's label.
    QString shownText = view->alert()->text();
    // The alert's text has zero-width spaces that let the long path wrap. With them removed it
    // must equal the model's message, so nothing has been shortened.
    shownText.remove(QChar(u'\u200B'));
    EXPECT_EQ(shownText, expected);
    // This is the object name that QMessageBox gives to its own text label.
    const auto* label = view->alert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label);
    // Lays the text out at the label's real width with practically unlimited height. The
    // zero-width spaces are still in it because they decide where it wraps. A run that cannot
    // break would come out wider than the label, and too many lines higher.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap,
                                                           view->alert()->text());
    EXPECT_LE(needed.width(), label->width());
    EXPECT_LE(needed.height(), label->height());
    dismissAlert();
}

// Where each shown button sits in the panel's window, as "x,y widthxheight".
std::map<const QAbstractButton*, std::string> buttonPlaces(const QWidget* panel)
{
    // Keyed by the widget, because two buttons may share a title. Places are kept as strings so
    // that a failed comparison prints them readably.
    std::map<const QAbstractButton*, std::string> places;
    for (const QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        // A hidden button may hold a stale position, so only what a person can see is recorded.
        if (!button->isVisible())
            continue;
        // Mapped to the window, so a button also counts as moved when just the row around it
        // moves.
        const QPoint at = button->mapTo(button->window(), QPoint(0, 0));
        places[button] = QStringLiteral("%1,%2 %3x%4")
                             .arg(at.x())
                             .arg(at.y())
                             .arg(button->width())
                             .arg(button->height())
                             .toStdString();
    }
    return places;
}

// Each step's rows come or go around the buttons; every button stays where it was first seen.
TEST_F(ScreenshotPanelFixture, RowsThatComeAndGoNeverMoveAButton)
{
    selection->selectSimulator("A");
    show();
    enum class Act { nothing, capture, save, failCapture };
    // The steps form one sequence, each starting from what the one before left. The saved line
    // survives a failed capture, because the old picture stays, and goes with the next successful
    // one, which has not been saved.
    const struct {
        const char* step;
        Act act;
        bool savedRow, savedLine, failureRow;
    } steps[] = {
        {"before a capture", Act::nothing, false, false, false},
        {"a capture on show", Act::capture, true, false, false},
        {"saved", Act::save, true, true, false},
        {"failed after saving", Act::failCapture, true, true, true},
        {"captured again", Act::capture, true, false, false},
        {"failed with nothing saved", Act::failCapture, true, false, true},
    };
    // Remembers where each button was first seen and in which step. A button that appears late is
    // measured from its own first appearance.
    std::map<const QAbstractButton*, std::pair<std::string, std::string>> first; // place, step
    for (const auto& step : steps) {
        if (step.act == Act::capture || step.act == Act::failCapture) {
            // Set or cleared before each capture, so that a failing step does not make the
            // following captures fail too.
            captures.failure = step.act == Act::failCapture ? std::optional(exitWith(1, {}, "boom")) : std::nullopt;
            captureNow();
        } else if (step.act == Act::save) {
            view->saveButton()->click();
            processEvents();
        }
        // The rows are checked first and end the test if they are wrong; without that, a step that
        // changed nothing would pass as having moved nothing.
        ASSERT_EQ(shown(view->savedRow()), step.savedRow) << step.step;
        ASSERT_EQ(shown(view->savedLine()), step.savedLine) << step.step;
        ASSERT_EQ(shown(view->failureRow()), step.failureRow) << step.step;
        for (const auto& [button, place] : buttonPlaces(view.get())) {
            // try_emplace leaves an existing entry alone, so every later place is compared with
            // the first one and slow drift over several steps cannot slip through.
            const auto seen = first.try_emplace(button, place, step.step).first;
            EXPECT_EQ(place, seen->second.first) << button->accessibleName().toStdString() << " moved from "
                                                 << seen->second.second << " to " << step.step;
        }
    }
    // The loop compares only buttons that were visible, so it would also pass for buttons that
    // were absent throughout. These have to have been seen.
    EXPECT_TRUE(first.contains(view->captureButton()) && first.contains(view->saveButton())
                && first.contains(view->tryAgainButton()) && first.contains(view->destinationRow()));
}

TEST_F(ScreenshotPanelFixture, TheKeyboardStaysOnCaptureWhileACaptureRunsAndAfter)
{
    // However the capture ends, Space goes on capturing and never reaches "Save to".
    struct Case {
        // Named for the trace; the function ends the held capture in its own way, so both outcomes
        // run through the same checks.
        const char* name;
        std::function<void(CaptureSimulator&)> end;
    };
    const Case cases[] = {
        {"a picture", [](CaptureSimulator& simulator) {
             writePNG(simulator.heldFiles.takeFirst(), 30, 60);
             simulator.completeNext("io", exitWith(0));
         }},
        {"a failure", [](CaptureSimulator& simulator) { simulator.completeNext("io", exitWith(1, {}, "boom")); }},
    };
    selection->selectSimulator("A");
    show();
    // hasFocus is true only inside the active window, so the view is made active before the focus
    // is set.
    QApplication::setActiveWindow(view.get());
    view->captureButton()->setFocus(Qt::TabFocusReason);
    captures.holdCaptures = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press starts the capture, which disables the very button that has the focus. Qt
        // would then hand the focus on to another widget, and the next Space would press that one.
        QTest::keyClick(view->captureButton(), Qt::Key_Space);
        processEvents();
        ASSERT_TRUE(model->state().is<ScreenshotStudioState::Capturing>());
        EXPECT_FALSE(view->destinationRow()->hasFocus());
        c.end(captures);
        ASSERT_TRUE(runEventsUntil([&] { return !model->state().is<ScreenshotStudioState::Capturing>(); }));
        processEvents();
        // The focus is set once, before the loop, so the second round and the press after it
        // depend on its having come back here.
        EXPECT_TRUE(view->captureButton()->hasFocus());
    }
    QTest::keyClick(view->captureButton(), Qt::Key_Space);
    processEvents();
    EXPECT_TRUE(model->state().is<ScreenshotStudioState::Capturing>());
    // Counted over the whole test, so a chooser opened by any of the three presses would show.
    EXPECT_EQ(dialogs.asked, 0) << "no folder chooser";
    // Ends the third held capture too, so that nothing is still running when the fixture takes the
    // view and the model apart.
    captures.completeNext("io", exitWith(1, {}, "boom"));
    ASSERT_TRUE(runEventsUntil([&] { return !model->state().is<ScreenshotStudioState::Capturing>(); }));
}

TEST_F(ScreenshotPanelFixture, TheDestinationRowShowsAndChangesTheSaveFolder)
{
    show();
    const QString home = QDir::homePath();
    // The folder need not exist, as it is only stored. The setting keeps the full path, while the
    // row shows it shortened to "~/Shots".
    dialogs.answer = home + "/Shots";
    view->destinationRow()->click();
    EXPECT_EQ(defaults->string("Quorvel.Screenshot.destinationPath")->value_or(""), home + "/Shots");
    EXPECT_EQ(view->destinationRow()->shownFolder(), "~/Shots");
    dialogs.answer = std::nullopt;
    view->destinationRow()->click();
    EXPECT_EQ(defaults->string("Quorvel.Screenshot.destinationPath")->value_or(""), home + "/Shots")
        << "a cancelled panel changes nothing";
}

TEST_F(ScreenshotPanelFixture, SessionModeReplacesTheSingleContentAndLocksWhileASessionRuns)
{
    selection->selectSimulator("A");
    show(true);
    ASSERT_TRUE(shown(view->modeControl()));
    EXPECT_TRUE(view->singleSegment()->isChecked());
    EXPECT_TRUE(view->captureShortcut()->isEnabled());

    // The click has to reach the session mode object, which holds the choice; the view then builds
    // the session panel from it.
    view->sessionSegment()->click();
    processEvents();
    EXPECT_TRUE(sessionMode.shows);
    EXPECT_TRUE(shown(view->sessionPanel()));
    EXPECT_FALSE(shown(view->singleContent())) << "the capture shortcut goes with it";
    EXPECT_TRUE(shown(view->picker()));

    // Both changes come before events are processed, so the view must settle on the combined
    // state: the person's choice is Single, yet the running session wins.
    sessionMode.setShowsSessionPanel(false);
    sessionMode.setRecording(true); // a session runs: Session, whatever was chosen
    processEvents();
    EXPECT_TRUE(view->sessionSegment()->isChecked());
    // While a session runs, neither the mode nor the simulator can be changed, so the control is
    // disabled and the picker hidden.
    EXPECT_FALSE(view->modeControl()->isEnabled());
    EXPECT_FALSE(shown(view->picker()));
    EXPECT_TRUE(shown(view->sessionPanel()));

    sessionMode.setRecording(false);
    processEvents();
    EXPECT_TRUE(view->singleSegment()->isChecked());
    EXPECT_TRUE(shown(view->singleContent()));
    // The stored choice was still Single, so ending the session returns to it, and the session
    // panel is gone, not merely hidden.
    EXPECT_FALSE(view->sessionPanel());
}

// MARK: the Screen Recording panel

struct RecordingPanelFixture : SelectionFixture, ::testing::Test {
    // Passed to the service as its source of time, so elapsed time moves only when a test advances
    // it.
    ManualClock clock;
    ScriptedLauncher launcher;
    SimulatorMutationGate gate;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::unique_ptr<ScreenRecordingViewModel> model;
    Dialogs dialogs;
    QStringList revealed;
    std::unique_ptr<ScreenRecordingView> view;

    void SetUp() override
    {
        FocusReturn::useForApplication();
        // Two simulators are booted, so none is chosen for the person, and Record starts out
        // disabled until a test selects one.
        boot("A", "iPhone 15");
        boot("B", "iPad");
        simulator.devices.append({"C", "iPhone SE", "Shutdown"});
        launch();
        refreshDevices();
        defaults->setString("Quorvel.Recording.destinationPath", folder.filePath("saved"));
        // The service gets the scripted launcher, so no real recording command runs, and a poll
        // interval of 2 milliseconds, so that it notices what a test makes the child do without a
        // long wait.
        model = std::make_unique<ScreenRecordingViewModel>(
            *selection,
            SimulatorRecordingService({.runner = launcher.launcher(),
                                       .temporaryDirectory = folder.filePath("recordings"),
                                       .now = clock.function(),
                                       .pollInterval = std::chrono::milliseconds(2)}),
            RecordingExportService{}, RecordingDestinationStore{defaults.get()}, gate, pasteboard);
        view = std::make_unique<ScreenRecordingView>(
            *model,
            ScreenRecordingView::Options{.reveal = [this](const QString& path) { revealed << path; },
                                         .chooseSaveFile = dialogs.saveFile(),
                                         .chooseFolder = dialogs.folder()});
        view->resize(320, 720);
        view->show();
        processEvents();
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        // Recording tasks may outlive the model, so they are brought to an end here, while the
        // launcher and the clock they use still exist. One that stays is reported in the test that
        // caused it.
        EXPECT_TRUE(finishRecordingTasks(launcher, clock)) << "a recording task still waits";
    }

    // "no session" holds before the first recording. After a cancelled one there is a session in
    // the state "idle", so the two look alike in the panel but differ here.
    std::string state() const { return model->session() ? describe(model->session()->state()) : "no session"; }
};

TEST_F(RecordingPanelFixture, RecordFollowsTheSelectionAndRefusalsRaiseTheAlert)
{
    EXPECT_EQ(placeholderText(view->statusArea()), "Ready to record");
    EXPECT_FALSE(shown(view->summary()));
    EXPECT_FALSE(shown(view->savedRow()));
    EXPECT_FALSE(view->recordButton()->isEnabled()) << "two simulators, none chosen yet";

    selection->selectSimulator("C"); // not booted: enabled, and the model says why not
    processEvents();
    ASSERT_TRUE(view->recordButton()->isEnabled());
    view->recordButton()->click();
    processEvents();
    ASSERT_TRUE(shown(view->alert()));
    EXPECT_EQ(view->alert()->text(), "The selected simulator is no longer booted.");
    // Closes the dialog as Escape does, without a button, and must clear the model's error just as
    // OK would.
    view->alert()->reject(); // any dismissal
    processEvents();
    EXPECT_EQ(model->operationError(), std::nullopt);
    EXPECT_EQ(placeholderText(view->statusArea()), "Ready to record");
}

TEST_F(RecordingPanelFixture, TheStatusAreaAndControlsFollowEveryStateOfTheRecording)
{
    // The sample movie has to be made with ffmpeg; without it the recording could not be brought
    // to its end.
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    selection->selectSimulator("A");
    processEvents();
    view->recordButton()->click();
    processEvents();
    // The launched child alone is not enough for "recording": the session waits for the child's
    // own line about it, which the test supplies below.
    ASSERT_EQ(state(), "starting");
    EXPECT_EQ(view->statusText()->text(), "Starting\u2026");
    // The accessible name sits on the box around the text and speaks the elapsed time, even while
    // the text itself says "Starting".
    EXPECT_EQ(view->statusText()->parentWidget()->accessibleName(), "Recording, elapsed 0:00");
    EXPECT_TRUE(shown(view->stopButton()) && view->stopButton()->isEnabled());
    EXPECT_TRUE(shown(view->cancelButton()) && view->cancelButton()->isEnabled());
    EXPECT_FALSE(shown(view->recordButton()));

    launcher.last().standardError = "Recording started\n";
    ASSERT_TRUE(runEventsUntil([&] { return state() == "recording"; }));
    processEvents();
    EXPECT_EQ(view->statusText()->text(), "0:00");
    // Fractions are cut, not rounded: 61.7 seconds are 61 whole ones, so one minute and one
    // second, shown as "1:01".
    clock.advance(61.7);
    WAIT_UNTIL(view->statusText()->text() == "1:01");
    EXPECT_EQ(view->statusText()->parentWidget()->accessibleName(), "Recording, elapsed 1:01");

    // Stop: stopping shows only a disabled Stop, then finalizing, then the movie.
    ScriptedChild& child = launcher.last();
    // Removes the child's scripted reaction to the interrupt, so it keeps running after Stop and
    // the stopping state lasts long enough to be checked.
    child.onInterrupt = {};
    view->stopButton()->click();
    processEvents();
    ASSERT_EQ(state(), "stopping");
    EXPECT_EQ(view->statusText()->text(), "Stopping\u2026");
    EXPECT_FALSE(shown(view->stopButton()));
    EXPECT_FALSE(shown(view->cancelButton()));
    // A widget of its own rather than the normal Stop switched off, so it is looked up by its
    // object name.
    const auto* disabledStop = view->findChild<CaptureButton*>(QStringLiteral("disabledStop"));
    ASSERT_TRUE(shown(disabledStop));
    EXPECT_FALSE(disabledStop->isEnabled());
    // The movie has to be in place before the child exits, because finalizing starts from that
    // file. The 64 by 48 size and the codec in the summary come from this sample.
    QFile::copy(sampleMovie(), launcher.moviePath());
    child.exit(0);
    ASSERT_TRUE(runEventsUntil([&] { return state() == "ready"; }));
    processEvents();
    ASSERT_TRUE(view->preview());
    EXPECT_EQ(view->preview()->temporaryURL().toLocalFile(), launcher.moviePath());
    // The gate is held during a recording. Still being held here would mean that the simulator
    // stays blocked after the movie is ready.
    EXPECT_TRUE(gate.holders().isEmpty()) << "Stop ends the model's side too";
    EXPECT_EQ(view->summaryLine()->text(), "iPhone 15 \u00B7 64 \u00D7 48 \u00B7 HEVC");
    EXPECT_TRUE(view->summaryDetailLine()->text().startsWith("0:01 \u00B7 "))
        << view->summaryDetailLine()->text().toStdString();
    EXPECT_FALSE(shown(view->recordButton()));
    ASSERT_TRUE(shown(view->recordAgainButton()));
    EXPECT_FALSE(view->recordAgainButton()->look().systemImage) << "Record Again is text alone";
    EXPECT_TRUE(shown(view->savedRow()));
    EXPECT_FALSE(view->revealButton()->isEnabled());

    // Saving, revealing, copying and Save As.
    view->saveButton()->click();
    processEvents();
    ASSERT_TRUE(model->savedURL());
    // The time can be written out in full because it comes from the manual clock and not from the
    // system.
    EXPECT_EQ(view->savedLine()->text(), "Saved as iPhone 15 - 2025-03-02 14.05.09.mov");
    view->revealButton()->click();
    EXPECT_EQ(revealed, QStringList{model->savedURL()->toLocalFile()});
    view->copyButton()->click();
    // Copying hands over the URL of the temporary movie even though a saved copy exists by now.
    EXPECT_EQ(pasteboard->fileURLs, QList<QUrl>{QUrl::fromLocalFile(launcher.moviePath())});
    dialogs.answer = folder.filePath("chosen.mov");
    view->saveAsButton()->click();
    processEvents();
    EXPECT_EQ(dialogs.askedName, "iPhone 15 - 2025-03-02 14.05.09.mov");
    EXPECT_EQ(dialogs.askedDirectory, folder.filePath("saved"));
    EXPECT_EQ(view->savedLine()->text(), "Saved as chosen.mov");
}

TEST_F(RecordingPanelFixture, CancelDiscardsAndAFailureShowsItsMessageWithRecord)
{
    selection->selectSimulator("A");
    processEvents();
    view->recordButton()->click();
    processEvents();
    view->cancelButton()->click();
    // Cancelling goes through the child process and takes a while, so the end state is waited for
    // instead of being checked right after the click.
    ASSERT_TRUE(runEventsUntil([&] { return state() == "idle"; }));
    processEvents();
    EXPECT_EQ(placeholderText(view->statusArea()), "Ready to record");
    EXPECT_TRUE(gate.holders().isEmpty());
    EXPECT_EQ(launcher.last().cancels, 1);

    // From now on a launched child reports the conflict and exits with 16 at once, before it ever
    // says that recording has started.
    launcher.onLaunch = [](ScriptedChild& child) {
        child.standardError = "Host recording is already in progress\n";
        child.exit(16);
    };
    view->recordButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return !model->isRecordingActive(); }));
    processEvents();
    // A failure after the launch appears in the status area, unlike the refusal before a launch,
    // which raises the alert.
    EXPECT_EQ(placeholderText(view->statusArea()),
              RecordingError(RecordingError::SimulatorRecordingResourceBusy{}).message());
    EXPECT_TRUE(shown(view->recordButton()));
    EXPECT_EQ(view->recordButton()->title(), "Record");
    // With no finished movie there is no simulator name or time to build from, so the general name
    // is suggested.
    EXPECT_EQ(view->suggestedFileName(), "Recording.mov");
}

TEST_F(RecordingPanelFixture, TheKeyboardFollowsRecordToStopAndBack)
{
    // As the tool panel holding the view does: Record hides as Stop shows.
    FocusReturn::keepKeyboardIn(view.get());
    selection->selectSimulator("A");
    processEvents();
    QApplication::setActiveWindow(view.get());
    view->recordButton()->setFocus(Qt::TabFocusReason);
    // The press hides Record while it has the focus, so the keyboard needs a visible place to go:
    // Stop, where Space then ends the recording.
    QTest::keyClick(view->recordButton(), Qt::Key_Space);
    processEvents();
    ASSERT_EQ(state(), "starting");
    EXPECT_TRUE(view->stopButton()->hasFocus()) << "Stop takes Record's place";
    // click() presses the button in code without moving the focus, so the focus is still on Stop
    // when that button hides and must return to Record from there.
    view->cancelButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return state() == "idle"; }));
    processEvents();
    EXPECT_TRUE(view->recordButton()->hasFocus());
    EXPECT_FALSE(view->destinationRow()->hasFocus());
}

// Each step's rows come or go around the controls; every button stays where it was first seen.
TEST_F(RecordingPanelFixture, RowsThatComeAndGoNeverMoveAButton)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    selection->selectSimulator("A");
    processEvents();
    // Found while still hidden, so it is created along with the view and can be watched from the
    // first step on.
    const auto* disabledStop = view->findChild<CaptureButton*>(QStringLiteral("disabledStop"));
    ASSERT_TRUE(disabledStop);
    enum class Act { nothing, record, started, stop, finish, save, recordAgainFails, cancel };
    // The stop column stands for Stop and Cancel together, and recordAgain also gives the expected
    // saved row, since those appear as pairs. "failed after saving" loses the summary: the old
    // movie does not stay on show the way an old screenshot does.
    const struct {
        const char* step;
        Act act;
        const char* state;
        bool record, stop, disabledStop, recordAgain, summary, savedLine;
    } steps[] = {
        {"before recording", Act::nothing, "no session", true, false, false, false, false, false},
        {"starting", Act::record, "starting", false, true, false, false, false, false},
        {"recording", Act::started, "recording", false, true, false, false, false, false},
        {"stopping", Act::stop, "stopping", false, false, true, false, false, false},
        {"finished with preview", Act::finish, "ready", false, false, false, true, true, false},
        {"saved", Act::save, "ready", false, false, false, true, true, true},
        {"failed after saving", Act::recordAgainFails, "failed", true, false, false, false, false, false},
        {"starting after a failure", Act::record, "starting", false, true, false, false, false, false},
        {"cancelled", Act::cancel, "idle", true, false, false, false, false, false},
    };
    std::map<const QAbstractButton*, std::pair<std::string, std::string>> first; // place, step
    for (const auto& step : steps) {
        switch (step.act) {
        case Act::nothing:
            break;
        case Act::record:
            // The failing step leaves its script in the launcher. It is cleared so that the
            // recording started after it stays in "starting".
            launcher.onLaunch = {};
            view->recordButton()->click();
            break;
        case Act::started:
            launcher.last().standardError = "Recording started\n";
            break;
        case Act::stop:
            // As in the test of the states, the child must ignore Stop, or "stopping" would pass
            // before the buttons are looked at.
            launcher.last().onInterrupt = {};
            view->stopButton()->click();
            break;
        case Act::finish:
            QFile::copy(sampleMovie(), launcher.moviePath());
            launcher.last().exit(0);
            break;
        case Act::save:
            view->saveButton()->click();
            break;
        case Act::recordAgainFails:
            launcher.onLaunch = [](ScriptedChild& child) {
                child.standardError = "Host recording is already in progress\n";
                child.exit(16);
            };
            view->recordAgainButton()->click();
            break;
        case Act::cancel:
            view->cancelButton()->click();
            break;
        }
        // Only the beginning is compared, as the description of a failure may go on after the
        // word. For "saved" the state is already "ready", so the wait ends at once and the saved
        // line is what proves the step.
        ASSERT_TRUE(runEventsUntil([&] { return state().starts_with(step.state); })) << step.step << ": " << state();
        processEvents();
        ASSERT_EQ(shown(view->recordButton()), step.record) << step.step;
        ASSERT_EQ(shown(view->stopButton()) && shown(view->cancelButton()), step.stop) << step.step;
        ASSERT_EQ(shown(disabledStop), step.disabledStop) << step.step;
        ASSERT_EQ(shown(view->recordAgainButton()), step.recordAgain) << step.step;
        ASSERT_EQ(shown(view->savedRow()), step.recordAgain) << step.step;
        ASSERT_EQ(shown(view->summary()), step.summary) << step.step;
        ASSERT_EQ(shown(view->savedLine()), step.savedLine) << step.step;
        for (const auto& [button, place] : buttonPlaces(view.get())) {
            const auto seen = first.try_emplace(button, place, step.step).first;
            EXPECT_EQ(place, seen->second.first) << button->accessibleName().toStdString() << " moved from "
                                                 << seen->second.second << " to " << step.step;
        }
    }
    // Makes sure that each of these was visible in at least one step, so that its place was really
    // recorded and compared.
    for (const QAbstractButton* button : std::initializer_list<const QAbstractButton*>{
             view->recordButton(), view->stopButton(), disabledStop, view->recordAgainButton(), view->saveButton(),
             view->destinationRow()})
        EXPECT_TRUE(first.contains(button)) << button->accessibleName().toStdString() << " never showed";
}

// MARK: the previews

TEST(CapturePreviews, APictureThatCannotBeDecodedKeepsTheProgressAndAMovieWaitsForTheUser)
{
    TempDir dir;
    writeFile(dir.filePath("bad.png"), "not a picture");
    ScreenshotPreviewView picture(QUrl::fromLocalFile(dir.filePath("bad.png")));
    picture.resize(200, 200);
    picture.show();
    // The background work has to be over first; progress that still shows after that comes from
    // the failed decoding and not from one still under way.
    ASSERT_TRUE(finishBackgroundWork()) << "the decoding never came back";
    EXPECT_TRUE(picture.showsProgress());
    writePNG(dir.filePath("good.png"), 40, 20);
    // The same view is given a new file, so an earlier failure must not keep it from showing a
    // later picture.
    picture.setTemporaryURL(QUrl::fromLocalFile(dir.filePath("good.png")));
    ASSERT_TRUE(runEventsUntil([&] { return !picture.showsProgress(); }));
    EXPECT_EQ(picture.image().size(), QSize(40, 20));

    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    RecordingPreviewView movie(QUrl::fromLocalFile(sampleMovie()));
    movie.resize(200, 200);
    EXPECT_TRUE(movie.showsProgress());
    movie.show();
    // The player is made only once the view is on screen; before that the preview shows just its
    // progress.
    ASSERT_TRUE(runEventsUntil([&] { return movie.player() != nullptr; }));
    // Read once, because the movie may open at any moment. If it has already opened by now, the
    // check for the blank area no longer applies and is left out.
    const QMediaPlayer::MediaStatus opening = movie.player()->mediaStatus();
    if (opening == QMediaPlayer::NoMedia || opening == QMediaPlayer::LoadingMedia) {
        EXPECT_TRUE(movie.showsProgress()) << "the player's area is blank while the movie opens";
    }
    EXPECT_EQ(movie.player()->source(), QUrl::fromLocalFile(sampleMovie()));
    // Loaded: from here a player that starts by itself would play.
    WAIT_UNTIL(movie.player()->mediaStatus() != QMediaPlayer::NoMedia
               && movie.player()->mediaStatus() != QMediaPlayer::LoadingMedia);
    EXPECT_FALSE(movie.showsProgress());
    // The wait above also ends on media that cannot be played, so that outcome is ruled out
    // separately.
    EXPECT_NE(movie.player()->mediaStatus(), QMediaPlayer::InvalidMedia);
    EXPECT_NE(movie.player()->playbackState(), QMediaPlayer::PlayingState) << "it never starts by itself";
    // Hiding lets go of the player, and with it the open file, and puts the view back into the
    // state it had before it was first shown.
    movie.hide();
    EXPECT_EQ(movie.player(), nullptr);
    EXPECT_TRUE(movie.showsProgress());
}

// MARK: the small pieces

TEST(CapturePanelPieces, TextsOfTimesPathsAndDates)
{
    // Seconds are cut, so 59.9 reads "0:59" and does not jump to a minute early. Minutes do not
    // roll over into hours: 3600 seconds are "60:00".
    const struct {
        double seconds;
        const char* text;
    } times[] = {{0, "0:00"}, {59.9, "0:59"}, {61, "1:01"}, {3600, "60:00"}};
    for (const auto& t : times)
        EXPECT_EQ(CapturePanel::elapsedText(t.seconds), t.text) << t.seconds;

    const QString home = QDir::homePath();
    EXPECT_EQ(CapturePanel::abbreviatingHomeDirectory(home), "~");
    EXPECT_EQ(CapturePanel::abbreviatingHomeDirectory(home + "/Movies/Quorvel"), "~/Movies/Quorvel");
    // The home path is a prefix of this one as text but not as a folder; shortening is right only
    // when the path ends there or a separator follows.
    EXPECT_EQ(CapturePanel::abbreviatingHomeDirectory(home + "2/Movies"), home + "2/Movies")
        << "a sibling reads in full";
    EXPECT_EQ(CapturePanel::abbreviatingHomeDirectory("/srv/shots"), "/srv/shots");

    const QLocale previous;
    // These two texts follow the default locale, so it is pinned for the check. The time is in
    // 12-hour form here, unlike in saved file names.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime taken(QDate(2025, 3, 2), QTime(14, 5, 9));
    EXPECT_EQ(CapturePanel::mediumDate(taken), "Mar 2, 2025");
    EXPECT_EQ(CapturePanel::mediumTime(taken), "2:05:09 PM");
    QLocale::setDefault(previous);
    // Written without a thousands separator: 1179, not 1,179.
    EXPECT_EQ(CapturePanel::pixelSize(1179, 2556), "1179 \u00D7 2556");
}

} // namespace
} // namespace quorvel

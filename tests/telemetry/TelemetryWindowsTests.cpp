// The consent window, the crash prompt and the two settings panes, offscreen: texts, enabled
// states, keys and what each answer does to the controllers. The two windows also once on an Xvfb
// server with openbox, in a second copy of this program, as the window manager decorates them.

#include "CopyScenario.h"
#include "ScriptedTransport.h"

#include "platform/UserDefaults.h"
#include "telemetry/AnalyticsController.h"
#include "telemetry/AnalyticsFirstRunWindowController.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/CrashReportPromptWindowController.h"
#include "telemetry/TelemetrySettingsPanes.h"
#include "ui-kit/Theme.h"

#include "ChildProcess.h"
#include "FocusMarkSupport.h"
#include "RunEventsUntil.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Midnight UTC, and the clock of both controllers. As it stands still, a consent time can be
// compared exactly, and crash dates are written as days before it.
const QDateTime windowsEpoch = QDateTime::fromSecsSinceEpoch(1765584000, Qt::UTC);
// The address for events, then the one for deletion requests. Nothing goes out to them, since the
// controllers are given the scripted transport.
const AnalyticsConfiguration analyticsConfiguration{QUrl("https://telemetry.example/api/event"),
                                                    QUrl("https://telemetry.example/api/delete")};

// Delivers the key straight to the window's handlers, so it needs no keyboard focus. sendEvent
// returns after the event was handled and does not take ownership, which is why the event can live
// on the stack and the result can be checked on the next line.
void press(QWidget* window, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// The texts of the visible labels under a widget.
QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    // isVisibleTo asks whether the label would show if its window did, so the result does not
    // depend on the window being on screen. Labels inside hidden parents are left out.
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A call stack with a single frame, in JSON. Only the offset varies: callStackOf(5) ends in
// "offsetIntoBinaryTextSegment":5}]}]}, where the second literal closes the brackets that the
// first one opened.
QByteArray callStackOf(int offset)
{
    return QByteArray(R"({"callStacks":[{"callStackRootFrames":[{"binaryName":"Quorvel","offsetIntoBinaryTextSegment":)")
           + QByteArray::number(offset) + "}]}]}";
}

// A crash of the version that crashReports() below describes, 1.4.2 (118), which the prompt's time
// label has to repeat. Tests that need two separate reports vary both the date and the offset.
CrashDiagnosticInput windowsCrashAt(const QDateTime& date, int offset)
{
    return CrashDiagnosticInput{
        .date = date,
        .bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
        .appVersion = QStringLiteral("1.4.2"),
        .appBuild = QStringLiteral("118"),
        .osVersion = QStringLiteral("12.0.0"),
        .platformArchitecture = QStringLiteral("x86_64"),
        .exceptionType = 1,
        .signal = 11,
        .terminationReason = std::nullopt,
        .exceptionName = std::nullopt,
        .callStackTree = callStackOf(offset),
    };
}

// Builds controllers and windows over one defaults file, one report folder and one scripted
// transport. Each call of analytics() or crashReports() makes a new controller on the same stored
// values, much like another launch, so a test can write a value, build a controller and see how it
// starts. The counters and the opened list record the callbacks, which capture this.
class TelemetryWindowsTest : public ::testing::Test {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    // Shared by the controllers of both kinds, so sent counts analytics and crash requests
    // together.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    // Opened on the folder that the crash controllers use, so tests can check on disk what a
    // controller did.
    CrashReportLocalStore store{dir.filePath("CrashReports")};
    QList<QUrl> opened;
    int finished = 0;
    int privacyOpened = 0;

    // Without a configuration the controller has no server address and counts as unavailable, but
    // it still works on the stored consent. The retry delay of 20 ms keeps waits short.
    std::shared_ptr<AnalyticsController> analytics(bool available = true)
    {
        return std::make_shared<AnalyticsController>(AnalyticsController::Parts{
            .store = AnalyticsSettingsStore(defaults),
            .configuration = available ? std::optional(analyticsConfiguration) : std::nullopt,
            .transport = transport,
            .appInfo = AnalyticsAppInfo{"1.4.2", "118", 12, 0},
            .now = [] { return windowsEpoch; },
            .retryDelay = 20ms,
        });
    }

    // The same rule as for analytics: unavailable means no configuration, while settings and
    // stored reports stay in place. The builder gets the one image name that the test call stacks
    // use.
    std::shared_ptr<CrashReportController> crashReports(bool available = true)
    {
        return std::make_shared<CrashReportController>(CrashReportController::Parts{
            .settings = CrashReportSettingsStore(defaults),
            .localStore = store,
            .configuration = available ? std::optional(CrashReportingConfiguration{QUrl("https://crash.example/report")})
                                       : std::nullopt,
            .transport = transport,
            .builder = CrashReportBuilder{.bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
                                          .catalog = {.appImages = {QStringLiteral("Quorvel")}, .systemImages = {}},
                                          .fallbackOS = {12, 0, 0}},
            .appVersion = QStringLiteral("1.4.2"),
            .appBuild = QStringLiteral("118"),
            .now = [] { return windowsEpoch; },
            .retryDelay = 20ms,
            .log = {},
        });
    }

    // A controller may be null when its question is not asked. onFinish only counts, so finished
    // tells whether the whole request was answered, not whether one question was.
    std::unique_ptr<AnalyticsFirstRunWindowController> firstRun(std::shared_ptr<AnalyticsController> a,
                                                                std::shared_ptr<CrashReportController> c,
                                                                bool asksAnalytics, bool asksCrashReports)
    {
        return std::make_unique<AnalyticsFirstRunWindowController>(
            std::move(a), std::move(c),
            FirstRunRequest{.asksAnalytics = asksAnalytics,
                            .asksCrashReports = asksCrashReports,
                            .openPrivacyPage = [this] { ++privacyOpened; },
                            .onFinish = [this] { ++finished; }});
    }

    std::optional<bool> stored(const QString& key) const
    {
        // The read gives a result that holds an optional. A failed read and a missing key both
        // come out as nullopt, so false means that a refusal was really stored.
        const auto value = defaults.boolean(key);
        return value ? *value : std::nullopt;
    }
};

TEST_F(TelemetryWindowsTest, firstRunWithOnlyTheAnalyticsQuestion)
{
    auto a = analytics();
    auto window = firstRun(a, nullptr, true, false);
    window->show();
    // Showing again must reuse the open window.
    window->show();
    TelemetryDialog* dialog = window->window();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window->window(), dialog); // one window
    EXPECT_EQ(dialog->windowTitle(), "Help Improve Quorvel");
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->width(), 460);
    const QStringList texts = visibleTexts(dialog);
    EXPECT_FALSE(texts.contains("Usage Analytics"));
    EXPECT_FALSE(texts.contains("Crash Reports"));
    EXPECT_TRUE(texts.contains("Which Quorvel tools you open"));
    EXPECT_TRUE(texts.contains("You can change this anytime in Settings → Usage Analytics."));
    const QList<QFrame*> frames = dialog->findChildren<QFrame*>();
    // QLabel is itself a QFrame, so the list is never just separators and the shape has to be
    // checked. One question needs no dividing line.
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](QFrame* f) { return f->frameShape() == QFrame::HLine; }));
    EXPECT_EQ(window->view()->dontSendButton(), nullptr);

    // The title bar cannot close it and Return answers nothing.
    dialog->close();
    // Return must not stand for either button: consent has to be a deliberate choice.
    press(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // Still unanswered, which is different from the stored false that Escape leaves below.
    EXPECT_EQ(stored(AnalyticsSettingsStore::enabledKey), std::nullopt);

    window->view()->privacyButton()->click();
    EXPECT_EQ(privacyOpened, 1);

    // Escape is "Not Now", and the window goes at once.
    press(dialog, Qt::Key_Escape);
    EXPECT_EQ(stored(AnalyticsSettingsStore::enabledKey), false);
    // The window is gone at this point, so dialog must not be used any more.
    EXPECT_EQ(window->window(), nullptr);
    EXPECT_EQ(finished, 1);
    // Neither showing the question nor refusing it may cause a request.
    EXPECT_TRUE(transport->sent.empty());
}

// With two questions, each answer settles one and the window stays until both are settled. Escape
// means "Not Now" for the question that is open at the time, here analytics.
TEST_F(TelemetryWindowsTest, firstRunWithBothQuestionsAnswersTheUpperOneFirst)
{
    auto a = analytics();
    auto c = crashReports();
    auto window = firstRun(a, c, true, true);
    window->show();
    TelemetryDialog* dialog = window->window();
    const QStringList texts = visibleTexts(dialog);
    EXPECT_TRUE(texts.contains("Usage Analytics"));
    EXPECT_TRUE(texts.contains("Crash Reports"));
    const QList<QFrame*> frames = dialog->findChildren<QFrame*>();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](QFrame* f) { return f->frameShape() == QFrame::HLine; }));

    press(dialog, Qt::Key_Escape);
    EXPECT_EQ(stored(AnalyticsSettingsStore::enabledKey), false);
    // Escape answered only the upper question; this one must stay open.
    EXPECT_EQ(stored(CrashReportSettingsStore::enabledKey), std::nullopt);
    EXPECT_TRUE(visibleTexts(dialog).contains("Usage analytics: not shared"));
    EXPECT_FALSE(window->view()->notNowButton()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->isVisible());
    // The finish callback waits for the second answer.
    EXPECT_EQ(finished, 0);

    window->view()->sendButton()->click();
    EXPECT_TRUE(c->isEnabled());
    // The consent time comes from the controller's clock. Later it decides whether a crash is sent
    // unasked or offered first.
    EXPECT_EQ(c->settings().enabledAt(), windowsEpoch);
    EXPECT_EQ(window->window(), nullptr);
    EXPECT_EQ(finished, 1);
    // A second answer changes nothing.
    window->chooseCrashReports(false);
    // This would be false if the late call had still been accepted after the window finished.
    EXPECT_TRUE(c->isEnabled());
}

TEST_F(TelemetryWindowsTest, firstRunSharingSendsOneSessionEventAndTheCrashQuestionAloneHasItsHeading)
{
    auto a = analytics();
    auto both = firstRun(a, crashReports(), true, true);
    both->show();
    both->view()->shareButton()->click();
    // The click only starts the request; the transport answers through the event loop.
    ASSERT_TRUE(runEventsUntil([&] { return a->requestsInFlight() == 0; }));
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].json()["event"], "app_session_started");
    EXPECT_TRUE(visibleTexts(both->window()).contains("Usage analytics: shared"));

    auto c = crashReports();
    // The analytics controller is passed although its question is not asked, so the flags decide
    // what the window shows, not which controllers exist.
    auto alone = firstRun(a, c, false, true);
    alone->show();
    EXPECT_TRUE(visibleTexts(alone->window()).contains("Crash Reports"));
    EXPECT_FALSE(visibleTexts(alone->window()).contains("Usage Analytics"));
    // With analytics left out, Escape answers the crash question and, as the only answer needed,
    // closes the window.
    press(alone->window(), Qt::Key_Escape);
    EXPECT_EQ(stored(CrashReportSettingsStore::enabledKey), false);
    EXPECT_EQ(alone->window(), nullptr);
}

// Two reports wait, and each gets a window of its own. The test refuses the first and sends the
// second, so exactly one request may go out.
TEST_F(TelemetryWindowsTest, thePromptShowsOneReportAtATimeAndPassesTheAnswerOn)
{
    auto c = crashReports();
    CrashReportPromptWindowController prompt(c, [this] { ++privacyOpened; });
    // With no report waiting, show() must not create an empty window.
    prompt.show();
    EXPECT_EQ(prompt.window(), nullptr);
    EXPECT_EQ(prompt.reportKey(), std::nullopt);

    // No consent is stored, so both crashes wait for a decision instead of being sent.
    c->ingest({windowsCrashAt(windowsEpoch.addDays(-1), 1), windowsCrashAt(windowsEpoch.addDays(-2), 2)});
    // Kept as a copy, because after the answer the controller names the other report as the
    // waiting one.
    const QString first = c->reportAwaitingDecision()->key;
    prompt.show();
    TelemetryDialog* dialog = prompt.window();
    ASSERT_TRUE(dialog);
    prompt.show();
    EXPECT_EQ(prompt.window(), dialog);
    // Two calls of show() on the same window count as one prompt for the report.
    EXPECT_EQ(c->reportAwaitingDecision()->prompts, 1); // marked once
    EXPECT_EQ(dialog->windowTitle(), "Quorvel Quit Unexpectedly");
    EXPECT_TRUE(prompt.view()->crashTimeLabel()->text().startsWith("Crash time: "));
    EXPECT_TRUE(prompt.view()->crashTimeLabel()->text().endsWith(" · Quorvel 1.4.2 (118)"));

    // The preview: hidden, then exactly the readable payload.
    CrashReportPromptView* view = prompt.view();
    EXPECT_FALSE(view->previewArea()->isVisibleTo(dialog));
    view->showReportButton()->click();
    EXPECT_TRUE(view->previewArea()->isVisibleTo(dialog));
    EXPECT_EQ(view->showReportButton()->text(), "Hide Report");
    // The user has to see the very text of the payload, not a summary of it.
    EXPECT_EQ(view->preview()->toPlainText(), *c->reportAwaitingDecision()->payload.readableJSON());
    view->showReportButton()->click();
    EXPECT_EQ(view->showReportButton()->text(), "Show Report");
    view->privacyButton()->click();
    EXPECT_EQ(privacyOpened, 1);

    dialog->close();
    // As in the consent window, neither closing nor Return counts as an answer.
    press(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(transport->sent.empty());

    // Escape is "Don’t Send": the second report shows in a new window, preview hidden.
    press(dialog, Qt::Key_Escape);
    // A refused report is recorded as handled, so the same crash is not offered again.
    EXPECT_TRUE(store.isHandled(first, windowsEpoch));
    ASSERT_TRUE(prompt.window());
    // From here on the old dialog pointer is stale; the window has to be asked for anew.
    EXPECT_NE(prompt.reportKey(), first);
    EXPECT_FALSE(prompt.view()->showsContents());

    prompt.view()->sendButton()->click();
    // The window goes as soon as the answer is given, while the request is still under way. That
    // is why the wait comes after these checks.
    EXPECT_EQ(prompt.window(), nullptr);
    EXPECT_EQ(prompt.reportKey(), std::nullopt);
    ASSERT_TRUE(runEventsUntil([&] { return c->sendsInFlight() == 0; }));
    // The refused report must not be among the requests.
    EXPECT_EQ(transport->sent.size(), 1u);
}

// The prompt opens with the keyboard on a control that shows its ring.
TEST_F(TelemetryWindowsTest, thePromptOpensWithTheKeyboardOnARingedControl)
{
    // Changes the look of the whole application, so the last line of the test puts the standard
    // palette back for the tests that follow.
    Theme::useForApplication();
    auto c = crashReports();
    c->ingest({windowsCrashAt(windowsEpoch.addDays(-1), 1)});
    CrashReportPromptWindowController prompt(c, {});
    prompt.show();
    ASSERT_TRUE(prompt.window());
    // The offscreen platform has no window manager to activate the window, and without an active
    // window no widget would get the focus.
    QApplication::setActiveWindow(prompt.window());
    QWidget* first = nullptr;
    // The focus may be missing at first or lie in another window, so the wait also checks that the
    // widget belongs to the prompt.
    ASSERT_TRUE(runEventsUntil([&] {
        first = QApplication::focusWidget();
        return first && first->window() == prompt.window();
    }));
    // Compares the window's pixels to measure the focus ring. On failure the message names the
    // class and the accessible name, because which control takes the focus is not fixed here.
    EXPECT_GE(ringContrast(*first, Qt::OtherFocusReason, [](QWidget& window) { return window.grab().toImage(); }),
              3.0)
        << first->metaObject()->className() << " \"" << first->accessibleName().toStdString() << "\"";

    QApplication::setPalette(QApplication::style()->standardPalette());
}

// Qt's warnings while it lives.
class QtWarnings {
public:
    // Qt takes a plain function as its handler, so the messages and the previous handler are
    // static. Only one object may therefore live at a time.
    QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings()
    {
        // The old handler goes back first, so that no further message can reach the list while it
        // is cleared.
        qInstallMessageHandler(s_previous);
        s_messages.clear();
    }
    QString all() const { return s_messages.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Other kinds of message are dropped while the object lives, not passed on to the previous
        // handler.
        if (type == QtWarningMsg)
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(TelemetryWindowsTest, theReportPreviewIsFixedPitchAtTheCaptionSize)
{
    auto c = crashReports();
    c->ingest({windowsCrashAt(windowsEpoch.addDays(-1), 1)});
    // Installed before the prompt is built, since font warnings can come as early as the making of
    // the view.
    QtWarnings warnings;
    CrashReportPromptWindowController prompt(c, [] {});
    prompt.show();
    ASSERT_TRUE(prompt.window());
    prompt.view()->showReportButton()->click();
    const QFont font = prompt.view()->preview()->font();
    // A font sized in points reports a pixel size of -1, so it would not match a caption font
    // sized in pixels.
    EXPECT_EQ(font.pixelSize(), Theme::font(TextStyle::caption).pixelSize());
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_FALSE(warnings.all().contains("QFont")) << warnings.all().toStdString();
}

// These windows refuse to close by hand, yet a refusal during a quit would keep the program
// running. So a quit has to get through both windows and still leave each question open for the
// next launch.
TEST_F(TelemetryWindowsTest, quittingClosesBothWindowsWithoutAnAnswer)
{
    auto a = analytics();
    auto c = crashReports();
    c->ingest({windowsCrashAt(windowsEpoch.addDays(-1), 1)});
    const QString key = c->reportAwaitingDecision()->key;
    auto first = firstRun(a, c, true, true);
    first->show();
    CrashReportPromptWindowController prompt(c, [] {});
    prompt.show();
    ASSERT_TRUE(first->window() && first->window()->isVisible());
    ASSERT_TRUE(prompt.window() && prompt.window()->isVisible());

    // A quit that a window refused would leave the loop running until the hang deadline; the
    // timer goes with the test, so it cannot end a later test's loop.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // The exit code tells the two endings apart: a quit that succeeds gives 0, while this timer
    // ends the loop with 1.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(hangDeadlineMs());
    EXPECT_EQ(QApplication::exec(), 0);
    // Hidden but not destroyed: the controllers keep their windows, because no answer was given.
    EXPECT_FALSE(first->window()->isVisible());
    EXPECT_FALSE(prompt.window()->isVisible());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(stored(AnalyticsSettingsStore::enabledKey), std::nullopt);
    EXPECT_EQ(stored(CrashReportSettingsStore::enabledKey), std::nullopt);
    // The report is still on disk and still to be asked about. Its prompt count stays at the 1
    // that showing it set, and the quit adds nothing.
    const QList<PendingCrashReport> pending = store.pendingReports();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].key, key);
    EXPECT_EQ(pending[0].disposition, PendingCrashReport::Disposition::ask);
    EXPECT_EQ(pending[0].prompts, 1);

    // Outside a quit the window manager's close still does nothing.
    first->show();
    // Checks that the quit did not leave the window in a state where it lets itself be closed.
    first->window()->close();
    EXPECT_TRUE(first->window()->isVisible());
}

// Three controllers in turn: one unavailable without consent, one unavailable with consent from
// before, and one that is available. Each pane must offer only what its controller can do.
TEST_F(TelemetryWindowsTest, analyticsPaneFollowsAvailabilityConsentAndDeletion)
{
    const std::optional<QUrl> page = QUrl("https://quorvel.example/privacy/");
    auto open = [this](const QUrl& url) { opened << url; };

    auto unavailable = analytics(false);
    AnalyticsSettings off(*unavailable, page, open);
    // With neither an address nor a stored consent there is nothing to switch on or off.
    EXPECT_FALSE(off.toggle()->isEnabled());
    EXPECT_FALSE(off.unavailableLabel()->isHidden());
    EXPECT_TRUE(off.resetButton()->isHidden());
    EXPECT_TRUE(off.deleteButton()->isHidden());
    EXPECT_TRUE(off.deletionStatusLabel()->isHidden());
    EXPECT_EQ(off.privacyButton()->toolTip(), "Opens quorvel.example/privacy in your default browser");
    // Settings shows both panes' links: each is named by its pane.
    EXPECT_EQ(off.privacyButton()->accessibleName(), "What’s collected, Usage Analytics");
    off.privacyButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{*page});

    // Consent stored earlier, unavailable now: the switch still turns it off; no status line.
    defaults.setBoolean(AnalyticsSettingsStore::enabledKey, true);
    defaults.setString(AnalyticsSettingsStore::installationIDKey, "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    // A new controller, so that it starts from the two values just stored.
    auto stale = analytics(false);
    AnalyticsSettings on(*stale, page, open);
    EXPECT_TRUE(on.toggle()->isEnabled());
    EXPECT_TRUE(on.toggle()->isChecked());
    EXPECT_FALSE(on.resetButton()->isHidden());
    // With no server address there is nobody to ask for deletion. The consent is withdrawn on this
    // machine, and no status is shown that would promise more.
    on.deleteButton()->click();
    EXPECT_FALSE(on.toggle()->isChecked());
    EXPECT_TRUE(on.deleteButton()->isHidden());
    EXPECT_TRUE(on.deletionStatusLabel()->isHidden());

    // Available: turned on by the switch, the ID reset, then deletion with its status.
    auto live = analytics(true);
    AnalyticsSettings pane(*live, page, open);
    pane.toggle()->click();
    EXPECT_TRUE(live->isEnabled());
    // value() unwraps the read and the star unwraps the optional, so a missing ID would not pass
    // quietly as empty text. The old ID is copied here to compare it after the reset.
    const QString id = *defaults.string(AnalyticsSettingsStore::installationIDKey).value();
    pane.resetButton()->click();
    EXPECT_NE(*defaults.string(AnalyticsSettingsStore::installationIDKey).value(), id);
    // Lets the requests started by turning analytics on finish first, so that the deletion is the
    // only one held back below.
    ASSERT_TRUE(runEventsUntil([&] { return live->requestsInFlight() == 0; }));

    // Holds back the answer to the deletion, which keeps the "Asking the server" state in place
    // long enough to be read. Without it the final text could already be there.
    transport->holding = true;
    pane.deleteButton()->click();
    EXPECT_FALSE(pane.toggle()->isChecked());
    EXPECT_TRUE(pane.resetButton()->isHidden());
    EXPECT_EQ(pane.deletionStatusLabel()->text(), "Analytics is off. Asking the server to delete your data…");
    EXPECT_FALSE(pane.deletionStatusLabel()->isHidden());
    transport->holding = false;
    // Waits for the status to leave sending; the text below then shows that it ended in success
    // and not in a failure.
    ASSERT_TRUE(runEventsUntil([&] { return live->deletionStatus() != AnalyticsController::DeletionStatus::sending; }));
    EXPECT_EQ(pane.deletionStatusLabel()->text(), "Analytics is off and your data was deleted.");
}

TEST_F(TelemetryWindowsTest, crashReportPaneFollowsTheControllerAndTurningOffClearsPendingReports)
{
    const std::optional<QUrl> page = QUrl("https://quorvel.example/privacy/#crash-reports");
    auto unavailable = crashReports(false);
    CrashReportSettings off(*unavailable, page, [this](const QUrl& url) { opened << url; });
    EXPECT_FALSE(off.toggle()->isEnabled());
    EXPECT_FALSE(off.unavailableLabel()->isHidden());
    EXPECT_EQ(off.unavailableLabel()->text(), "Not available in this build.");
    // Here the part after # is dropped as well, since the page's address carries #crash-reports.
    // The opened address keeps it.
    EXPECT_EQ(off.privacyButton()->toolTip(), "Opens quorvel.example/privacy in your default browser");
    EXPECT_EQ(off.privacyButton()->accessibleName(), "What’s collected, Crash Reports");
    off.privacyButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{*page});

    auto c = crashReports();
    // The empty opener is enough because this pane's link is never clicked.
    CrashReportSettings pane(*c, page, {});
    EXPECT_TRUE(pane.toggle()->isEnabled());
    EXPECT_TRUE(pane.unavailableLabel()->isHidden());
    EXPECT_FALSE(pane.toggle()->isChecked());
    // A change made elsewhere shows at once.
    c->setEnabled(true);
    EXPECT_TRUE(pane.toggle()->isChecked());

    // Consent dates from windowsEpoch and the crash from three days earlier, so the report waits
    // for a decision even though reports are switched on.
    c->ingest({windowsCrashAt(windowsEpoch.addDays(-3), 5)});
    const QString key = c->reportAwaitingDecision()->key;
    ASSERT_TRUE(store.hasPendingReport(key));
    pane.toggle()->click();
    EXPECT_FALSE(c->isEnabled());
    // Switching off removes the whole pending folder, not only this report.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("CrashReports/pending")));
    // The crash also counts as handled, so reading it again would not bring the report back.
    EXPECT_TRUE(store.isHandled(key, windowsEpoch));
    EXPECT_EQ(stored(CrashReportSettingsStore::enabledKey), false);
}

// MARK: on a real display

const char displayScenarioVariable[] = "QUORVEL_TELEMETRY_WINDOWS_DISPLAY_SCENARIO";

// Runs this test program a second time on a private X server, since a Qt program chooses its
// platform at the start and this one is already running offscreen. The child's exit code is the
// result.
TEST(TelemetryWindowsDisplayTest, openboxDrawsNoCloseButtonAndClosingStillDoesNothing)
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbSession session;
    session.start();
    // A fatal failure inside start() only returns from start(), so the test has to stop itself
    // here.
    if (testing::Test::HasFatalFailure())
        return;
    session.environment["QT_QPA_PLATFORM"] = "xcb";
    // The scenario variable goes into a copy, so the session's own environment does not carry it.
    auto environment = session.environment;
    environment[displayScenarioVariable] = "1";
    // On Linux /proc/self/exe links to the running program, which gives the right file whatever
    // the working folder is. The filter keeps the child from running all the other tests again.
    auto scenario = ChildProcess::start({QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()),
                                         "--gtest_filter=TelemetryWindowsDisplayScenario.*"},
                                        environment);
    ASSERT_TRUE(scenario) << "the scenario did not start";
    // Its own waits each have the hang deadline.
    const auto status = scenario->wait(4 * hangDeadlineMs());
    // wait gives no value when the time runs out, which is a different failure from a child that
    // ended with a code other than 0.
    ASSERT_TRUE(status) << "the scenario did not end in time";
    EXPECT_EQ(*status, 0) << "the scenario failed; its report is above";
}

// Counts the close requests that reach a window.
class CloseCounter : public QObject {
public:
    int count = 0;

protected:
    // Only watches: the base class returns false, so the event goes on to the dialog and the
    // dialog's own refusal is what gets tested.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Written as a plain class with TestBody instead of TEST_F, because TEST_F would register it in
// every run. It takes both windows through the same frame check and then answers each with its
// button.
class TelemetryWindowsOnTheDisplay : public TelemetryWindowsTest {
public:
    void TestBody() override
    {
        // Without this check a child that fell back to the offscreen platform would test no window
        // manager at all.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(m_server.isConnected());

        auto first = firstRun(analytics(), nullptr, true, false);
        first->show();
        decoratedWithoutCloseButton(first->window(), "Help Improve Quorvel");
        // The ASSERTs in the helper leave only the helper, and the lines below need a window that
        // was really shown.
        if (HasFatalFailure())
            return;
        // The helper sent a close request, and it must not have been taken for an answer.
        EXPECT_EQ(stored(AnalyticsSettingsStore::enabledKey), std::nullopt);
        EXPECT_EQ(finished, 0);
        first->view()->notNowButton()->click();
        EXPECT_EQ(first->window(), nullptr);
        EXPECT_EQ(stored(AnalyticsSettingsStore::enabledKey), false);

        auto c = crashReports();
        c->ingest({windowsCrashAt(windowsEpoch.addDays(-1), 1)});
        CrashReportPromptWindowController prompt(c, [] {});
        prompt.show();
        decoratedWithoutCloseButton(prompt.window(), "Quorvel Quit Unexpectedly");
        if (HasFatalFailure())
            return;
        EXPECT_EQ(stored(CrashReportSettingsStore::enabledKey), std::nullopt);
        // The report survived the close request and is settled only by the button below.
        EXPECT_TRUE(c->hasReportAwaitingDecision());
        prompt.view()->dontSendButton()->click();
        EXPECT_EQ(prompt.window(), nullptr);
        EXPECT_FALSE(c->hasReportAwaitingDecision());
    }

private:
    void decoratedWithoutCloseButton(TelemetryDialog* dialog, const QString& title)
    {
        ASSERT_TRUE(dialog);
        SCOPED_TRACE(title.toStdString());
        // The X server's own id for the window, which the separate client connection needs for its
        // queries.
        const auto window = test::serverWindowOf(dialog);
        // Openbox publishes the frame's extents once it has framed the window.
        QList<std::uint32_t> extents;
        // The condition also fills extents, so after it holds the list has its four values: left,
        // right, top and bottom. The window manager is another process, so the property can appear
        // some time after show().
        ASSERT_TRUE(eventually([&] { return (extents = m_server.values(window, "_NET_FRAME_EXTENTS")).size() == 4; },
                               "openbox to frame the window"));

        const QList<std::uint32_t> types = m_server.values(window, "_NET_WM_WINDOW_TYPE");
        ASSERT_FALSE(types.isEmpty());
        EXPECT_EQ(types.first(), m_server.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_EQ(m_server.text(window, "_NET_WM_NAME"), title);
        // Openbox ignores the Motif hints' close function and puts a close button on every title
        // bar it draws, so a frame without one is taller above the window than below.
        EXPECT_EQ(extents[2], extents[3]) << "a title bar " << extents[2] << " high, with its close button";

        // Installed before the request is sent, so that its arrival cannot be missed.
        CloseCounter closes;
        dialog->installEventFilter(&closes);
        m_server.close(window);
        // The request travels through the X server. A dialog that is visible before it arrives
        // would prove nothing, so visibility is checked only after the event was counted.
        EXPECT_TRUE(eventually([&] { return closes.count > 0; }, "the close request"));
        dialog->removeEventFilter(&closes);
        EXPECT_TRUE(dialog->isVisible());
    }

    // A connection of its own, separate from Qt's, opened when the test object is built. DISPLAY
    // is the one the parent passed on from its session.
    XTestClient m_server{qgetenv("DISPLAY")};
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool displayScenarioRegistered = test::registerCopyScenario<TelemetryWindowsOnTheDisplay>(
    displayScenarioVariable, "TelemetryWindowsDisplayScenario", "Windows");

} // namespace
} // namespace quorvel

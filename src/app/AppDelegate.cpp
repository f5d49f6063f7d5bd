/*
 * Runs the program as a tray accessory: at launch it builds the environment, the panel and palette
 * controllers, the updater, the tray icon with its menu and the start-up prompts, and at the end
 * it shuts them down. What it needs from outside comes through a Dependencies struct of closures,
 * so another set can stand in for the standard one. Menu choices and Ctrl+Q both go to perform(),
 * which hands the command to the environment, the palette, the updater or a window. Callbacks
 * handed out hold this object or its controllers weakly, because they may run after either is
 * gone. Launch is order-sensitive: the updater comes before the status menu, the menu before the
 * application commands, and the first-run window before crash reporting.
 */
#include "app/AppDelegate.h"
#include "app/AppLog.h"
#include "app/ApplicationCommands.h"
#include "app/CaretBlinkTimeout.h"

#include "platform/GraphemeText.h"
#include "telemetry/CrashReportLocalStore.h"

#include "palette/CommandPaletteWindowController.h"
#include "panels/EdgePanelController.h"
#include "panels/InteractivePanel.h"
#include "platform/BackgroundWork.h"
#include "platform/PartialCopyJournal.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"
#include "telemetry/PrivacyLinks.h"
#include "telemetry/StandardTelemetryFactory.h"
#include "ui-kit/SupportPage.h"
#include "ui-kit/TargetStatusText.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>

namespace quorvel {

namespace {

// A menu is as wide as its widest entry: a device's name longer than this gives way in its middle.
constexpr qsizetype menuNameLength = 40;

// Shortens by the pieces that GraphemeText::split returns, not by QChar, so a cut falls between
// pieces and does not break a surrogate pair.
QString menuName(const QString& name)
{
    const QStringList characters = GraphemeText::split(name);
    if (characters.size() <= menuNameLength)
        return name;
    // One of the 40 places goes to the ellipsis, and the rest is shared two to one: 39 * 2 / 3
    // gives a head of 26 and a tail of 13. A name of 45 pieces keeps its first 26 and last 13 and
    // loses 6. The longer tail-end share would cost the start of the name, yet the tail must stay,
    // since names often differ at their end.
    const qsizetype head = (menuNameLength - 1) * 2 / 3;
    const qsizetype tail = menuNameLength - 1 - head;
    return characters.mid(0, head).join(QString()) + QChar(0x2026)
        + characters.mid(characters.size() - tail).join(QString());
}

// A window of its own opened while the keyboard was in a panel of ours, or in the palette opened
// from one: closed, it gives the keyboard back to that panel, not to another program's window.
void returnKeyboardOnClose(QWidget* window, QWidget* home)
{
    // The cast yields null for a null home and for a window of another class, so callers may pass
    // whatever keyboardHome() gave them, and a window that was not made.
    if (auto* panel = qobject_cast<InteractivePanel*>(home); panel && window)
        panel->noteOpened(window);
}

} // namespace

// The delegate calls environmentHasVariable, makePersistence and makeEnvironment without a check,
// so a replacement set must fill them. The other closures and the telemetry factory are tested
// before use and may be left empty.
AppDelegate::Dependencies AppDelegate::Dependencies::standard()
{
    Dependencies dependencies;
    dependencies.environmentHasVariable = [](const char* name) {
        return qEnvironmentVariableIsSet(name);
    };
    dependencies.makePersistence = [] {
        return AppPersistence::standard();
    };
    dependencies.makeEnvironment = [](AppPersistence persistence, std::shared_ptr<AnalyticsControlling> analytics,
                                      std::shared_ptr<CrashReportControlling> crashReports) {
        AppEnvironment::Options options;
        options.analytics = std::move(analytics);
        options.crashReports = std::move(crashReports);
        options.toolsAfterToolbarFrame = true;
        return std::make_unique<AppEnvironment>(std::move(persistence), std::move(options));
    };
    dependencies.makeEdgePanelController = [](AppEnvironment& environment) {
        EdgePanelDependencies panels{EdgePanelViews::standard(environment)};
        // The tracker is held through a QPointer because the closure goes to the panel controller
        // and may be called when the tracker no longer exists. An environment without a tracker
        // takes the same path and answers nullopt.
        panels.frontmostApp = [tracker = QPointer<AttachmentTracking>(environment.attachmentTracker())] {
            return tracker ? tracker->frontmostApp() : std::nullopt;
        };
        return std::make_shared<EdgePanelController>(environment, PanelPresentation::visible, std::move(panels));
    };
    dependencies.makeCommandPaletteController = [](AppEnvironment& environment) {
        return std::make_shared<CommandPaletteWindowController>(
            environment, environment.commandPalette(),
            CommandPaletteWindowController::Options{.attachmentTracker = environment.attachmentTracker()});
    };
    dependencies.telemetry =
        std::make_shared<StandardTelemetryFactory>(StandardTelemetryFactory::standardOptions());
    dependencies.openURL = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
    dependencies.terminate = [] {
        QCoreApplication::quit();
    };
    dependencies.trayAnswers = [] {
        return QSystemTrayIcon::isSystemTrayAvailable();
    };
    dependencies.removeLeftovers = [](const AppPersistence& persistence) {
        // Quitting does not wait for it: what is left goes at the next launch.
        BackgroundWork::discardablePool().start(
            [journal = PartialCopyJournal::inSupportFolder(persistence.supportDirectory)] {
                QStringList removed;
                if (const auto root = StandardFolders::temporaryRoot())
                    removed << WorkFolders::removeAbandoned(*root);
                removed << journal.removeAbandoned();
                for (const QString& path : removed)
                    qCInfo(appLog) << "Removed what an earlier run left:" << path;
            });
    };
    return dependencies;
}

AppDelegate::AppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
    // The three actions exist from construction on, because updateStatusMenu() writes to them
    // without a check and can run before a menu is installed. The delegate owns them as their
    // parent.
    m_attachmentStatusItem = new QAction(this);
    m_targetStatusItem = new QAction(this);
    m_checkForUpdatesItem = new QAction(QStringLiteral("Check for Updates\u2026"), this);
}

AppDelegate::~AppDelegate()
{
    // The panel is created without a parent, so nothing else deletes it. The pointer reads as null
    // if the panel was never opened.
    if (m_aboutPanel)
        delete m_aboutPanel.data();
}

// One variable that is set is enough, and with the standard closure a variable set to an empty
// value counts too.
bool AppDelegate::isRunningAsTestHost() const
{
    for (const char* name : {"XCTestConfigurationFilePath", "XCTestBundlePath", "XCTestSessionIdentifier"}) {
        if (m_dependencies.environmentHasVariable(name))
            return true;
    }
    return false;
}

// The maker's host comes from the information file; without it there is no privacy link to open.
const std::optional<QUrl>& AppDelegate::privacyPageURL()
{
    // The namespace has to be spelled out: inside the class the bare name finds this member, which
    // would then call itself without end.
    return quorvel::privacyPageURL();
}

const std::optional<QUrl>& AppDelegate::crashReportsPrivacyURL()
{
    return quorvel::crashReportsPrivacyURL();
}

// MARK: launch and termination

void AppDelegate::applicationDidFinishLaunching()
{
    // An accessory: no window keeps the program alive, the status item does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A test host gets no environment, menu or controllers. The other methods test for a null
    // environment for this reason, and quitting then needs no question.
    if (isRunningAsTestHost())
        return;
    // Before any window: the panels and everything they open share the panel palette.
    Theme::useForApplication();
    new CaretBlinkTimeout(std::chrono::seconds(10), this);

    AppPersistence persistence = m_dependencies.makePersistence();
    const auto& telemetry = m_dependencies.telemetry;
    // The factory reads the defaults and the support directory while the local persistence still
    // holds them. The makeEnvironment call below moves it away, and later steps must go through
    // environment.persistence().
    std::shared_ptr<AnalyticsControlling> analytics =
        telemetry ? telemetry->makeAnalytics(*persistence.defaults) : nullptr;
    std::shared_ptr<CrashReportControlling> crashReports =
        telemetry ? telemetry->makeCrashReports(*persistence.defaults, persistence.supportDirectory) : nullptr;
    m_environment =
        m_dependencies.makeEnvironment(std::move(persistence), std::move(analytics), std::move(crashReports));
    // Dereferenced at once, so makeEnvironment must not return null.
    AppEnvironment& environment = *m_environment;

    if (auto* sessions = environment.screenshotSessions())
        sessions->removeStaleObservationDirectories(QDateTime::currentDateTimeUtc());
    if (m_dependencies.removeLeftovers)
        m_dependencies.removeLeftovers(environment.persistence());

    if (m_dependencies.makeEdgePanelController)
        m_edgePanelController = m_dependencies.makeEdgePanelController(environment);
    if (m_dependencies.makeCommandPaletteController)
        m_commandPaletteController = m_dependencies.makeCommandPaletteController(environment);

    // The panel controller follows the environment's panel state by itself. The closure holds it
    // weakly and answers nothing once it is gone.
    if (m_edgePanelController) {
        const std::weak_ptr<EdgePanelControlling> edgePanel = m_edgePanelController;
        environment.setAttachedWindowFrames([edgePanel] {
            const auto controller = edgePanel.lock();
            return controller ? controller->attachedWindowFrames() : QList<QRectF>{};
        });
        // When the controller is gone the work runs immediately instead of being dropped: the
        // caller hands over a continuation and expects it to be run.
        environment.setAfterToolbarFrame([edgePanel](std::function<void()> then) {
            if (const auto controller = edgePanel.lock())
                controller->afterToolbarFrame(std::move(then));
            else
                then();
        });
    }

    // The two hooks above are in place before the environment starts, so whatever starting sets
    // off can already use them. The panel and the palette follow, as they work on a started
    // environment.
    environment.start();
    if (m_edgePanelController)
        m_edgePanelController->update();
    if (m_commandPaletteController)
        m_commandPaletteController->start();

    if (telemetry)
        m_softwareUpdater = telemetry->makeSoftwareUpdater(*environment.persistence().defaults);
    // The reminder callback may fire before the tray icon exists; refreshStatusItemImage() then
    // updates just the menu's actions.
    if (m_softwareUpdater) {
        const QPointer<AppDelegate> self(this);
        m_softwareUpdater->setOnUpdateReminderChange([self] {
            if (self)
                self->refreshStatusItemImage();
        });
    }

    // The menu is told at construction whether there is an updater, so the updater must be
    // assigned by now. The commands come next because installApplicationCommands() registers
    // nothing without a menu.
    installStatusItem();
    installApplicationCommands();

    if (const auto& controller = environment.analytics())
        controller->sendSessionStart();
    // The first-run window goes first: while its controller is set,
    // presentCrashReportPromptIfNeeded() returns early, so a report found by startCrashReporting()
    // waits. The window's onFinish asks for the prompt again. Swapped, both windows could be open
    // together.
    showFirstRunIfNeeded();
    startCrashReporting();
}

void AppDelegate::applicationWillTerminate()
{
    // The exchange sets the flag and returns its old value, so a second call does nothing and
    // shutdown runs once.
    if (std::exchange(m_terminated, true))
        return;
    if (m_environment) {
        // Before anything stops, so that a hang in shutdown still counts as a clean end.
        markCrashReportSessionEndedCleanly();
        m_environment->shutdown();
    }
    if (m_commandPaletteController)
        m_commandPaletteController->tearDown();
}

void AppDelegate::showRequestedByAnotherCopy()
{
    // The call is a toggle, so it is made only in the hidden state; otherwise starting a second
    // copy would hide the panels of the first.
    if (m_environment && m_environment->isManuallyHidden())
        m_environment->toggleManuallyHidden();
    if (m_commandPaletteController)
        m_commandPaletteController->presentFromOutside();
}

void AppDelegate::markCrashReportSessionEndedCleanly()
{
    // Reads the environment without a check: the caller has tested it. Without a crash reporter or
    // a local store directory there is no session to mark.
    const auto& crashReports = m_environment->crashReports();
    if (!crashReports)
        return;
    const std::optional<QString> directory = crashReports->localStoreDirectory();
    if (!directory)
        return;
    CrashReportLocalStore(*directory).markSessionEndedCleanly();
}

// MARK: the program's own commands

namespace {

// Ctrl+Q from any window of ours, as the status menu shows it.
class QuitKey : public QObject {
public:
    QuitKey(std::function<void()> quit, QObject* parent) : QObject(parent), m_quit(std::move(quit)) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad and group-switch bits are dropped before the exact comparison, so they do not
        // spoil a match. Shift, Alt and Meta stay in: Ctrl+Shift+Q is left to the focused widget.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
        // The key as the layout gives it without modifiers: a non-Latin layout's letter is not Q.
        if (key->key() != Qt::Key_Q || modifiers != Qt::ControlModifier || key->isAutoRepeat())
            return false;
        // Returning true after the call ends the event here, so the focused widget does not see
        // the key as well.
        m_quit();
        return true;
    }

private:
    std::function<void()> m_quit;
};

} // namespace

bool AppDelegate::trayAnswers() const
{
    // Without a closure to ask, a tray is taken to be present, and the palette and the Settings
    // panel then offer no copy of the menu's commands.
    return !m_dependencies.trayAnswers || m_dependencies.trayAnswers();
}

void AppDelegate::installApplicationCommands()
{
    const QPointer<AppDelegate> self(this);
    // Installed on the application object, the filter sees key events for the program's windows
    // without being added to each. It comes before the early return below, so the key works even
    // without a menu. As a child of the delegate it goes away with it.
    qApp->installEventFilter(new QuitKey(
        [self] {
            if (self)
                self->perform(StatusMenuCommand::quit);
        },
        this));
    if (!m_environment || !m_statusMenu)
        return;
    // Asked each time the palette opens and the Settings panel is made: a tray may come later.
    m_environment->setApplicationCommands(
        [self]() -> ToolCommandList {
            if (!self || !self->m_statusMenu || self->trayAnswers())
                return {};
            // The actions are brought up to date first, because the entries are built from the
            // menu as it stands. The returned provider holds that list by value: it is a snapshot,
            // and a fresh one needs another call to the outer closure.
            self->updateStatusMenu();
            return [list = ApplicationCommands::entries(*self->m_statusMenu)](const SharedCommandContext&) {
                return list;
            };
        },
        [self](QWidget* parent) -> QWidget* {
            if (!self || !self->m_statusMenu || self->trayAnswers())
                return nullptr;
            return new ApplicationSettingsPane(
                *self->m_statusMenu,
                [self] {
                    if (self)
                        self->updateStatusMenu();
                },
                parent);
        });
}

// MARK: status item

void AppDelegate::installStatusItem()
{
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setIcon(statusItemIcon(false, statusItemTint()));
    // The tray follows the desktop's colour scheme: a white symbol vanishes on a light tray.
    if (m_environment && m_environment->desktopSettings())
        connect(m_environment->desktopSettings().get(), &DesktopSettings::colorSchemeChanged, this,
                &AppDelegate::refreshStatusItemImage, Qt::UniqueConnection);
    m_statusItem->setToolTip(QStringLiteral("Quorvel"));
    m_statusMenu = new StatusMenu(m_attachmentStatusItem, m_targetStatusItem, m_checkForUpdatesItem,
                                  m_softwareUpdater != nullptr, this);
    connect(m_statusMenu, &StatusMenu::triggered, this, &AppDelegate::perform);
    connect(m_statusMenu, &StatusMenu::menuNeedsUpdate, this, &AppDelegate::updateStatusMenu);
    // Filled once now so that the menu has its texts before it is attached; afterwards
    // menuNeedsUpdate keeps it current.
    updateStatusMenu();
    m_statusItem->setContextMenu(m_statusMenu->menu());
    // A click opens the menu, as the status item does.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click is handled here. The context click already opens the menu through
        // setContextMenu().
        if (reason == QSystemTrayIcon::Trigger && m_statusMenu)
            m_statusMenu->menu()->popup(QCursor::pos());
    });
    // Without the icon shown, the menu still exists, and the palette and Settings entries are
    // built from it.
    if (m_dependencies.showsTrayIcon)
        m_statusItem->show();
}

void AppDelegate::updateStatusMenu()
{
    // Runs in three stages that each need more than the last: the update item works without an
    // environment or an updater, in which case it is disabled, and the attachment and target lines
    // need the environment.
    m_checkForUpdatesItem->setEnabled(m_softwareUpdater && m_softwareUpdater->canCheckForUpdates());
    m_checkForUpdatesItem->setText(m_softwareUpdater && m_softwareUpdater->hasUpdateReminder()
                                       ? QStringLiteral("Update Available\u2026")
                                       : QStringLiteral("Check for Updates\u2026"));
    if (!m_environment)
        return;
    const AppEnvironment& environment = *m_environment;
    // Without a tracker nothing is docked: the state of a tracker that has not started.
    const AttachmentState attachment =
        environment.attachmentTracker() ? environment.attachmentTracker()->state() : AttachmentState{};
    m_attachmentStatusItem->setText(attachmentStatusText(attachment, environment.isManuallyHidden()));

    const SimulatorDiscoveryService& discovery = environment.simulatorDiscovery();
    // The booted devices are passed along so that a device's name can be told apart from the
    // others. Both texts below use the same list and status, so they differ only by the
    // shortening.
    const QList<SimulatorDevice> booted = discovery.bootedDevices();
    const SimulatorTargetStatus status = environment.selection().targetStatus();
    m_targetStatusItem->setText(targetStatusText(
        status, [&booted](const SimulatorDevice& device) { return menuName(device.shownDisambiguatedName(booted)); }));
    // The whole line where the name was shortened.
    const QString whole = targetStatusText(
        status, [&booted](const SimulatorDevice& device) { return device.shownDisambiguatedName(booted); });
    // With a name of 45 characters the two texts differ and the tooltip holds the full line; with
    // one of 40 or fewer they are equal and the tooltip is cleared, which also removes one left
    // from an earlier target.
    m_targetStatusItem->setToolTip(whole == m_targetStatusItem->text() ? QString() : whole);
}

std::optional<QColor> AppDelegate::statusItemTint() const
{
    if (!m_environment || !m_environment->desktopSettings())
        return std::nullopt;
    return quorvel::statusItemTint(m_environment->desktopSettings()->colorScheme());
}

void AppDelegate::refreshStatusItemImage()
{
    // Serves both colour-scheme changes and the updater's reminder, so icon, tint and tooltip are
    // worked out anew from the current state instead of being passed in.
    if (m_statusItem) {
        const bool updateAvailable = m_softwareUpdater && m_softwareUpdater->hasUpdateReminder();
        m_statusItem->setIcon(statusItemIcon(updateAvailable, statusItemTint()));
        m_statusItem->setToolTip(updateAvailable ? QStringLiteral("Quorvel \u2014 update available")
                                                 : QStringLiteral("Quorvel"));
    }
    updateStatusMenu();
}

void AppDelegate::perform(StatusMenuCommand command)
{
    switch (command) {
    case StatusMenuCommand::toggleShowHide:
        if (m_environment)
            m_environment->toggleManuallyHidden();
        break;
    case StatusMenuCommand::openCommandPalette:
        if (m_commandPaletteController)
            m_commandPaletteController->present();
        break;
    case StatusMenuCommand::refreshDetection:
        if (m_environment && m_environment->attachmentTracker())
            m_environment->attachmentTracker()->refresh();
        break;
    case StatusMenuCommand::openSupportQuorvel:
        openSupportPage();
        break;
    case StatusMenuCommand::showAbout: {
        // Taken before the panel opens, since opening it changes the active window. The QPointer
        // covers a home that is destroyed in between.
        const QPointer<QWidget> home = keyboardHome();
        presentAboutPanel();
        returnKeyboardOnClose(m_aboutPanel, home);
        break;
    }
    case StatusMenuCommand::checkForUpdates:
        if (m_softwareUpdater) {
            const QPointer<QWidget> home = keyboardHome();
            m_softwareUpdater->checkForUpdates();
            returnKeyboardOnClose(m_softwareUpdater->window(), home);
        }
        break;
    case StatusMenuCommand::quit:
        // While a quit question is open, a further quit command is ignored, so the questions do
        // not stack. The returned task is not awaited: a QCoro task starts at once and runs on
        // after its handle is gone.
        if (!m_askingToQuit) [[maybe_unused]]
            auto quitting = quitAfterAsking();
        break;
    }
}

QCoro::Task<void> AppDelegate::quitAfterAsking()
{
    const QPointer<AppDelegate> self(this);
    if (m_environment) {
        m_askingToQuit = true;
        const QPointer<QWidget> home = keyboardHome();
        ToolRegistry::OpenedWindow opened = [home](QWidget* window) {
            returnKeyboardOnClose(window, home);
        };
        // A named awaiter: it must outlive the suspension, and g++ 12 may end temporaries early there.
        auto asking = m_environment->askBeforeQuit(std::move(opened));
        const bool goOn = co_await asking;
        // The delegate may have been destroyed while the coroutine was suspended, so this test
        // must come before any member is touched, the flag included. A refusal clears the flag as
        // well, and the next quit asks afresh.
        if (!self)
            co_return;
        m_askingToQuit = false;
        if (!goOn)
            co_return;
    }
    if (m_dependencies.terminate)
        m_dependencies.terminate();
}

QWidget* AppDelegate::keyboardHome() const
{
    // With the palette open, the active window would be the palette itself, which is about to
    // close. The window it was opened from is therefore preferred; the result may be null.
    if (QWidget* origin = m_commandPaletteController ? m_commandPaletteController->keyboardOrigin() : nullptr)
        return origin;
    return QApplication::activeWindow();
}

void AppDelegate::openSupportPage()
{
    if (m_environment && supportPageURL() && m_dependencies.openURL)
        m_dependencies.openURL(*supportPageURL());
}

void AppDelegate::presentAboutPanel()
{
    // Built on first use and kept: closing a message box hides it, so the next call shows the same
    // one again.
    if (!m_aboutPanel) {
        m_aboutPanel = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Quorvel"), QStringLiteral("Quorvel"),
                                       QMessageBox::Ok);
        m_aboutPanel->setInformativeText(QStringLiteral("Power tools for iOS Simulator."));
        m_aboutPanel->setTextFormat(Qt::PlainText);
        m_aboutPanel->setModal(false);
        if (const auto image = statusItemImage(false, 64))
            m_aboutPanel->setIconPixmap(QPixmap::fromImage(*image));
    }
    m_aboutPanel->show();
    // Sized once shown; then placed where the toolbar does not cover its title.
    WindowPlacement::place(m_aboutPanel);
    m_aboutPanel->raise();
    m_aboutPanel->activateWindow();
}

// MARK: start-up prompts

void AppDelegate::showFirstRunIfNeeded()
{
    if (!m_environment || !m_dependencies.telemetry)
        return;
    const auto& analytics = m_environment->analytics();
    const auto& crashReports = m_environment->crashReports();
    FirstRunRequest request;
    // A question is asked when its service is available and holds no stored choice. With analytics
    // already decided and crash reports not, the window asks the second alone; with both decided,
    // no window is made.
    request.asksAnalytics = analytics && analytics->isAvailable() && !analytics->hasStoredChoice();
    request.asksCrashReports = crashReports && crashReports->isAvailable() && !crashReports->hasStoredChoice();
    if (!request.asksAnalytics && !request.asksCrashReports)
        return;

    const QPointer<AppEnvironment> environment(m_environment.get());
    const QPointer<AppDelegate> self(this);
    request.openPrivacyPage = [environment, open = m_dependencies.openURL] {
        if (environment && open && privacyPageURL())
            open(*privacyPageURL());
    };
    request.onFinish = [self] {
        if (!self)
            return;
        // The window controller is the caller: it is released from the field now, and freed
        // once its own call has returned.
        std::shared_ptr<FirstRunWindowControlling> finished = std::move(self->m_analyticsFirstRunController);
        // The queued, empty closure holds a reference to the controller until the event loop runs
        // it, which is after the controller's own call has returned. The move also emptied the
        // field, and the prompt below needs that, as it returns early while the field is set.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finished] {}, Qt::QueuedConnection);
        self->presentCrashReportPromptIfNeeded();
    };
    m_analyticsFirstRunController =
        m_dependencies.telemetry->makeFirstRunWindow(analytics, crashReports, std::move(request));
    if (m_analyticsFirstRunController)
        m_analyticsFirstRunController->show();
}

void AppDelegate::startCrashReporting()
{
    if (!m_environment)
        return;
    const std::shared_ptr<CrashReportControlling> crashReports = m_environment->crashReports();
    if (!crashReports)
        return;
    const QPointer<AppDelegate> self(this);
    // Set before the previous session is evaluated, so that a decision this evaluation calls for
    // is not missed.
    crashReports->setOnDecisionNeeded([self] {
        if (self)
            self->presentCrashReportPromptIfNeeded();
    });
    crashReports->evaluatePreviousSession();
    if (crashReports->isAvailable() && !isRunningAsTestHost() && m_dependencies.telemetry) {
        // Deliveries come on the diagnostics thread; ingesting happens on the main thread.
        m_crashDiagnosticsReceiver = m_dependencies.telemetry->makeDiagnosticsReceiver(
            [crashReports](std::shared_ptr<const CrashDiagnosticBatch> diagnostics) {
                if (!diagnostics) // a delivery without a batch has nothing to ingest
                    return;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [crashReports, diagnostics] { crashReports->ingest(*diagnostics); },
                    Qt::QueuedConnection);
            });
        if (m_crashDiagnosticsReceiver)
            m_crashDiagnosticsReceiver->subscribe();
    }
}

void AppDelegate::presentCrashReportPromptIfNeeded()
{
    if (!m_environment || m_analyticsFirstRunController || !m_dependencies.telemetry)
        return;
    const std::shared_ptr<CrashReportControlling> crashReports = m_environment->crashReports();
    if (!crashReports)
        return;
    // An open prompt is let through even when no report waits any more, so that it is shown its
    // final state and then released at the end.
    if (!crashReports->hasReportAwaitingDecision() && !m_crashReportPromptController)
        return;
    if (!m_crashReportPromptController) {
        const QPointer<AppEnvironment> environment(m_environment.get());
        m_crashReportPromptController =
            m_dependencies.telemetry->makeCrashReportPrompt(crashReports, [environment, open = m_dependencies.openURL] {
                if (environment && open && crashReportsPrivacyURL())
                    open(*crashReportsPrivacyURL());
            });
        if (!m_crashReportPromptController)
            return;
    }
    m_crashReportPromptController->show();
    // Tested again after show(), since the state may call for no decision: the controller is then
    // dropped, and the next report that needs one gets a new prompt.
    if (!crashReports->hasReportAwaitingDecision())
        m_crashReportPromptController.reset();
}

} // namespace quorvel

#include "moc_AppDelegate.cpp"

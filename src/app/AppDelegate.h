#pragma once

#include "app/AppEnvironment.h"
#include "app/AppPersistence.h"
#include "app/StatusMenu.h"
#include "palette/CommandPaletteControlling.h"
#include "panels/EdgePanelControlling.h"
#include "telemetry/TelemetryLinks.h"

#include <QAction>
#include <QUrl>

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>
#include <optional>

#include <optional>

#include <functional>
#include <memory>

namespace quorvel {

// Builds everything at launch, in a fixed order, owns the status item and its menu, and stops
// things in order at quit. Main thread only; one per process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // How the delegate makes what it builds. The defaults are the program's own.
    struct Dependencies {
        std::function<bool(const char* name)> environmentHasVariable;
        std::function<AppPersistence()> makePersistence;
        std::function<std::unique_ptr<AppEnvironment>(AppPersistence, std::shared_ptr<AnalyticsControlling>,
                                                      std::shared_ptr<CrashReportControlling>)>
            makeEnvironment;
        std::function<std::shared_ptr<EdgePanelControlling>(AppEnvironment&)> makeEdgePanelController;
        std::function<std::shared_ptr<CommandPaletteControlling>(AppEnvironment&)> makeCommandPaletteController;
        std::shared_ptr<TelemetryFactory> telemetry;
        std::function<void(const QUrl&)> openURL;
        std::function<void()> terminate;
        // Removes, off the main thread, what earlier runs that ended without quitting left behind
        // (work folders, partial copies) and no running copy holds.
        std::function<void(const AppPersistence&)> removeLeftovers;
        bool showsTrayIcon = true;
        // Whether a tray answers on this desktop; without one the status menu's About, Check for
        // Updates and Quit are palette commands and a pane of the Settings panel.
        std::function<bool()> trayAnswers;

        static Dependencies standard();
    };

    explicit AppDelegate(Dependencies dependencies = Dependencies::standard(), QObject* parent = nullptr);
    ~AppDelegate() override;

    // Any of the three test-host variables is present, whatever its value.
    bool isRunningAsTestHost() const;

    void applicationDidFinishLaunching();
    // Runs once, however often it is called.
    void applicationWillTerminate();
    // Another copy of the program was started (a desktop shortcut, say): this one shows itself (a
    // hidden toolbar comes back) and presents the palette, which takes the keyboard from whichever
    // window has it. The way in for the keyboard on a desktop without a tray.
    void showRequestedByAnotherCopy();

    // The status item.
    void installStatusItem();
    void updateStatusMenu();
    void refreshStatusItemImage();
    // The status item's colour for the desktop's colour scheme; none without an environment.
    std::optional<QColor> statusItemTint() const;
    StatusMenu* statusMenu() const { return m_statusMenu; }
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    void perform(StatusMenuCommand command);

    // Start-up prompts.
    void showFirstRunIfNeeded();
    void startCrashReporting();
    void presentCrashReportPromptIfNeeded();

    AppEnvironment* environment() const { return m_environment.get(); }
    EdgePanelControlling* edgePanelController() const { return m_edgePanelController.get(); }
    CommandPaletteControlling* commandPaletteController() const { return m_commandPaletteController.get(); }
    SoftwareUpdateChecking* softwareUpdater() const { return m_softwareUpdater.get(); }
    QAction* attachmentStatusItem() const { return m_attachmentStatusItem; }
    QAction* targetStatusItem() const { return m_targetStatusItem; }
    QAction* checkForUpdatesItem() const { return m_checkForUpdatesItem; }
    FirstRunWindowControlling* analyticsFirstRunController() const { return m_analyticsFirstRunController.get(); }
    CrashReportPromptControlling* crashReportPromptController() const { return m_crashReportPromptController.get(); }
    QMessageBox* aboutPanel() const { return m_aboutPanel; }

    static const std::optional<QUrl>& privacyPageURL();
    static const std::optional<QUrl>& crashReportsPrivacyURL();

private:
    void markCrashReportSessionEndedCleanly();
    // The status menu's About, Check for Updates and Quit in the palette and the Settings panel
    // where no tray answers; Ctrl+Q quits from any window of ours.
    void installApplicationCommands();
    bool trayAnswers() const;
    void presentAboutPanel();
    // The window of ours that has the keyboard, or that the palette, which has it, was opened from.
    QWidget* keyboardHome() const;
    void openSupportPage();
    // Quits once the tools that would lose work have asked, unless the person said no; a request
    // while they ask is the same request.
    QCoro::Task<void> quitAfterAsking();

    Dependencies m_dependencies;
    std::unique_ptr<AppEnvironment> m_environment;
    std::shared_ptr<EdgePanelControlling> m_edgePanelController;
    std::shared_ptr<CommandPaletteControlling> m_commandPaletteController;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    QAction* m_attachmentStatusItem = nullptr;
    QAction* m_targetStatusItem = nullptr;
    std::unique_ptr<SoftwareUpdateChecking> m_softwareUpdater;
    QAction* m_checkForUpdatesItem = nullptr;
    std::unique_ptr<FirstRunWindowControlling> m_analyticsFirstRunController;
    std::unique_ptr<CrashReportPromptControlling> m_crashReportPromptController;
    std::unique_ptr<CrashDiagnosticsReceiving> m_crashDiagnosticsReceiver;

    StatusMenu* m_statusMenu = nullptr;
    QPointer<QMessageBox> m_aboutPanel;
    bool m_terminated = false;
    bool m_askingToQuit = false;
};

} // namespace quorvel

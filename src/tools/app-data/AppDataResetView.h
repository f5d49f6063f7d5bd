#pragma once

#include "selection/TargetContext.h"
#include "simulator/SimulatorDevice.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/StatusBanner.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppDataResetViewModel;
class QuorvelActionButton;
class SectionHeader;

// The App Data & Reset panel: the target, its App, Reset and Installation sections (or why there is
// no target), the Retry Install offer after a failed reinstall, the status line and the help. Every
// change is only requested here and confirmed in a dialog; everything shown is the model's, and
// operations start without the panel waiting for them.
class AppDataResetView : public QScrollArea {
    Q_OBJECT
public:
    // Answers the chosen .app, or nothing when the user cancelled.
    using AppBundleChoice = std::function<void(QWidget* parent, std::function<void(std::optional<QUrl>)> done)>;

    struct Options {
        // The Apps tool's picker for the target's app row.
        AppPickerFactory makeAppPicker{};
        // The .app chooser; the install chooser of the Apps tool when absent.
        AppBundleChoice chooseAppBundle{};
    };

    AppDataResetView(AppDataResetViewModel& model, Options options, QWidget* parent = nullptr);

    AppDataResetViewModel& model() const { return m_model; }

    // What is on screen, for whoever needs to look (tests, mostly).
    TargetContext* targetContext() const { return m_targetContext; }
    // Why there is no target; null while there is one or a Retry Install offer shows.
    EmptyStateView* unavailableState() const { return m_unavailable; }
    QWidget* appSection() const { return m_appSection; }
    QPushButton* relaunchButton() const { return m_relaunch; }
    QPushButton* browseSandboxButton() const { return m_browse; }
    QPushButton* revealContainerButton() const { return m_reveal; }
    QWidget* resetSection() const { return m_resetSection; }
    SectionHeader* resetHeader() const { return m_resetHeader; }
    QToolButton* sourceMenuButton() const { return m_sourceButton; }
    QMenu* sourceMenu() const { return m_sourceMenu; }
    QCheckBox* resetPermissionsToggle() const { return m_resetPermissions; }
    QuorvelActionButton* resetButton() const { return m_reset; }
    QuorvelActionButton* resetAndRelaunchButton() const { return m_resetAndRelaunch; }
    QWidget* installationSection() const { return m_installationSection; }
    QPushButton* installOverButton() const { return m_installOver; }
    // The Retry Install offer while it shows.
    QWidget* recoverySection() const { return m_recovery; }
    StatusBanner* recoveryBanner() const { return m_recoveryBanner; }
    QPushButton* retryInstallButton() const { return m_retry; }
    QPushButton* chooseRetryAppButton() const { return m_chooseRetryApp; }
    QPushButton* dismissRecoveryButton() const { return m_dismiss; }
    // The status line while one shows, with its Cancel for a plan run.
    StatusBanner* statusBanner() const { return m_status; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* helpDisclosure() const { return m_helpDisclosure; }
    QWidget* helpContent() const { return m_helpContent; }
    // The confirmation of the pending plan while it shows.
    QMessageBox* confirmation() const { return m_confirmation; }

    // The controls' actions.
    void chooseSourceApp();
    void installOverExisting();
    void retryInstall();
    void chooseAppForRetry();
    void dismissRecovery();
    // The confirmation's buttons.
    void confirmPendingPlan();
    void cancelPendingPlan();

    static QString emptyStateMessage() { return QStringLiteral("Choose a booted Simulator and an installed app."); }
    static QString resetDetail()
    {
        return QStringLiteral(
            "Removes this app's data container only. Keychain and shared App Group data are not reset.");
    }
    static QString uncancellableDetail()
    {
        return QStringLiteral("Can't be cancelled now: the app is being replaced and there is no rollback.");
    }
    // "Reinstall from: installed build", "Reinstall from: MyApp.app" or "Reinstall from: chosen .app".
    static QString sourceMenuLabel(bool reinstallFromChosenApp, const std::optional<QUrl>& chosen);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeAppSection(QWidget* parent);
    QWidget* makeResetSection(QWidget* parent);
    QWidget* makeInstallationSection(QWidget* parent);
    void makeHelp(QWidget* parent);
    void render();
    void renderTarget();
    void renderRecovery();
    void renderStatus();
    void rebuildSourceMenu();
    void syncConfirmation();
    void bootedDevicesChanged();
    void bundleIdentifierChanged();
    void chooseAppBundle(std::function<void(QUrl)> chosen);

    AppDataResetViewModel& m_model;
    Options m_options;
    QVBoxLayout* m_column = nullptr;
    TargetContext* m_targetContext = nullptr;
    QPointer<EmptyStateView> m_unavailable;
    QString m_shownIssue;
    QWidget* m_sections = nullptr;
    QWidget* m_appSection = nullptr;
    QPushButton* m_relaunch = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_reveal = nullptr;
    QWidget* m_resetSection = nullptr;
    SectionHeader* m_resetHeader = nullptr;
    QToolButton* m_sourceButton = nullptr;
    QMenu* m_sourceMenu = nullptr;
    QCheckBox* m_resetPermissions = nullptr;
    QWidget* m_resetButtons = nullptr;
    QuorvelActionButton* m_reset = nullptr;
    QuorvelActionButton* m_resetAndRelaunch = nullptr;
    QWidget* m_installationSection = nullptr;
    QPushButton* m_installOver = nullptr;
    QPointer<QWidget> m_recovery;
    QPointer<StatusBanner> m_recoveryBanner;
    QPointer<QPushButton> m_retry;
    QPointer<QPushButton> m_chooseRetryApp;
    QPointer<QPushButton> m_dismiss;
    QPointer<StatusBanner> m_status;
    QPointer<QPushButton> m_cancel;
    QToolButton* m_helpDisclosure = nullptr;
    QWidget* m_helpContent = nullptr;
    QPointer<QMessageBox> m_confirmation;
    std::optional<QUuid> m_confirmationPlan;
    std::optional<QList<SimulatorDevice>> m_lastBooted;
};

} // namespace quorvel

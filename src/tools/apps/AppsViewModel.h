#pragma once

#include "tools/AppsModelLink.h"
#include "tools/apps/AppsListState.h"
#include "tools/apps/PendingAppUninstall.h"
#include "tools/apps/SimulatorAppActivity.h"
#include "tools/apps/SimulatorAppFilter.h"
#include "tools/apps/SimulatorAppOutcome.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppService.h"
#include "simulator/SimulatorDevice.h"
#include "simulator/SimulatorMutationGate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace quorvel {

// The Apps tool: the target simulator's installed apps, their listing, the panel's search, filter
// and row selection, the one app operation that may run at a time with its outcome, and the
// uninstall waiting for confirmation. The target is the shared selection's simulator while it is
// booted; the model keeps no simulator choice of its own. One per process; main thread only.
//
// Operations never throw and never return a result: what they leave in `outcome` is the result.
// Cancelling comes only from the caller, through the stop token it passes.
class AppsViewModel : public QObject, public AppsModelLink {
    Q_OBJECT
public:
    struct Callbacks {
        // Told after an install or uninstall changed the simulator's apps.
        std::function<void()> onAppsChanged{};
        // Shows a container in the file manager; revealInFileManager when absent.
        std::function<void(const QString& path)> reveal{};
        // Puts a text on the desktop clipboard, answering whether it did; the general pasteboard
        // when absent.
        std::function<bool(const QString& text)> copy{};
    };

    // The owner tag under which install and uninstall hold the mutation gate.
    static QString mutationOwnerTag() { return QStringLiteral("apps"); }
    static QString busyMessage();
    static QString clipboardFailureMessage();
    static QString cancelledInstallMessage();

    AppsViewModel(SharedTargetSelection& selection, SimulatorAppService service, SimulatorMutationGate& mutationGate,
                  Callbacks callbacks, QObject* parent = nullptr);
    ~AppsViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }
    const SimulatorAppService& service() const { return m_service; }
    SimulatorMutationGate& mutationGate() const { return m_mutationGate; }

    // Observed state.
    const QList<SimulatorApp>& apps() const { return m_apps; }
    const AppsListState& listState() const { return m_listState; }
    const std::optional<QString>& listedUDID() const { return m_listedUDID; }
    const std::optional<QString>& listingNote() const { return m_listingNote; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    SimulatorAppFilter filter() const { return m_filter; }
    void setFilter(SimulatorAppFilter filter);
    // The row selected in the panel; independent of the shared app selection.
    const std::optional<QString>& selectedBundleIdentifier() const { return m_selectedBundleIdentifier; }
    void setSelectedBundleIdentifier(const std::optional<QString>& bundleIdentifier);
    const std::optional<SimulatorAppActivity>& activity() const { return m_activity; }
    const std::optional<SimulatorAppOutcome>& outcome() const { return m_outcome; }
    const std::optional<QString>& outcomeSimulatorUDID() const { return m_outcomeSimulatorUDID; }
    const std::optional<PendingAppUninstall>& pendingUninstall() const { return m_pendingUninstall; }
    void setPendingUninstall(const std::optional<PendingAppUninstall>& pending);
    int refreshGeneration() const { return m_refreshGeneration; }
    const std::optional<QString>& heldMutationUDID() const { return m_heldMutationUDID; }
    // Opens an app in the Sandbox tool; does nothing until the environment sets it. Every set
    // notifies.
    void setOpenInSandbox(std::function<void(const QString& bundleIdentifier)> openInSandbox) override;

    // Derived from the state and the shared selection on every read.
    std::optional<SimulatorDevice> targetDevice() const;
    std::optional<SimulatorAppError> targetError() const;
    bool canStartOperation() const;
    std::optional<SimulatorApp> selectedApp() const;
    // The listed apps that the filter and the search keep, in the list order (the listing is kept
    // in it).
    QList<SimulatorApp> visibleApps() const;
    // The outcome while its simulator is the selected one.
    std::optional<SimulatorAppOutcome> visibleOutcome() const;

    // Aligns the list with the shared selection, restoring a simulator choice first.
    void syncWithSelection();
    // Lists the apps of the target simulator; only the latest listing's result is applied.
    QCoro::Task<void> refresh(std::stop_token stop = {});
    // Lists again when `udid` is still the selected simulator; answers whether the list is then loaded.
    QCoro::Task<bool> refreshIfStillSelected(QString udid, std::stop_token stop = {});

    QCoro::Task<void> launch(SimulatorApp app, std::stop_token stop = {});
    QCoro::Task<void> terminate(SimulatorApp app, std::stop_token stop = {});
    // Installs the built .app folder at the file URL.
    QCoro::Task<void> install(QUrl appURL, std::stop_token stop = {});
    QCoro::Task<void> confirmUninstall(PendingAppUninstall pending, std::stop_token stop = {});
    QCoro::Task<void> openInSandboxBrowser(SimulatorApp app, std::stop_token stop = {});
    // dataContainer: the app's data container; otherwise its installed bundle.
    QCoro::Task<void> revealContainer(SimulatorApp app, bool dataContainer, std::stop_token stop = {});
    QCoro::Task<void> copyContainerPath(SimulatorApp app, bool dataContainer, std::stop_token stop = {});
    void copyBundleIdentifier(const SimulatorApp& app);

    // An app's name: its display name, else its bundle identifier.
    static QString appName(const SimulatorApp& app);
    // The name an install shows: the bundle's file name without its extension.
    static QString bundleName(const QUrl& appURL);
    // "2 unreadable entries skipped; 1 duplicate bundle ID ignored"; nothing when nothing was skipped.
    static std::optional<QString> listingNote(int unreadableEntryCount, int duplicateCount);
    // The list order: user apps first, then by name as the file manager sorts, then by bundle identifier.
    static bool appSortsBefore(const SimulatorApp& a, const SimulatorApp& b);
    // The apps in that order, each name's collation key worked out once: for a worker, as a
    // simulator may hold thousands.
    static QList<SimulatorApp> inListOrder(QList<SimulatorApp> apps);

signals:
    void appsChanged();
    void listStateChanged();
    void listedUDIDChanged();
    void listingNoteChanged();
    void searchTextChanged();
    void filterChanged();
    void selectedBundleIdentifierChanged();
    void activityChanged();
    void outcomeChanged();
    void outcomeSimulatorUDIDChanged();
    void pendingUninstallChanged();
    void refreshGenerationChanged();
    void heldMutationUDIDChanged();
    void openInSandboxChanged();

private:
    struct Target {
        QString udid;
        QString name;
    };

    void setApps(QList<SimulatorApp> apps);
    void setListState(AppsListState state);
    void setListedUDID(std::optional<QString> udid);
    void setListingNote(std::optional<QString> note);
    void setActivity(std::optional<SimulatorAppActivity> activity);
    void setRefreshGeneration(int generation);
    void setHeldMutationUDID(std::optional<QString> udid);
    // The outcome and its simulator change together.
    void setOutcome(std::optional<SimulatorAppOutcome> outcome, std::optional<QString> simulatorUDID);
    // Empties the list with everything that belongs to it.
    void clearListing();

    std::optional<Target> beginActivity(SimulatorAppOperation operation);
    bool acquireMutationGate(const QString& udid);
    void finishActivity();
    void applyPlainFailure(const SimulatorAppError& error, const QString& udid);
    void applyContainerFailure(const SimulatorAppError& error, const QString& name, bool dataContainer,
                               const QString& udid);
    void notifyAppsChanged();

    SharedTargetSelection& m_selection;
    SimulatorAppService m_service;
    SimulatorMutationGate& m_mutationGate;
    Callbacks m_callbacks;
    // The container last handed to the file manager, and its simulator: a reveal that showed
    // nothing is said in the banner.
    QString m_revealedPath;
    QString m_revealedUDID;

    QList<SimulatorApp> m_apps;
    AppsListState m_listState;
    std::optional<QString> m_listedUDID;
    std::optional<QString> m_listingNote;
    QString m_searchText;
    SimulatorAppFilter m_filter = SimulatorAppFilter::all;
    std::optional<QString> m_selectedBundleIdentifier;
    std::optional<SimulatorAppActivity> m_activity;
    std::optional<SimulatorAppOutcome> m_outcome;
    std::optional<QString> m_outcomeSimulatorUDID;
    std::optional<PendingAppUninstall> m_pendingUninstall;
    std::function<void(const QString&)> m_openInSandbox = [](const QString&) {
    };
    int m_refreshGeneration = 0;
    std::optional<QString> m_heldMutationUDID;
};

} // namespace quorvel

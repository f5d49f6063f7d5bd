#pragma once

#include "simulator/SandboxError.h"
#include "simulator/SandboxFileSystemService.h"
#include "simulator/SandboxItem.h"
#include "tools/sandbox/SandboxLoadState.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorContainerService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <expected>
#include <optional>

namespace quorvel {

// The Sandbox browser: which app's data container is browsed (the session), which folder inside
// it (the path stack), that folder's listing, the selection, the last file action's error and
// whether hidden entries show; and the file actions, each of which first proves that the session
// still matches the shared selection and the container. Main thread only.
//
// Late answers are dropped, not cancelled: a container lookup applies its result only while the
// session generation is unchanged, a folder listing only while the load token is.
class SandboxBrowserViewModel : public QObject {
    Q_OBJECT
public:
    using ImportOutcome = SandboxFileSystemService::ImportOutcome;

    SandboxBrowserViewModel(SharedTargetSelection& fileBridge, SimulatorContainerService containerService,
                            SandboxFileSystemService fileSystemService, QObject* parent = nullptr);
    ~SandboxBrowserViewModel() override;

    SharedTargetSelection& fileBridge() const { return m_fileBridge; }
    const SimulatorContainerService& containerService() const { return m_containerService; }
    const SandboxFileSystemService& fileSystemService() const { return m_fileSystemService; }

    const std::optional<SandboxSession>& session() const { return m_session; }
    // One entry per folder level below the root, outermost first, each the level's whole
    // container-relative path; empty at the root.
    const QStringList& pathStack() const { return m_pathStack; }
    const SandboxLoadState& currentListing() const { return m_currentListing; }
    const std::optional<SandboxItem>& selectedItem() const { return m_selectedItem; }
    void setSelectedItem(std::optional<SandboxItem> item);
    const std::optional<SandboxError>& operationError() const { return m_operationError; }
    void setOperationError(std::optional<SandboxError> error);
    bool showHiddenFiles() const { return m_showHiddenFiles; }
    int sessionGeneration() const { return m_sessionGeneration; }
    int loadToken() const { return m_loadToken; }

    // Session, navigation and listing.
    // Starts a session for the shared selection's app, or shows why there is none.
    QCoro::Task<void> openSession();
    // The root list again at the root; elsewhere the current folder read anew.
    QCoro::Task<void> refresh();
    // Lists the folder of the last path-stack entry; the root is never read from disk.
    QCoro::Task<void> loadCurrentFolder();
    // Enters a listed folder (not a link to one) and starts its load.
    void openFolder(const SandboxItem& item);
    void navigateUp();
    // Goes to a level of the path bar; the current level reloads, anything else out of range is ignored.
    void navigate(int level);
    // Changes whether hidden entries show, and reloads a folder that is shown.
    void setShowHiddenFiles(bool show);
    // The item's place inside the container (a link itself), or nothing without a session or
    // when it no longer resolves.
    std::optional<QString> resolvedURL(const SandboxItem& item) const;
    // Ends the session and shows the error.
    void resetSession(const SandboxError& error);

    // File actions. Each runs the session check first; failures of rename, delete, replace and
    // import go to operationError, an export's to its result. A success reloads the folder.
    // The container the session holds, proven current: same simulator and app as the selection,
    // the simulator booted, the app installed, the container still at the same path and that path
    // still leading to the folder held. A moved container opens a new session first and is
    // reported stale. `relativePath` is what the action is about to reach.
    QCoro::Task<std::expected<ContainerRoot, SandboxError>> validatedContainer(QString relativePath);
    QCoro::Task<void> rename(SandboxItem item, QString newName);
    QCoro::Task<void> deleteItem(SandboxItem item);
    QCoro::Task<void> replace(SandboxItem item, QString replacementPath);
    // One outcome per source, in their order; none when nothing was attempted.
    QCoro::Task<QList<ImportOutcome>> importItems(QStringList sourceURLs);
    QCoro::Task<std::expected<void, SandboxError>> exportItem(SandboxItem item, QString destination);

signals:
    void sessionChanged();
    void pathStackChanged();
    void currentListingChanged();
    void selectedItemChanged();
    void operationErrorChanged();
    void showHiddenFilesChanged();

private:
    void setSession(std::optional<SandboxSession> session);
    void setPathStack(QStringList stack);
    void setCurrentListing(SandboxLoadState listing);
    void showRootList();
    void startLoadingCurrentFolder();
    bool isBooted(const QString& udid) const;
    // Whether the app is among the simulator's listed apps, system apps included; an app list
    // that was not loaded for this simulator is loaded first.
    QCoro::Task<bool> isInstalled(QString udid, QString bundleIdentifier);
    // Why the app list of `udid` says nothing of its apps: it ran past its time-out.
    std::optional<SandboxError> appListProblem(const QString& udid) const;
    // The app's data container, else containerUnavailable, or notAnswering when simctl ran past its
    // time-out.
    QCoro::Task<std::expected<QString, SandboxError>> lookUpContainer(QString udid, QString bundleIdentifier) const;
    // The session's container: the one held, or, the first time one is reached, opened and held.
    std::expected<ContainerRoot, SandboxError> reachContainer(const QString& relativePath);

    SharedTargetSelection& m_fileBridge;
    SimulatorContainerService m_containerService;
    SandboxFileSystemService m_fileSystemService;

    std::optional<SandboxSession> m_session;
    QStringList m_pathStack;
    SandboxLoadState m_currentListing = SandboxLoadState::Idle{};
    std::optional<SandboxItem> m_selectedItem;
    std::optional<SandboxError> m_operationError;
    bool m_showHiddenFiles = false;
    int m_sessionGeneration = 0;
    int m_loadToken = 0;
    int m_openAttempts = 0; // openSession calls, so one that waited for the app list can tell it was overtaken
};

} // namespace quorvel

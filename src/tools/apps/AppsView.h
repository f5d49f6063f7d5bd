#pragma once

#include "ui-kit/AppBundleChooser.h"
#include "ui-kit/LineLimitedLabel.h"

#include "tools/apps/AppsListRow.h"

#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <stop_token>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppIconView;
class AppsListModel;
class AppsViewModel;
class EmptyStateView;
class QuorvelActionButton;
class SecondaryIconButton;
class SimulatorAppIconCache;
class StatusBanner;
class TargetContext;

// The Apps tool's panel: the target simulator, search and filter, the list of installed apps, the
// selected app's actions, the install chooser and drop target, the uninstall confirmation and the
// status banners. Everything it shows is the model's; it starts operations without waiting for them.
class AppsView : public QWidget {
    Q_OBJECT
public:
    AppsView(AppsViewModel& model, SimulatorAppIconCache& icons, QWidget* parent = nullptr);
    ~AppsView() override;

    AppsViewModel& model() const { return m_model; }

    // What is on screen, for whoever needs to look (tests, mostly).
    TargetContext* targetContext() const { return m_targetContext; }
    // The target error in place of the controls and the list; null while there is a target.
    EmptyStateView* unavailableView() const;
    QWidget* controlsRow() const { return m_controls; }
    QLineEdit* searchField() const { return m_searchField; }
    QToolButton* clearSearchButton() const { return m_clearSearch; }
    SecondaryIconButton* refreshButton() const { return m_refresh; }
    QPushButton* installButton() const { return m_install; }
    QWidget* filterControl() const { return m_filter; }
    QList<QAbstractButton*> filterSegments() const;
    // The list area's failure, or the empty list's message; null when none shows.
    EmptyStateView* listMessage() const;
    // "Reading apps…", while it shows.
    QLabel* readingLabel() const;
    QLabel* listingNoteLabel() const;
    // The rows in list order, as they show; none while the list does not show.
    QList<AppsListRow> rows() const;
    std::optional<AppsListRow> row(const QString& bundleIdentifier) const;
    int rowCount() const;
    // The list the rows are drawn in.
    QListView* appList() const { return m_appList; }
    // Null while no app is selected.
    QWidget* selectedAppSection() const;
    AppIconView* selectedAppIcon() const { return m_selectedIcon; }
    QLabel* selectedAppNameLabel() const { return m_selectedName; }
    QLabel* selectedAppIdentifierLabel() const { return m_selectedIdentifier; }
    QLabel* selectedAppDetailLabel() const { return m_selectedDetail; }
    QuorvelActionButton* launchButton() const { return m_launch; }
    QuorvelActionButton* terminateButton() const { return m_terminate; }
    QToolButton* containersButton() const { return m_containers; }
    QMenu* containersMenu() const { return m_containersMenu; }
    SecondaryIconButton* copyIdentifierButton() const { return m_copyIdentifier; }
    // Null while the selected app cannot be uninstalled.
    QuorvelActionButton* uninstallButton() const;
    // The progress banner, then the outcome banner, those that show.
    QList<StatusBanner*> banners() const;
    QLabel* runningStateNote() const { return m_runningNote; }
    QMessageBox* uninstallConfirmation() const { return m_confirmation; }
    AppBundleChooser* installChooser() const { return m_chooser; }
    bool isDropTargeted() const { return m_isDropTargeted; }

    // The controls' actions.
    void chooseAppToInstall();
    // The drop handler: installs the first URL; false for an empty drop.
    bool handleDrop(const QList<QUrl>& urls);
    // "Uninstall…": asks for confirmation, unless an operation runs, the app is protected or there
    // is no booted target.
    void requestUninstall(const SimulatorApp& app);
    // The confirmation's "Uninstall" and "Cancel".
    void confirmPendingUninstall();
    void cancelPendingUninstall();

    // "Uninstall Notes?" and its message, as the confirmation shows them.
    static QString confirmationTitle(const std::optional<SimulatorApp>& app);
    static std::optional<QString> confirmationMessage(const SimulatorApp& app, const QString& simulatorName);
    // "User app · 2.1 (57)" and the like.
    static QString detailLine(const SimulatorApp& app);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeControlsRow(QWidget* parent);
    QWidget* makeFilterControl(QWidget* parent);
    QWidget* makeSelectedAppSection(QWidget* parent);
    void render();
    void renderTarget();
    void renderControls();
    void renderList();
    void renderRows(const QList<SimulatorApp>& visible);
    void keepListRows();
    // The listed row under a point of the list, the gap below a row excluded; -1 for none.
    int rowAt(const QPoint& position) const;
    // What a click on a listed row does: selects it, or clears the selection when it was selected.
    void toggleSelection(int row);
    void renderSelectedApp();
    void renderStatus();
    void renderConfirmation();
    void rebuildContainersMenu(const SimulatorApp& app);
    void setDropTargeted(bool targeted);
    // The loading task follows the booted target simulator while the panel shows.
    std::optional<QString> loadingKey() const;
    void followTarget();
    void restartLoading();
    void stopLoading();
    void bootedDevicesChanged();

    AppsViewModel& m_model;
    SimulatorAppIconCache& m_icons;
    // The whole view scrolls where the panel is too short for it; the column is its content.
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    TargetContext* m_targetContext = nullptr;
    QPointer<EmptyStateView> m_unavailable;
    QWidget* m_body = nullptr;
    QWidget* m_controls = nullptr;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_clearSearch = nullptr;
    SecondaryIconButton* m_refresh = nullptr;
    QPushButton* m_install = nullptr;
    QWidget* m_filter = nullptr;
    QButtonGroup* m_filterButtons = nullptr;

    QVBoxLayout* m_listColumn = nullptr;
    QPointer<EmptyStateView> m_listFailure;
    QWidget* m_loadingRow = nullptr;
    QLabel* m_idleLabel = nullptr;
    QWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QPointer<EmptyStateView> m_emptyList;
    QVBoxLayout* m_emptyListSlot = nullptr;
    QListView* m_appList = nullptr;
    AppsListModel* m_rows = nullptr;
    int m_pressedRow = -1;

    QWidget* m_selectedSection = nullptr;
    AppIconView* m_selectedIcon = nullptr;
    LineLimitedLabel* m_selectedName = nullptr;
    QLabel* m_selectedIdentifier = nullptr;
    QLabel* m_selectedDetail = nullptr;
    QWidget* m_actionRow = nullptr;
    QuorvelActionButton* m_launch = nullptr;
    QuorvelActionButton* m_terminate = nullptr;
    QToolButton* m_containers = nullptr;
    QMenu* m_containersMenu = nullptr;
    SecondaryIconButton* m_copyIdentifier = nullptr;
    QuorvelActionButton* m_uninstall = nullptr;

    QVBoxLayout* m_statusColumn = nullptr;
    // The gap between the banners and the note below them.
    QSpacerItem* m_bannerGap = nullptr;
    QList<QPointer<StatusBanner>> m_banners;
    QLabel* m_runningNote = nullptr;

    QWidget* m_dropHighlight = nullptr;
    bool m_isDropTargeted = false;
    QPointer<QMessageBox> m_confirmation;
    QPointer<AppBundleChooser> m_chooser;

    std::stop_source m_loading;
    bool m_loadingActive = false;
    std::optional<QString> m_loadingKey;
    bool m_restartingLoad = false;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel

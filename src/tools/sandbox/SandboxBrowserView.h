#pragma once

#include "tools/sandbox/SandboxInspection.h"
#include "simulator/SandboxItem.h"
#include "ui-kit/SandboxMetadataView.h"
#include "ui-kit/SandboxQuickLookController.h"

#include "selection/TargetContext.h"
#include "simulator/SimulatorDevice.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class SandboxBrowserViewModel;
class SandboxListingModel;
class SandboxListingView;
class SecondaryIconButton;

// The Sandbox tool's page: the target, the path bar, the toolbar, the listing in its states and the
// details of the selection; and everything that acts on an item: its context menu, the rename and
// delete dialogs, the error alert, the open and save panels, drops from outside and the preview.
// Everything it shows comes from the browser model, which outlives it.
class SandboxBrowserView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The Apps tool's app picker for the target box.
        AppPickerFactory makeAppPicker{};
        // The data inspector's sheet; without it there is no "Inspect Data…".
        SandboxInspectorFactory makeInspector{};
        // "Reveal in File Manager": by default the item's folder opens in the file manager.
        std::function<void(const QString& path)> reveal{};
        // The clipboard, by default the desktop's.
        std::function<void(const QString& text)> copyText{};
        // The open and save panels, by default the platform's file dialogs. Nothing chosen is an
        // empty list or nothing.
        std::function<QStringList(QWidget* parent)> chooseImportFiles{};
        std::function<std::optional<QString>(QWidget* parent)> chooseReplacement{};
        std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)> chooseExportDestination{};
        // Runs a modal alert and answers the button that ended it; by default exec().
        std::function<QAbstractButton*(QMessageBox& alert)> runModalAlert{};
    };

    SandboxBrowserView(SandboxBrowserViewModel& model, Options options, QWidget* parent = nullptr);
    ~SandboxBrowserView() override;

    SandboxBrowserViewModel& model() const { return m_model; }

    // The parts a person sees.
    TargetContext* targetContext() const { return m_targetContext; }
    QWidget* pathBar() const { return m_pathBar; }
    QToolButton* backButton() const { return m_backButton; }
    QLabel* bundleLabel() const { return m_bundleLabel; }
    QList<QAbstractButton*> levelButtons() const { return m_levelButtons; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    QToolButton* hiddenFilesToggle() const { return m_hiddenToggle; }
    QToolButton* importButton() const { return m_importButton; }
    QToolButton* quickLookButton() const { return m_quickLookButton; }
    SecondaryIconButton* inspectButton() const { return m_inspectButton; }
    // The placeholder of the listing area (an EmptyStateView or the loading banner), while one shows.
    QWidget* listingPlaceholder() const { return m_placeholder; }
    SandboxListingView* listingView() const { return m_listingView; }
    SandboxMetadataView* metadataView() const { return m_metadataView; }
    SandboxQuickLookController* quickLookController() const { return m_quickLookController; }
    QDialog* renameAlert() const { return m_renameAlert; }
    QMessageBox* deleteConfirmation() const { return m_deleteConfirmation; }
    QMessageBox* errorAlert() const { return m_errorAlert; }
    // Says where an item is when no file manager could show it.
    QMessageBox* revealAlert() const { return m_revealAlert; }
    QDialog* inspectorSheet() const { return m_inspectorSheet; }
    const std::optional<SandboxItem>& renamingItem() const { return m_renamingItem; }
    const std::optional<SandboxItem>& deletingItem() const { return m_deletingItem; }
    const QString& renameText() const { return m_renameText; }

    // (Re)starts the model's session for the shared selection.
    void startSession();

    // Item actions.
    // The context menu of a row; the caller shows and owns it.
    QMenu* makeContextMenu(const SandboxItem& item, QWidget* parent);
    void selectItem(const SandboxItem& item);
    void openItem(const SandboxItem& item); // a double click
    void quickLook(const SandboxItem& item);
    void inspect(const SandboxItem& item);
    void revealInFinder(const SandboxItem& item);
    void copyRelativePath(const SandboxItem& item);
    void copyFullPath(const SandboxItem& item);
    void chooseExportDestination(const SandboxItem& item);
    void beginRename(const SandboxItem& item);
    void chooseReplacement(const SandboxItem& item);
    void beginDelete(const SandboxItem& item);
    void requestDeleteOfSelection();
    void importFromMac();
    // Files dropped on the listing; refused (false) at the container's root.
    bool handleDrop(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString selectionKey() const;
    std::optional<SandboxPreviewItem> previewItem(const SandboxItem& item) const;
    void selectionKeyMightHaveChanged();
    void bootedDevicesChanged();
    void targetStatusChanged();
    void toggleQuickLook();
    void goUp();
    void confirmReplace(const SandboxItem& item, const QString& replacement);
    void showExportFailure(const QString& message);
    void showRevealProblem(const QString& message);
    void renderPathBar();
    void fitPathLevels();
    void renderToolbar();
    void renderListing();
    void renderDetails();
    void renderQuickLook();
    void renderErrorAlert();

    SandboxBrowserViewModel& m_model;
    Options m_options;

    QVBoxLayout* m_column = nullptr;
    TargetContext* m_targetContext = nullptr;
    QWidget* m_pathBar = nullptr;
    QToolButton* m_backButton = nullptr;
    QScrollArea* m_pathScroll = nullptr;
    QLabel* m_bundleLabel = nullptr;
    QHBoxLayout* m_pathStrip = nullptr;
    QList<QAbstractButton*> m_levelButtons;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_hiddenToggle = nullptr;
    QToolButton* m_importButton = nullptr;
    QToolButton* m_quickLookButton = nullptr;
    SecondaryIconButton* m_inspectButton = nullptr;
    QWidget* m_listingArea = nullptr;
    QVBoxLayout* m_listingLayout = nullptr;
    QPointer<QWidget> m_placeholder;
    SandboxListingModel* m_listingModel = nullptr;
    SandboxListingView* m_listingView = nullptr;
    QWidget* m_detailsDivider = nullptr;
    QPointer<SandboxMetadataView> m_metadataView;
    SandboxQuickLookHost* m_quickLookHost = nullptr;

    // The page's own state; none of it outlives the page.
    QPointer<SandboxQuickLookController> m_quickLookController;
    std::optional<SandboxItem> m_renamingItem;
    QString m_renameText;
    std::optional<SandboxItem> m_deletingItem;
    QPointer<QDialog> m_renameAlert;
    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<QMessageBox> m_errorAlert;
    // The folder left by going up: the listing of the level above goes on from its row.
    QString m_folderLeft;
    QPointer<QMessageBox> m_revealAlert;
    QString m_revealedPath;
    QPointer<QDialog> m_inspectorSheet;

    QString m_selectionKey;
    QList<SimulatorDevice> m_bootedDevices;
};

} // namespace quorvel

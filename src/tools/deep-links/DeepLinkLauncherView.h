#pragma once

#include "tools/deep-links/DeepLinkSchemePhase.h"
#include "tools/deep-links/FavoriteSheetTarget.h"

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <stop_token>

class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppPicker;
class DeepLinkFavoriteRow;
class DeepLinkLauncherViewModel;
class DeepLinkRecentRow;
class FavoriteEditSheet;
class MacPasteboardAccessing;
class QuorvelActionButton;
class SimulatorPicker;

// The Open URL tool's panel: the target simulator and app, the app's URL schemes, the URL field
// with Open, Favorite and Copy, the result of the last open, and the recent and favourite URLs.
// Everything that outlives the panel is the model's; the panel keeps only the dialog flag and the
// favourite sheet's target. Ctrl+Return opens, Ctrl+L focuses the URL field.
class DeepLinkLauncherView : public QWidget {
    Q_OBJECT
public:
    // `pasteboard` takes the copied URLs; both outlive the panel.
    DeepLinkLauncherView(DeepLinkLauncherViewModel& model, MacPasteboardAccessing& pasteboard,
                         QWidget* parent = nullptr);
    ~DeepLinkLauncherView() override;

    DeepLinkLauncherViewModel& model() const { return m_model; }

    // What is on screen, for whoever needs to look (tests, mostly).
    SimulatorPicker* simulatorPicker() const { return m_simulatorPicker; }
    AppPicker* appPicker() const { return m_appPicker; }
    // The URL Scheme section's message: no app, an app without schemes, or a failed read.
    QLabel* schemeMessage() const;
    // "Reading URL schemes…", while it shows.
    QLabel* schemeLoadingLabel() const;
    QToolButton* schemeRetryButton() const;
    QToolButton* schemeMenuButton() const;
    QMenu* schemeMenu() const;
    QLabel* schemeTitleLabel() const;
    QLabel* schemeDetailLabel() const;
    QLineEdit* urlField() const { return m_urlField; }
    QPushButton* openButton() const;
    // The Open button's progress indicator, while an open runs.
    QProgressBar* openProgress() const;
    QPushButton* favoriteButton() const;
    QPushButton* copyButton() const;
    QShortcut* openShortcut() const { return m_openShortcut; }
    QShortcut* focusShortcut() const { return m_focusShortcut; }
    // The result line's text; null while it shows nothing.
    QLabel* resultLabel() const;
    // The symbol the result line shows; empty without one.
    QString resultSymbol() const;
    // Null while there are no recents.
    QPushButton* clearRecentsButton() const;
    QLabel* noRecentsLabel() const;
    QLabel* noFavoritesLabel() const;
    QList<DeepLinkRecentRow*> recentRows() const { return m_recentRows; }
    QList<DeepLinkFavoriteRow*> favoriteRows() const { return m_favoriteRows; }
    QMessageBox* clearRecentsConfirmation() const;
    QMessageBox* errorAlert() const;
    FavoriteEditSheet* favoriteSheet() const;
    const std::optional<FavoriteSheetTarget>& favoriteSheetTarget() const { return m_favoriteSheetTarget; }
    bool showsClearRecentsConfirmation() const { return m_showClearRecentsConfirmation; }

    // The open action: opens whatever the field holds when it runs.
    void openAction();
    // Puts the trimmed text on the pasteboard; a refusal becomes the model's clipboardFailed.
    void copyURL(const QString& text);
    // Forgets the recent URLs; favourites stay.
    void clearRecents();
    // Shows the favourite sheet for a target, replacing one shown for another; none closes it.
    void setFavoriteSheetTarget(std::optional<FavoriteSheetTarget> target);
    void setShowClearRecentsConfirmation(bool show);
    void focusURLField();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeURLSection(QWidget* parent);
    QWidget* makeListSections(QWidget* parent);
    void renderSchemes();
    void renderSchemeMenu(QWidget* content, const QList<DeclaredURLScheme>& schemes);
    void renderField();
    void renderButtons();
    void renderResult();
    void renderRecents();
    void renderFavorites();
    void renderAlert();
    void renderConfirmation();
    void refreshRelativeTimes();
    // The scheme task follows the model's request key while the panel shows.
    void followSchemeRequestKey();
    void restartSchemeTask();
    void bootedDevicesChanged();

    DeepLinkLauncherViewModel& m_model;
    MacPasteboardAccessing& m_pasteboard;

    SimulatorPicker* m_simulatorPicker = nullptr;
    AppPicker* m_appPicker = nullptr;
    QVBoxLayout* m_schemeSlot = nullptr;
    QPointer<QWidget> m_schemeContent;
    QLabel* m_schemeMessage = nullptr;
    QLabel* m_schemeLoading = nullptr;
    QToolButton* m_schemeRetry = nullptr;
    QToolButton* m_schemeMenuButton = nullptr;
    QMenu* m_schemeMenu = nullptr;
    QLabel* m_schemeTitle = nullptr;
    QLabel* m_schemeDetail = nullptr;

    QLineEdit* m_urlField = nullptr;
    QuorvelActionButton* m_open = nullptr;
    QProgressBar* m_openProgress = nullptr;
    QuorvelActionButton* m_favorite = nullptr;
    QuorvelActionButton* m_copy = nullptr;
    QShortcut* m_openShortcut = nullptr;
    QShortcut* m_openShortcutEnter = nullptr;
    QShortcut* m_focusShortcut = nullptr;

    QWidget* m_result = nullptr;
    QPointer<QWidget> m_resultContent;
    QLabel* m_resultLabel = nullptr;
    QString m_resultSymbol;

    QPushButton* m_clearRecents = nullptr;
    QLabel* m_noRecents = nullptr;
    QLabel* m_noFavorites = nullptr;
    QLabel* m_favoritesNotice = nullptr;
    QVBoxLayout* m_recentColumn = nullptr;
    QVBoxLayout* m_favoriteColumn = nullptr;
    QList<DeepLinkRecentRow*> m_recentRows;
    QList<DeepLinkFavoriteRow*> m_favoriteRows;
    QTimer* m_relativeTimeTimer = nullptr;

    bool m_showClearRecentsConfirmation = false;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_alert;
    std::optional<FavoriteSheetTarget> m_favoriteSheetTarget;
    QPointer<FavoriteEditSheet> m_sheet;

    std::stop_source m_schemeTask;
    bool m_schemeTaskActive = false;
    std::optional<DeepLinkSchemeRequestKey> m_schemeRequestKey;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel

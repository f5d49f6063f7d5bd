#pragma once

#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/ScreenshotSessionExporter.h"

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QShortcut;
class QStackedWidget;

namespace quorvel {

class ScreenshotSessionController;
class ScreenshotSessionQuickLook;
class ScreenshotThumbnailCache;

namespace gallery {
class Grid;
class Tile;
} // namespace gallery

// The gallery window's content: the current session's captures as a grid of thumbnails, with
// selection by mouse and keyboard, rename in place, delete after a question, export and preview.
// Everything it shows comes from the session controller; it keeps only the selection and what
// the user is in the middle of.
class ScreenshotSessionGalleryView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The modifier keys held now; the keyboard's when absent.
        std::function<Qt::KeyboardModifiers()> modifiers{};
        // Asks for a folder to export into; a folder dialog in the Pictures folder when absent.
        std::function<std::optional<QString>(const QString& message)> chooseFolder{};
        // Shows the folder in the file manager; the platform's reveal when absent.
        std::function<void(const QString& folder)> reveal{};
    };

    ScreenshotSessionGalleryView(ScreenshotSessionController& controller, ScreenshotThumbnailCache& thumbnails,
                                 ScreenshotSessionQuickLook& quickLook, Options options, QWidget* parent = nullptr);
    ~ScreenshotSessionGalleryView() override;

    // "001" for the first unnamed capture; a capture's own name when it has one.
    static QString tileName(const ScreenshotSessionCapture& capture, qsizetype position);
    // "1 screenshot", otherwise "<n> screenshots".
    static QString countText(qsizetype count);
    static QString deleteTitle(qsizetype selected);
    static QString exportedText(const ScreenshotSessionExportResult& result);

    // The selection operations.
    void select(const QUuid& id, bool preserveIfSelected, bool forceToggle);
    void selectAll();
    void clearSelection();
    void pruneSelection(const QList<QUuid>& ids);
    void openPreview(const QUuid& id);
    void beginRenameIfIdle(const QUuid& id);
    void beginRename(const QUuid& id);
    void commitRename(const QUuid& id);
    void cancelRename();
    void requestDelete();
    void deleteSelection();
    void exportCaptures(const std::optional<QSet<QUuid>>& ids);
    void dismissError();

    // The selected captures' files, in the session's order.
    QStringList quickLookURLs() const;
    QList<QUuid> captureIDs() const;

    const QSet<QUuid>& selection() const { return m_selection; }
    const std::optional<QUuid>& anchor() const { return m_anchor; }
    // The tile the keyboard is on, or comes to by Tab: the grid's one Tab stop.
    const std::optional<QUuid>& keyboardTile() const { return m_keyboardTile; }
    const std::optional<QUuid>& renaming() const { return m_renaming; }
    const QString& renameText() const { return m_renameText; }
    const std::optional<ScreenshotSessionExportResult>& lastExport() const { return m_lastExport; }
    bool isConfirmingDelete() const { return !m_deleteConfirmation.isNull(); }

    // What a person sees, for tests.
    QLabel* titleLine() const { return m_title; }
    QLabel* subtitleLine() const { return m_subtitle; }
    QAbstractButton* quickLookButton() const { return m_quickLookButton; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    QAbstractButton* exportSelectedButton() const { return m_exportSelected; }
    QAbstractButton* exportAllButton() const { return m_exportAll; }
    QScrollArea* gridScroll() const { return m_scroll; }
    QWidget* grid() const;
    QWidget* emptyState() const { return m_empty; }
    QLabel* emptyStateLine() const { return m_emptyText; }
    // The tile of a capture and its name label; nothing for one not shown.
    QWidget* tile(const QUuid& id) const;
    QLabel* tileNameLabel(const QUuid& id) const;
    QLineEdit* renameField() const;
    QMenu* makeContextMenu(const QUuid& id, QWidget* parent);
    QMessageBox* deleteConfirmation() const { return m_deleteConfirmation; }
    QLabel* footerSymbol() const { return m_footerSymbol; }
    QLabel* footerLine() const { return m_footerText; }
    QAbstractButton* footerOKButton() const { return m_footerOK; }
    QAbstractButton* showInFileManagerButton() const { return m_showInFileManager; }
    QShortcut* previewShortcut() const { return m_spaceShortcut; }
    QShortcut* deleteShortcut() const { return m_deleteShortcut; }
    QShortcut* selectAllShortcut() const { return m_selectAllShortcut; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class gallery::Tile;
    friend class gallery::Grid;

    bool isRecording() const;
    // The keyboard on a tile: the arrows, Home and End move it (and the selection, as a click
    // would), Space selects a tile not yet selected, Return, Enter and F2 rename it.
    void tileFocused(const QUuid& id);
    bool tileTakesKey(const QUuid& id, const QKeyEvent& event) const;
    bool tileKey(const QUuid& id, const QKeyEvent& event);
    void sessionChanged();
    void setSelection(QSet<QUuid> selection, std::optional<QUuid> anchor);
    void selectionChanged();
    void render();
    void renderHeader();
    void renderFooter();
    void renderTiles();
    void layoutFooterText();
    std::optional<QString> chooseFolder(const QString& message);

    ScreenshotSessionController& m_controller;
    ScreenshotThumbnailCache& m_thumbnails;
    ScreenshotSessionQuickLook& m_quickLook;
    Options m_options;

    QSet<QUuid> m_selection;
    std::optional<QUuid> m_anchor;
    std::optional<QUuid> m_renaming;
    std::optional<QUuid> m_keyboardTile;
    QList<QUuid> m_tileOrder; // the tiles as last laid out
    QString m_renameText;
    std::optional<ScreenshotSessionExportResult> m_lastExport;
    QList<QUuid> m_shownIDs; // the capture ids last seen, for the change observer

    QBoxLayout* m_headerRow = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QAbstractButton* m_quickLookButton = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QAbstractButton* m_exportSelected = nullptr;
    QAbstractButton* m_exportAll = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    gallery::Grid* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyText = nullptr;
    QHash<QUuid, gallery::Tile*> m_tiles;
    QLabel* m_footerSymbol = nullptr;
    QLabel* m_footerText = nullptr;
    QString m_footerFullText;
    QAbstractButton* m_footerOK = nullptr;
    QAbstractButton* m_showInFileManager = nullptr;
    QPointer<QMessageBox> m_deleteConfirmation;
    QShortcut* m_spaceShortcut = nullptr;
    QShortcut* m_deleteShortcut = nullptr;
    QShortcut* m_backspaceShortcut = nullptr;
    QShortcut* m_selectAllShortcut = nullptr;
};

} // namespace quorvel

#pragma once

#include "simulator/SandboxItem.h"
#include "tools/sandbox/SandboxItemRow.h"
#include "ui-kit/AccessibleRows.h"
#include "ui-kit/RowDelegate.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStringList>

#include <optional>

namespace quorvel {

class SandboxBrowserViewModel;

// The listed items of the browsed folder as rows. An item's place on disk is resolved only when
// its row is first drawn or dragged, and kept until the listing changes. Drags offer a copy of
// the file, never a move, so a file manager cannot take an item out of the container.
class SandboxListingModel : public QAbstractListModel {
    Q_OBJECT
public:
    // From this many items on, the memory of a listing that is replaced goes back to the system.
    static constexpr qsizetype bigListing = 10000;

    explicit SandboxListingModel(SandboxBrowserViewModel& browser, QObject* parent = nullptr);
    ~SandboxListingModel() override;

    void setItems(QList<SandboxItem> items);
    const QList<SandboxItem>& items() const { return m_items; }
    // The row of an item as it is drawn now: selection and resolved place included.
    SandboxItemRow row(int index) const;
    // Redraws every row, for a change of the selection.
    void selectionDidChange();
    // The selected item's row; -1 while none is listed.
    int selectedRow() const;
    bool isSelected(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    std::optional<QString> resolvedURL(int index) const;

    SandboxBrowserViewModel& m_browser;
    QList<SandboxItem> m_items;
    mutable QHash<int, std::optional<QString>> m_resolved;
};

// Draws each row with SandboxItemRow, as wide as the list, and outlines the keyboard's current row.
class SandboxItemRowDelegate : public RowDelegate {
    Q_OBJECT
public:
    using RowDelegate::RowDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The listing area: rows 2 points apart, clicks and the context menu reported per item, and the
// drop target for files from outside, outlined while a drop would be taken. A key that moves the
// current row reports the row it lands on as clicked, so the selection follows the keyboard; Space
// on a row that is not selected does the same (Space on the selected row is the list's Quick Look
// key); Return and Enter report a folder as double-clicked and any other row as clicked.
// Assistive technology reads which row is selected and what kind of item each is; a row's Press
// does what a double click does, its Select what a single click does.
class SandboxListingView : public RowReadList<QListView> {
    Q_OBJECT
public:
    SandboxListingView(SandboxListingModel& model, QWidget* parent = nullptr);

    SandboxListingModel& listingModel() const { return m_model; }
    // Whether dropped files are taken (not at the container's root).
    void setAcceptsFileDrops(bool accepts);
    bool acceptsFileDrops() const { return m_acceptsFileDrops; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    // The drop outline shows while a drag that would be taken hovers over the list.
    bool showsDropOutline() const { return m_isDropTargeted && m_acceptsFileDrops; }
    // Makes the selected item the current row, so that the arrow keys go on from it.
    void followSelection();

    std::optional<bool> accessibleRowSelection(const QModelIndex& row) const override;
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex& row) const override;
    void triggerAccessibleRowAction(const QModelIndex& row, const QString& name) override;
    // The name of a row's action that selects it.
    static QString selectAction();

signals:
    void itemClicked(const quorvel::SandboxItem& item);
    void itemDoubleClicked(const quorvel::SandboxItem& item);
    void itemContextMenuRequested(const quorvel::SandboxItem& item, const QPoint& globalPosition);
    // File paths dropped from outside, in the dropped order.
    void filesDropped(const QStringList& paths);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool takes(const QDropEvent& event) const;
    void setDropTargeted(bool targeted);
    std::optional<SandboxItem> itemAt(const QModelIndex& index) const;
    // Whether a key press acts on the current row (selects or opens it).
    bool actsOnCurrent(const QKeyEvent& event) const;

    SandboxListingModel& m_model;
    bool m_acceptsFileDrops = false;
    bool m_isDropTargeted = false;
};

} // namespace quorvel

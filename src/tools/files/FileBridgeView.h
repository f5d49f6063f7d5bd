#pragma once

#include "tools/files/DroppedFile.h"
#include "tools/files/TransferStatusView.h"

#include "selection/TargetContext.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class FileBridgeViewModel;
class PlainTextButton;
class QuorvelActionButton;

// The place where files and folders are dropped: a dashed rounded box that lights up while a drag
// of file URLs hovers over it.
class FileDropZone : public QWidget {
    Q_OBJECT
public:
    explicit FileDropZone(FileBridgeViewModel& model, QWidget* parent = nullptr);
    bool isDropTargeted() const { return m_isDropTargeted; }
    qreal fillOpacity() const { return m_isDropTargeted ? 0.18 : 0.08; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropTargeted(bool targeted);

    FileBridgeViewModel& m_model;
    bool m_isDropTargeted = false;
};

// The menu of delivery actions, the selected action's explanation and, for the copies into the
// app's container, "Reveal Container".
class FileActionPicker : public QWidget {
    Q_OBJECT
public:
    FileActionPicker(FileBridgeViewModel& model, std::function<void(const QString& folder)> openFolder,
                     QWidget* parent = nullptr);

    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    QString labelTitle() const;
    QLabel* explanationLabel() const { return m_explanation; }
    PlainTextButton* revealButton() const { return m_reveal; }

private:
    void render();
    void buildMenu();
    void markSelectedEntry();

    FileBridgeViewModel& m_model;
    std::function<void(const QString&)> m_openFolder;
    QToolButton* m_menuButton = nullptr;
    QLabel* m_title = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_explanation = nullptr;
    PlainTextButton* m_reveal = nullptr;
};

// The Files tool's panel: target simulator (and app, for the copies), the drop zone, the dropped
// items, the action menu, the transfer button and the transfer status.
class FileBridgeView : public QScrollArea {
    Q_OBJECT
public:
    struct Options {
        // The app picker of the Apps tool, shown for the copies into an app's container.
        AppPickerFactory makeAppPicker{};
        // Opens a folder in the file manager ("Reveal Container"); by default the desktop's own.
        std::function<void(const QString& folder)> openFolder{};
        TransferStatusView::Actions statusActions{};
    };

    FileBridgeView(FileBridgeViewModel& model, Options options, QWidget* parent = nullptr);

    FileDropZone* dropZone() const { return m_dropZone; }
    QWidget* appPickerSection() const { return m_appPickerSection; }
    // The dropped-item list with its header, while there is one.
    QWidget* fileList() const { return m_fileList; }
    QLabel* openDocumentNote() const { return m_note; }
    QuorvelActionButton* transferButton() const { return m_transferButton; }
    FileActionPicker* actionPicker() const { return m_actionPicker; }
    TransferStatusView* statusView() const { return m_statusView; }

    // The list header: the total size, with "<n> items · " in front from two items on.
    static QString droppedFilesSummary(const QList<DroppedFile>& files);
    // A row's second line: kind, file count of a folder, size.
    static QString detailText(const DroppedFile& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renderList();
    void renderAction();
    void renderTransferButton();
    void bootedDevicesChanged();

    FileBridgeViewModel& m_model;
    Options m_options;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_appPickerSection = nullptr;
    FileDropZone* m_dropZone = nullptr;
    QPointer<QWidget> m_fileList;
    QLabel* m_note = nullptr;
    QuorvelActionButton* m_transferButton = nullptr;
    FileActionPicker* m_actionPicker = nullptr;
    TransferStatusView* m_statusView = nullptr;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel

#pragma once

#include "tools/console/ConsoleLogsViewModel.h"

#include "platform/MacPasteboardAccessing.h"
#include "simulator/SimulatorDevice.h"
#include "ui-kit/ElidedLabel.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;

namespace quorvel {

class ConsoleLogListModel;
class SimulatorPicker;

// The Console tool's panel: the target simulator, the app filter, Start, Stop and Pause, the
// search and level filters, the log list, the entry count with the stream's state, and Clear,
// Copy Visible, Export… and Auto-scroll. Everything it shows comes from the model, the selection
// and the stream service. Failures show in the "Console Error" alert; a failed copy or export
// leaves the stream as it is.
class ConsoleLogsView : public QWidget {
    Q_OBJECT
public:
    // The save panel: the suggested name in, the chosen file out; nothing when cancelled.
    using ChooseSaveFile = std::function<std::optional<QString>(QWidget* parent, const QString& name)>;

    struct Options {
        std::shared_ptr<MacPasteboardAccessing> pasteboard{}; // the desktop's clipboard when absent
        ChooseSaveFile chooseSaveFile{}; // a plain-text save panel when absent
    };

    ConsoleLogsView(ConsoleLogsViewModel& model, Options options, QWidget* parent = nullptr);

    ConsoleLogsViewModel& model() const { return m_model; }

    // What a person sees, for tests.
    SimulatorPicker* picker() const { return m_picker; }
    QToolButton* appFilterButton() const { return m_appFilter; }
    QLabel* appFilterLabel() const { return m_appFilterLabel; }
    QMenu* appFilterMenu() const { return m_appFilterMenu; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* pauseButton() const { return m_pause; }
    QLabel* streamingLabel() const { return m_streaming; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* levelButton(SimulatorLogLevel level) const { return m_levelButtons.at(level); }
    QListView* logList() const { return m_list; }
    ConsoleLogListModel* listModel() const { return m_listModel; }
    QLabel* countLabel() const { return m_count; }
    QWidget* stateChip() const { return m_chip; }
    QLabel* stateChipText() const { return m_chipText; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* exportButton() const { return m_export; }
    QCheckBox* autoScrollBox() const { return m_autoScroll; }
    QMessageBox* alert() const { return m_alert; }

    // The footer's actions.
    void clear();
    void copyVisible();
    void presentExportPanel();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderAppFilter();
    void renderList();
    void renderChip();
    void renderAlert();
    void bootedDevicesChanged();
    void copySelectedRows();

    ConsoleLogsViewModel& m_model;
    Options m_options;
    SimulatorPicker* m_picker = nullptr;
    QToolButton* m_appFilter = nullptr;
    QLabel* m_appFilterLabel = nullptr;
    QMenu* m_appFilterMenu = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_pause = nullptr;
    ElidedLabel* m_streaming = nullptr;
    QLineEdit* m_search = nullptr;
    std::map<SimulatorLogLevel, QPushButton*> m_levelButtons;
    QListView* m_list = nullptr;
    ConsoleLogListModel* m_listModel = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_chip = nullptr;
    QLabel* m_chipSymbol = nullptr;
    QLabel* m_chipText = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    QCheckBox* m_autoScroll = nullptr;
    // Clear, Copy Visible and Export… beside Auto-scroll, or above it where the panel is too narrow.
    QBoxLayout* m_footer = nullptr;
    QHBoxLayout* m_footerButtons = nullptr;
    QPointer<QMessageBox> m_alert;
    bool m_alertShowsOperationError = false;
    bool m_followsBottom = false; // auto-scroll keeps the newest row in view
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel

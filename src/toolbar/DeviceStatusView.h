#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QListView;
class QVBoxLayout;

namespace quorvel {

class DeviceListModel;
class ToolbarEnvironment;

// The "Simulators" pane of the Settings tool: the booted simulators, or why there are none, the
// last discovery error, and a refresh. The simulators are rows of one list view, a few high, that
// scrolls, however many are booted.
class DeviceStatusView : public QWidget {
    Q_OBJECT
public:
    explicit DeviceStatusView(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    // What the status shows now.
    QLabel* errorLabel() const { return m_error; }
    // The booted simulators' list; hidden when there are none or discovery failed.
    QListView* deviceList() const { return m_list; }
    QLabel* multipleLabel() const { return m_multiple; }
    QLabel* noneLabel() const { return m_none; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    void render();

    ToolbarEnvironment& m_environment;
    QVBoxLayout* m_status = nullptr;
    QPointer<QLabel> m_error;
    QListView* m_list = nullptr;
    DeviceListModel* m_model = nullptr;
    QPointer<QLabel> m_multiple;
    QPointer<QLabel> m_none;
    bool m_showsReading = false; // the first list is being read
    QPushButton* m_refresh = nullptr;
};

} // namespace quorvel

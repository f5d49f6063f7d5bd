#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class ToolbarEnvironment;

// The "Simulators" pane of the Settings tool: the booted simulators, or why there are none, the
// last discovery error, and a refresh.
class DeviceStatusView : public QWidget {
    Q_OBJECT
public:
    explicit DeviceStatusView(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    // What the status shows now.
    QLabel* errorLabel() const { return m_error; }
    QList<QWidget*> deviceRows() const;
    QLabel* multipleLabel() const { return m_multiple; }
    QLabel* noneLabel() const { return m_none; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    void render();

    ToolbarEnvironment& m_environment;
    QVBoxLayout* m_status = nullptr;
    QPointer<QLabel> m_error;
    QList<QPointer<QWidget>> m_rows;
    QPointer<QLabel> m_multiple;
    QPointer<QLabel> m_none;
    QPushButton* m_refresh = nullptr;
};

} // namespace quorvel

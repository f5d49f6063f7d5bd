#pragma once

#include "selection/SharedTargetSelection.h"

#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

class QListView;

namespace quorvel {

class DeviceListModel;

// The control that chooses the target simulator: the current target with a coloured dot, a menu
// of the booted simulators, and a hint when a choice is needed, the choice has gone away, or the
// device list cannot be read (with Try Again). The menu holds the simulators in a list of bounded
// height that scrolls, however many are booted.
class SimulatorPicker : public QWidget {
    Q_OBJECT
public:
    struct Label {
        QString title;
        std::optional<QString> subtitle;
        QColor dot;
        bool operator==(const Label&) const = default;
    };

    explicit SimulatorPicker(SharedTargetSelection& selection, QWidget* parent = nullptr);

    // The control's title, subtitle and dot for a status, given the booted simulators.
    static Label labelFor(const SimulatorTargetStatus& status, const QList<SimulatorDevice>& booted);

    // What is shown now.
    bool showsMenu() const { return m_button != nullptr; }
    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    // The menu's list of booted simulators; none when nothing is booted.
    QListView* list() const { return m_list; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* noBootedLabel() const { return m_noBooted; }
    QLabel* hintLabel() const { return m_hint; }
    // Lists the devices again, under the hint that says why they cannot be read.
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QColor dotColor() const { return m_dotColor; }

private:
    void render();
    void renderContent();
    void renderTryAgain();
    void tryAgain();

    SharedTargetSelection& m_selection;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    QListView* m_list = nullptr;
    DeviceListModel* m_model = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_noBooted = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_tryAgain = nullptr;
    QColor m_dotColor;
};

} // namespace quorvel

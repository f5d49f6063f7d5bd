#pragma once

#include "simulator/SimulatorTargetStatus.h"
#include "toolbar/EdgePanelMode.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace quorvel {

class ToolbarEnvironment;

// The target status of the shared selection; no booted simulator while there is no selection.
SimulatorTargetStatus currentTargetStatus(const ToolbarEnvironment& environment);
// Calls onChange whenever the target status may have changed, for as long as context lives.
void observeTargetStatus(ToolbarEnvironment& environment, QObject* context, std::function<void()> onChange);

// The small dot of both islands: green while the target is usable or nothing is booted, orange
// while a choice is needed or the chosen simulator was lost.
class TargetStatusDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 5;

    explicit TargetStatusDot(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    static QColor color(const SimulatorTargetStatus& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    ToolbarEnvironment& m_environment;
    QColor m_color;
};

// The tooltip and accessibility texts of the control that collapses and expands the toolbar.
struct IslandToggleLabel {
    QString toolTip;
    QString accessibilityLabel;
    QString accessibilityValue;
    QString accessibilityHint;
    bool operator==(const IslandToggleLabel&) const = default;

    static IslandToggleLabel forMode(const EdgePanelMode& mode);
    // Sets the texts on a widget: tooltip, accessible name, the hint as accessible description and
    // the value as the "accessibilityValue" property.
    void apply(QWidget* widget) const;
};

} // namespace quorvel

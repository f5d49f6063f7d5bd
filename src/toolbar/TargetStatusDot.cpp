/*
 * Shows the state of the shared target selection as a coloured dot, and supplies the texts of the
 * toolbar's toggle control. A status signal leads to render(), which turns the current status into
 * a stored colour, and paintEvent() draws from that colour alone. The toggle texts do not depend
 * on the dot: forMode() picks a set and apply() writes it to a widget.
 */
#include "toolbar/TargetStatusDot.h"

#include "toolbar/ToolbarEnvironment.h"

#include "selection/SharedTargetSelection.h"
#include "ui-kit/Theme.h"

#include <QPainter>

namespace quorvel {

SimulatorTargetStatus currentTargetStatus(const ToolbarEnvironment& environment)
{
    return environment.selection().targetStatus();
}

void observeTargetStatus(ToolbarEnvironment& environment, QObject* context, std::function<void()> onChange)
{
    QObject::connect(&environment.selection(), &SharedTargetSelection::targetStatusChanged, context, onChange);
}

TargetStatusDot::TargetStatusDot(ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment)
{
    setFixedSize(side, side);
    setObjectName(QStringLiteral("targetStatusDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    observeTargetStatus(environment, this, [this] { render(); });
    render();
}

// Three states give orange, Unknown among them; any other status gives green.
QColor TargetStatusDot::color(const SimulatorTargetStatus& status)
{
    const bool needsAttention = status.is<SimulatorTargetStatus::NeedsChoice>()
        || status.is<SimulatorTargetStatus::Lost>() || status.is<SimulatorTargetStatus::Unknown>();
    return Theme::color(needsAttention ? NamedColor::orange : NamedColor::green, QPalette());
}

void TargetStatusDot::render()
{
    const QColor next = color(currentTargetStatus(m_environment));
    // m_color starts as an invalid QColor, so the first call stores a real colour. Later, a change
    // between two statuses of the same colour, such as Lost to Unknown, causes no repaint.
    if (next == m_color)
        return;
    m_color = next;
    update();
}

void TargetStatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

IslandToggleLabel IslandToggleLabel::forMode(const EdgePanelMode& mode)
{
    // A hidden panel shares the collapsed texts; any other mode counts as expanded.
    if (mode.is<EdgePanelMode::Hidden>() || mode.is<EdgePanelMode::CollapsedToolbar>()) {
        return {QStringLiteral("Show Quorvel toolbar"), QStringLiteral("Expand Quorvel"),
                QStringLiteral("Toolbar collapsed"), QStringLiteral("Shows the Quorvel tools")};
    }
    return {QStringLiteral("Collapse Quorvel"), QStringLiteral("Collapse Quorvel"), QStringLiteral("Toolbar expanded"),
            QStringLiteral("Hides the Quorvel tools")};
}

void IslandToggleLabel::apply(QWidget* widget) const
{
    widget->setToolTip(toolTip);
    widget->setAccessibleName(accessibilityLabel);
    widget->setAccessibleDescription(accessibilityHint);
    // QWidget has no setter for an accessible value, so it travels as a dynamic property.
    widget->setProperty("accessibilityValue", accessibilityValue);
}

} // namespace quorvel

#include "moc_TargetStatusDot.cpp"

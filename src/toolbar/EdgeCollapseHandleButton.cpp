/*
 * Provides the small button that collapses or expands the toolbar, with a dot in its corner when
 * the simulator target needs a message. The button paints its own chevron, and the dot is a child
 * widget that is shown or hidden. Changes of the panel mode and of the target status both lead to
 * the button's render(), which renews the texts and passes the status to the dot.
 */
#include "toolbar/EdgeCollapseHandleButton.h"

#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/SimulatorTargetBadge.h"
#include "toolbar/TargetStatusDot.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include "selection/SharedTargetSelection.h"
#include "ui-kit/Theme.h"

#include <QPainter>

namespace quorvel {

// Hidden until setStatus() receives a status that has a message.
SimulatorTargetBadgeDot::SimulatorTargetBadgeDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setObjectName(QStringLiteral("targetBadge"));
    hide();
}

void SimulatorTargetBadgeDot::setStatus(const SimulatorTargetStatus& status)
{
    const std::optional<QString> message = SimulatorTargetBadge::message(status);
    // Kept as a flag of its own, because isVisible() is also false while a parent is hidden.
    m_isDrawn = message.has_value();
    // Without a message the texts are emptied too, so that no old one stays behind on the hidden
    // dot.
    setToolTip(message.value_or(QString()));
    setAccessibleName(message.value_or(QString()));
    setVisible(m_isDrawn);
}

void SimulatorTargetBadgeDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    EdgeToolbarColumn::preparePainter(painter, this);
    painter.setBrush(Theme::color(NamedColor::orange, palette()));
    painter.drawEllipse(QRectF(rect()));
}

EdgeCollapseHandleButton::EdgeCollapseHandleButton(ToolbarEnvironment& environment, const QString& chevron,
                                                   QWidget* parent)
    : QAbstractButton(parent), m_environment(environment), m_chevron(chevron)
{
    setObjectName(QStringLiteral("collapseHandle"));
    setFocusPolicy(Qt::NoFocus);
    // The size must be set before the badge is placed, as its position is worked out from width().
    setFixedSize(32, 24);
    m_badge = new SimulatorTargetBadgeDot(this);
    // The dot's top and trailing edges lie on the handle's.
    m_badge->move(width() - SimulatorTargetBadgeDot::side, 0);
    // The click changes only the panel mode; the new texts arrive through the observer below.
    connect(this, &QAbstractButton::clicked, this, [this] { m_environment.toggleCollapsed(); });
    environment.observePanelState(this, [this] { render(); });
    observeTargetStatus(environment, this, [this] { render(); });
    render();
}

// Needs no repaint of the button: the chevron is given at construction, and only texts and the dot
// depend on the state.
void EdgeCollapseHandleButton::render()
{
    const bool collapsed = m_environment.panelMode().is<EdgePanelMode::CollapsedToolbar>();
    setToolTip(EdgeCollapseHandle::helpText(collapsed));
    setAccessibleName(EdgeCollapseHandle::accessibilityLabel(collapsed));
    m_badge->setStatus(currentTargetStatus(m_environment));
}

void EdgeCollapseHandleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    EdgeToolbarColumn::preparePainter(painter, this);
    // Read from the palette on each paint, so the chevron follows a palette change. While pressed
    // it is drawn at 60 % opacity.
    QColor color = palette().color(QPalette::WindowText);
    if (isDown())
        color.setAlphaF(0.6f);
    ToolbarSymbol::draw(painter, QRectF(rect()), m_chevron, 12, color);
}

} // namespace quorvel

#include "moc_EdgeCollapseHandleButton.cpp"

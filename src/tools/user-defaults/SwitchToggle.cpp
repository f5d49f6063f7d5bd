#include "tools/user-defaults/SwitchToggle.h"

#include "ui-kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel {

SwitchToggle::SwitchToggle(Size size, QWidget* parent) : QAbstractButton(parent), m_size(size)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

QSize SwitchToggle::sizeHint() const
{
    return m_size == Size::small ? QSize(28, 16) : QSize(22, 13);
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QSizeF size = sizeHint();
    const QRectF track(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    const qreal radius = track.height() / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    const QColor on = palette().color(QPalette::Highlight);
    const QColor off = Theme::color(HierarchicalStyle::tertiary, palette());
    painter.fillPath(shape, isChecked() ? on : off);
    const qreal inset = 1.5;
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withOpacity(on, 0.6), 1.5));
        painter.drawPath(shape);
    }
}

} // namespace quorvel

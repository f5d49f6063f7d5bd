/*
 * Draws an on/off switch, both as a checkable button and through a static function that any
 * painter can call. The widget's paint event only gathers its state and hands it to that function,
 * so a switch drawn inside a list row looks the same as a real one. Track measures come from one
 * table, and the size hint adds the focus ring's margin to them.
 */
#include "tools/user-defaults/SwitchToggle.h"

#include "ui-kit/PanelStyle.h"
#include "ui-kit/FocusRing.h"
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
    return size(m_size) + QSize(2 * ringMargin, 2 * ringMargin);
}

QSize SwitchToggle::size(Size size)
{
    return size == Size::small ? QSize(28, 16) : QSize(22, 13);
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_size, isChecked(), isEnabled(), hasFocus(), palette());
}

void SwitchToggle::paint(QPainter& painter, const QRectF& area, Size size, bool checked, bool enabled, bool focused,
                         const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Kept from before the dimming, so that the ring below is drawn at the caller's opacity.
    const qreal opacity = painter.opacity();
    if (!enabled)
        painter.setOpacity(painter.opacity() * 0.45);
    const QSizeF trackSize = SwitchToggle::size(size);
    const QRectF track(QPointF(area.left() + (area.width() - trackSize.width()) / 2.0,
                               area.top() + (area.height() - trackSize.height()) / 2.0),
                       trackSize);
    const qreal radius = track.height() / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    // The track reads at 3:1 against the panel, on or off.
    const QColor on = PanelStyle::controlAccent(palette);
    const QColor off = Theme::color(HierarchicalStyle::tertiary, palette);
    painter.fillPath(shape, checked ? on : off);
    // The small track is 16 high, so its knob is 13 across and starts 1.5 from the left when off,
    // 13.5 when on.
    const qreal inset = 1.5;
    const qreal knob = track.height() - 2 * inset;
    const qreal x = checked ? track.right() - inset - knob : track.left() + inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    if (focused) {
        // Around the track rather than on it, so it reads against the panel whether on or off.
        painter.setOpacity(opacity);
        // Widening the radius by the same margin keeps the ring concentric with the track's round
        // ends.
        FocusRing::paint(painter, track.adjusted(-ringMargin, -ringMargin, ringMargin, ringMargin), radius + ringMargin,
                         palette);
    }
    painter.restore();
}

} // namespace quorvel

#include "moc_SwitchToggle.cpp"

/*
 * Turns an arc by a timer that runs only between the show and hide events; each tick moves the
 * shared angle and asks for a repaint, which reads it.
 */
#include "ui-kit/ProgressIndicator.h"

#include "ui-kit/Theme.h"

#include <QPainter>
#include <QTimer>

namespace quorvel {

ProgressIndicator::ProgressIndicator(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 0); // busy, no amount
    setTextVisible(false);
    setFixedSize(16, 16);
    setAccessibleName(QStringLiteral("In progress"));
    m_timer = new QTimer(this);
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms each make a full turn in about 0.72 s.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::color(HierarchicalStyle::secondary, palette());
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Theme::withOpacity(color, 0.25), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts in sixteenths of a degree, counter-clockwise from three o'clock; the minus makes
    // the arc turn clockwise, so at 90 it starts at six o'clock.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

void ProgressIndicator::showEvent(QShowEvent* event)
{
    QProgressBar::showEvent(event);
    m_timer->start();
}

void ProgressIndicator::hideEvent(QHideEvent* event)
{
    QProgressBar::hideEvent(event);
    m_timer->stop();
}

} // namespace quorvel

#include "moc_ProgressIndicator.cpp"

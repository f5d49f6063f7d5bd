/*
 * Draws the outline that marks the row with the keyboard. A painted row has it drawn with its own
 * painter; a row made of widgets gets an overlay child that follows the row's events and paints
 * through the same function. The colour is settled first against the window, then against the
 * row's fill if there is one.
 */
#include "ui-kit/RowFocusMark.h"

#include "ui-kit/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorvel::RowFocusMark {

namespace {

constexpr double markContrast = 3.0;
constexpr qreal markWidth = 1.5;

// A translucent fill as it shows over the window colour.
QColor over(const QColor& fill, const QColor& window)
{
    // Plain alpha blending by channel: 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4.
    const qreal alpha = fill.alphaF();
    const auto mix = [alpha](float top, float bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(mix(fill.redF(), window.redF()), mix(fill.greenF(), window.greenF()),
                            mix(fill.blueF(), window.blueF()));
}

// Drawn over a row while the row itself has the keyboard: a child as large as the row, which
// takes no clicks and comes last, over the row's own parts.
class Overlay : public QWidget {
public:
    explicit Overlay(QWidget* row) : QWidget(row)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(row->rect());
        row->installEventFilter(this);
        setVisible(false);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        auto* row = parentWidget();
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(row->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            setVisible(row->hasFocus());
            // Children the row has gained since the last focus change would otherwise lie over the
            // mark.
            raise();
            break;
        default:
            break;
        }
        // The filter only watches: the row must still get its own resize and focus events.
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint(painter, rect(), 6, palette());
    }
};

} // namespace

void markWhileFocused(QWidget* row)
{
    // The row owns the overlay as its child. Each call adds another one, so call it once for a
    // row.
    new Overlay(row);
}

QColor color(const QPalette& palette, const QColor& rowFill)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    QColor mark = Theme::readable(palette.color(QPalette::Active, QPalette::Link), window, markContrast);
    if (rowFill.isValid()) {
        const QColor fill = over(rowFill, window);
        if (Theme::contrastRatio(mark, fill) < markContrast)
            mark = Theme::readable(mark, fill, markContrast);
    }
    return mark;
}

void paint(QPainter& painter, const QRectF& row, qreal radius, const QPalette& palette, const QColor& rowFill)
{
    outline(painter, row, radius, color(palette, rowFill), markWidth);
}

void outline(QPainter& painter, const QRectF& area, qreal radius, const QColor& color, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path: at width 1.5 the path moves in by 0.75, and the line's outer
    // edge meets the rectangle.
    const qreal inset = width / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

} // namespace quorvel::RowFocusMark

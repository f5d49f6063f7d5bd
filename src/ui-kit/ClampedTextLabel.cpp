/*
 * Wraps and cuts a text with one static routine that both the height calculation and the painting
 * go through, so the space asked for fits the lines drawn. No lines are stored: they are laid out
 * anew on each call, from the current text, font and width. A new text or font therefore only has
 * to ask for a new layout and a repaint.
 */
#include "ui-kit/ClampedTextLabel.h"

#include "ui-kit/AccessibleControls.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace quorvel {

ClampedTextLabel::ClampedTextLabel(const QString& text, int maximumLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maximumLines(qMax(1, maximumLines))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Read whole, as a text, whatever its lines leave out.
    installAccessibleControls();
    setAccessibleName(m_text);
}

void ClampedTextLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedTextLabel::setTextColor(const QColor& color)
{
    // paintEvent() takes its pen from WindowText, so the colour travels through the palette.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

QStringList ClampedTextLabel::shownLines(int width) const
{
    return lines(m_text, font(), m_maximumLines, width);
}

QStringList ClampedTextLabel::lines(const QString& text, const QFont& font, int maximumLines, int width)
{
    QStringList lines;
    // No text or no width gives no lines; heightForWidth() still counts one, so an empty label
    // keeps its height.
    if (text.isEmpty() || width <= 0)
        return lines;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The line being laid out is one more than those stored: with a maximum of 2, the second
        // pass finds 1 + 1 == 2 and ends the loop.
        if (lines.size() + 1 == qMax(1, maximumLines)) {
            // The last line takes the rest, shortened to fit.
            const QString rest = text.mid(line.textStart());
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // A wrapped line can carry the space it broke at, which is trimmed off.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedTextLabel::heightForWidth(int width) const
{
    // Rounded up so the last line is not clipped: 3 lines at a spacing of 15.4 make 46.2, so 47.
    const int count = qMax<qsizetype>(1, shownLines(width).size());
    return qCeil(QFontMetricsF(font()).lineSpacing() * count);
}

QSize ClampedTextLabel::sizeHint() const
{
    // A label not yet laid out may be very narrow, which would give a far too tall hint, so the
    // height is worked out for at least 200.
    const int width = qMax(this->width(), 200);
    return QSize(QFontMetrics(font()).horizontalAdvance(m_text.left(40)), heightForWidth(width));
}

QSize ClampedTextLabel::minimumSizeHint() const
{
    return QSize(QFontMetrics(font()).averageCharWidth() * 4, QFontMetrics(font()).height());
}

void ClampedTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // Text is drawn from its baseline, so the first line sits one ascent below the top.
    qreal y = metrics.ascent();
    for (const QString& line : shownLines(width())) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

void ClampedTextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace quorvel

#include "moc_ClampedTextLabel.cpp"

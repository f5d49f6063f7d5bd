/*
 * Draws one line of plain text cut to the label's present width, while QLabel goes on holding the
 * whole string. Painting and the tool tip both go through shownText(), which measures afresh on
 * each call, so there is no cached short text to go stale. A new text, a resize and a paint each
 * bring the tool tip up to date.
 */
#include "ui-kit/ElidedLabel.h"

#include <QPainter>

namespace quorvel {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(text, parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    // As wide as the layout allows.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, const QFont& font, const QColor& color,
                         QWidget* parent)
    : ElidedLabel(text, mode, parent)
{
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    updateToolTip();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_mode, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text's width; the height stays
    // QLabel's.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // Also here: the text may have been set through QLabel.
    updateToolTip();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    // A tool tip found while the flag is false was set from outside, so it is left alone.
    if (!m_ownsToolTip && !toolTip().isEmpty())
        return;
    const bool shortened = shownText() != text();
    const QString wanted = shortened ? text() : QString();
    if (toolTip() != wanted)
        setToolTip(wanted);
    m_ownsToolTip = shortened;
}

} // namespace quorvel

#include "moc_ElidedLabel.cpp"

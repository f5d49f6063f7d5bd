#include "ui-kit/LineLimitedLabel.h"

#include "ui-kit/ClampedTextLabel.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace quorvel {

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent) : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    updateGeometry();
    updateToolTip();
}

QStringList LineLimitedLabel::linesAt(int width, bool* shortened) const
{
    // One line more than shown tells whether the text was shortened.
    const QStringList lines = ClampedTextLabel::lines(text(), font(), m_maxLines + 1, width);
    if (shortened)
        *shortened = lines.size() > m_maxLines;
    return lines.size() > m_maxLines ? ClampedTextLabel::lines(text(), font(), m_maxLines, width) : lines;
}

QStringList LineLimitedLabel::shownLines() const
{
    return linesAt(contentsRect().width());
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int lines = std::max(1, int(linesAt(width - margins.left() - margins.right()).size()));
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // One line's width for a short text, a modest one for a long text (which wraps): a long name
    // must not ask its column for the room of its whole length.
    const int width = std::min(fontMetrics().horizontalAdvance(text()), 24 * fontMetrics().averageCharWidth())
                      + margins.left() + margins.right() + 1;
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    // As tall as its lines at the width it has: a squeezed column scrolls rather than cut the second.
    const QMargins margins = contentsMargins();
    const int lines = width() > 0 ? std::max(1, int(shownLines().size())) : 1;
    return {0, lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    // Also here: the text may have been set through QLabel.
    updateToolTip();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    int top = area.top();
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(area.left(), top, area.width(), spacing), int(alignment() & Qt::AlignHorizontal_Mask)
                                                                              | Qt::AlignVCenter | Qt::TextSingleLine,
                         line);
        top += spacing;
    }
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The lines, and so the minimum height, follow the width.
    if (event->oldSize().width() != width())
        updateGeometry();
    updateToolTip();
}

void LineLimitedLabel::updateToolTip()
{
    if (!m_ownsToolTip && !toolTip().isEmpty())
        return;
    bool shortened = false;
    linesAt(contentsRect().width(), &shortened);
    const QString wanted = shortened ? text() : QString();
    if (toolTip() != wanted)
        setToolTip(wanted);
    m_ownsToolTip = shortened;
}

} // namespace quorvel

#include "moc_LineLimitedLabel.cpp"

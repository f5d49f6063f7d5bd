/*
 * Draws and measures plain text itself when a word is wider than the label, and leaves everything
 * else to QLabel. breaksWordsAt() makes that choice for the height as well as for the painting,
 * and linesAt() gives both the same lines, so that the height asked for matches what is drawn.
 */
#include "ui-kit/WrappingLabel.h"

#include "ui-kit/ClampedTextLabel.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace quorvel {

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int WrappingLabel::textWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right() - 2 * margin();
}

bool WrappingLabel::breaksWordsAt(int width) const
{
    // Rich text is never broken here, since its markup would be drawn as letters. An AutoText
    // label counts as plain only while its text does not look like markup.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    // A word-wrapped QLabel asks for its widest word as its least width.
    return plain && wordWrap() && QLabel::minimumSizeHint().width() > width;
}

bool WrappingLabel::breaksWords() const
{
    return breaksWordsAt(width());
}

QStringList WrappingLabel::linesAt(int width) const
{
    QStringList lines;
    // An empty paragraph is given one empty line by hand, so blank lines keep their height.
    for (const QString& paragraph : text().split(u'\n'))
        lines += paragraph.isEmpty()
            ? QStringList{QString()}
            : ClampedTextLabel::lines(paragraph, font(), std::numeric_limits<int>::max(), std::max(1, width));
    return lines;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!breaksWordsAt(width))
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // Three lines at a spacing of 16, with contents margins of 2 above and below and a margin() of
    // 1, need 48 + 4 + 2 = 54.
    return int(linesAt(textWidth(width)).size()) * fontMetrics().lineSpacing() + margins.top() + margins.bottom()
        + 2 * margin();
}

QSize WrappingLabel::minimumSizeHint() const
{
    QSize least = QLabel::minimumSizeHint();
    // A few characters wide at least: a word of any length can be broken.
    if (breaksWordsAt(0))
        least.setWidth(std::min(least.width(), 4 * fontMetrics().averageCharWidth()));
    return least;
}

void WrappingLabel::paintEvent(QPaintEvent* event)
{
    if (!breaksWords()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int spacing = fontMetrics().lineSpacing();
    int top = area.top();
    // Two lines at a spacing of 16 in an area 60 high start (60 - 32) / 2 = 14 below its top. Text
    // taller than the area starts at the top, so that its first line stays in view.
    if (alignment() & Qt::AlignVCenter)
        top += std::max(0, (area.height() - int(linesAt(area.width()).size()) * spacing) / 2);
    for (const QString& line : linesAt(area.width())) {
        painter.drawText(QRect(area.left(), top, area.width(), spacing),
                         int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += spacing;
    }
}

} // namespace quorvel

#include "moc_WrappingLabel.cpp"

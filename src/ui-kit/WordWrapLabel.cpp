/*
 * Draws a shortened form of a text while keeping the whole of it in m_text. A change of text, size
 * or font, and each showing, runs fit(), which works the drawn text out afresh from m_text, so a
 * label made wider gets its words back. The label's own text() may therefore be the shortened one.
 */
#include "ui-kit/WordWrapLabel.h"

#include <QEvent>
#include <QRegularExpression>

namespace quorvel {

WordWrapLabel::WordWrapLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

void WordWrapLabel::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    fit();
}

QString WordWrapLabel::shortenedToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    if (width <= 0)
        return text;
    static const QRegularExpression words(QStringLiteral("\\S+"));
    QString shown;
    qsizetype at = 0;
    // White space is copied as it stands, line breaks included; each word is measured on its own.
    for (auto match = words.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch word = match.next();
        shown += text.mid(at, word.capturedStart() - at);
        const QString part = word.captured();
        shown += metrics.horizontalAdvance(part) > width ? metrics.elidedText(part, Qt::ElideMiddle, width) : part;
        at = word.capturedEnd();
    }
    return shown + text.mid(at);
}

QSize WordWrapLabel::minimumSizeHint() const
{
    // Any width: a long word gives way rather than widening the row.
    return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()};
}

void WordWrapLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void WordWrapLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void WordWrapLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    fit();
}

void WordWrapLabel::fit()
{
    // Until it is shown, no layout has given it its width: the whole text stands.
    const QString shown =
        isVisible() ? shortenedToWidth(m_text, fontMetrics(), contentsRect().width()) : m_text;
    // A new text can make the layout resize the label, which leads back here through
    // resizeEvent(); an unchanged text is not set again, so that round ends.
    if (QLabel::text() != shown)
        QLabel::setText(shown);
    // A tool tip set from outside stays; only an empty one, or one set here earlier, is replaced.
    if (!m_ownsToolTip && !toolTip().isEmpty())
        return;
    const bool shortened = shown != m_text;
    setToolTip(shortened ? m_text : QString());
    m_ownsToolTip = shortened;
}

} // namespace quorvel

#include "moc_WordWrapLabel.cpp"

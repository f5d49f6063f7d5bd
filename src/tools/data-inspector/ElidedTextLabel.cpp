/*
 * Keeps a long text on one line by holding the whole text apart from the shortened copy that
 * QLabel draws. Setting the text and resizing both cut that copy anew for the current width, while
 * sizeHint measures the stored text, so eliding does not change the width asked for.
 */
#include "tools/data-inspector/ElidedTextLabel.h"

#include <QFontMetrics>

namespace quorvel {

namespace {

// One line: line breaks and tabs are shown as spaces.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return text;
}

} // namespace

ElidedTextLabel::ElidedTextLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedTextLabel::setFullText(const QString& text)
{
    m_fullText = text;
    // Up to 40 characters there is no tooltip; a longer text shows its first 2000.
    setToolTip(text.size() > 40 ? text.left(2000) : QString());
    updateGeometry();
    elide();
}

QSize ElidedTextLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("MMM…")), metrics.height()};
}

QSize ElidedTextLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Measuring only 500 characters bounds the work for a huge value.
    return {metrics.horizontalAdvance(oneLine(m_fullText.left(500))) + 2, metrics.height()};
}

void ElidedTextLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedTextLabel::elide()
{
    const QFontMetrics metrics(font());
    setText(metrics.elidedText(oneLine(m_fullText.left(2000)), Qt::ElideRight, qMax(0, width())));
}

} // namespace quorvel

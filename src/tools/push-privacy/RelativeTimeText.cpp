/*
 * Shows the time elapsed since a date as plain text, computed on construction and again on
 * refresh().
 */
#include "tools/push-privacy/RelativeTimeText.h"

#include "platform/RelativeTimeText.h"

namespace quorvel {

RelativeTimeLabel::RelativeTimeLabel(QDateTime date, QWidget* parent) : QLabel(parent), m_date(std::move(date))
{
    setTextFormat(Qt::PlainText);
    refresh();
}

void RelativeTimeLabel::refresh(const QDateTime& now)
{
    const QString text = elapsedTimeText(m_date, now);
    // Unchanged wording leaves the label alone.
    if (text != this->text())
        setText(text);
}

} // namespace quorvel

#include "moc_RelativeTimeText.cpp"

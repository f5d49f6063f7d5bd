#pragma once

#include <QDateTime>
#include <QLabel>
#include <QString>

namespace quorvel {

// How long ago a moment was, in at most its two largest units: "45 sec", "2 min, 5 sec",
// "1 hr, 3 min", "2 days, 4 hr", "3 wk, 1 day". A moment in the future reads as "0 sec".
QString relativeTimeText(const QDateTime& date, const QDateTime& now);

// A label that shows relativeTimeText for its date; refresh() brings it up to the present.
class RelativeTimeLabel : public QLabel {
    Q_OBJECT
public:
    explicit RelativeTimeLabel(QDateTime date, QWidget* parent = nullptr);

    const QDateTime& date() const { return m_date; }
    void refresh(const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    QDateTime m_date;
};

} // namespace quorvel

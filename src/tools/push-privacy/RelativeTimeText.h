#pragma once

#include <QDateTime>
#include <QLabel>
#include <QString>

namespace quorvel {

// A label that shows elapsedTimeText for its date; refresh() brings it up to the present.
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

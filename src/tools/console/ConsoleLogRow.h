#pragma once

#include "tools/console/SimulatorLogEntry.h"
#include "ui-kit/RowDelegate.h"

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QUuid>

namespace quorvel {

class ConsoleLogListModel;

// Draws one entry of the Console's list: a header of the time, the level and the process name,
// then the message in up to four lines, and a faint divider below.
//
// A burst brings thousands of rows at once, and laying out each message's text would take longer
// than a frame. A message of characters that all take the font's one cell width (plain ASCII in a
// fixed-pitch font) is wrapped by counting them, which is exact and cheap; any other message gets
// an estimate from the same count, and is laid out exactly once it is about to be seen
// (measureExactly).
class ConsoleLogRow : public RowDelegate {
    Q_OBJECT
public:
    static constexpr int maximumMessageLines = 4;

    using RowDelegate::RowDelegate;

    // "HH:mm:ss.SSS" in the user's locale and time zone; "--:--:--.---" without a time.
    static QString timeText(const SimulatorLogEntry& entry);
    // The level's title in capitals; "—" without a level.
    static QString levelText(const SimulatorLogEntry& entry);
    static QColor levelColor(const SimulatorLogEntry& entry, const QPalette& palette);
    // The whole row as one line of text, for accessibility and copying.
    static QString accessibleText(const SimulatorLogEntry& entry);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Lays out the row's message when its height is only an estimate; whether the height changed.
    bool measureExactly(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct MessageLines {
        int lines = 1;
        bool exact = false;
    };
    MessageLines& messageLines(const ConsoleLogListModel& model, int row, int width) const;

    // Message lines by entry, for one width at a time; only the rows the model holds are kept.
    mutable QHash<QUuid, MessageLines> m_messageLines;
    mutable int m_measuredWidth = -1;
};

} // namespace quorvel

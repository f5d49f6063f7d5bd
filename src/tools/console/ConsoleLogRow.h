#pragma once

#include "tools/console/SimulatorLogEntry.h"

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QUuid>

namespace quorvel {

// Draws one entry of the Console's list: a header of the time, the level and the process name,
// then the message in up to four lines, and a faint divider below.
class ConsoleLogRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int maximumMessageLines = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    // "HH:mm:ss.SSS" in the user's locale and time zone; "--:--:--.---" without a time.
    static QString timeText(const SimulatorLogEntry& entry);
    // The level's title in capitals; "—" without a level.
    static QString levelText(const SimulatorLogEntry& entry);
    static QColor levelColor(const SimulatorLogEntry& entry, const QPalette& palette);
    // The whole row as one line of text, for accessibility and copying.
    static QString accessibleText(const SimulatorLogEntry& entry);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Message heights by entry, for one width at a time.
    mutable QHash<QUuid, int> m_messageHeights;
    mutable int m_measuredWidth = -1;
};

} // namespace quorvel

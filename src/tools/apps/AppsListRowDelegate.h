#pragma once

#include "ui-kit/RowDelegate.h"

#include <QRect>

namespace quorvel {

// Draws one app of the Apps panel's list: icon, name, bundle identifier and version, highlighted
// while selected and outlined while it is the keyboard's current row, from the list's palette. Rows
// are painted, not built, so a list of thousands of apps costs what the rows on screen cost.
class AppsListRowDelegate : public RowDelegate {
    Q_OBJECT
public:
    // The gap below each row.
    static constexpr int rowSpacing = 2;

    using RowDelegate::RowDelegate;

    // Where a row's parts go within its rectangle (the gap below it excluded).
    struct Parts {
        QRect icon;
        QRect name;
        QRect bundleIdentifier;
        QRect version; // empty when the app has no version text
    };
    static Parts layOut(const QRect& row, const QString& versionText, const QWidget* widget);
    // The row's rectangle within an item's rectangle: the gap below it takes no clicks.
    static QRect rowRect(const QRect& itemRect);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace quorvel

#pragma once

#include <QStyledItemDelegate>

namespace quorvel {

// The delegate of every list, tree and grid of ours: what a row draws stays inside the row. A list
// view clips its painting only to what needs drawing, so a text that reaches past its line (a
// name of letters under dozens of stacked marks) would be drawn over the rows around it; here it is
// cut at the row's edge. Subclasses draw in paintRow, which is the style's row unless overridden.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;

protected:
    virtual void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace quorvel

/*
 * Clips each row's painting to the row's own rectangle and leaves the drawing itself to an
 * overridable step.
 */
#include "ui-kit/RowDelegate.h"

#include <QPainter>

namespace quorvel {

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    // A clip already set on the painter is narrowed, not replaced, so painting stays inside both.
    painter->setClipRect(option.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paintRow(painter, option, index);
    painter->restore();
}

void RowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace quorvel

#include "moc_RowDelegate.cpp"

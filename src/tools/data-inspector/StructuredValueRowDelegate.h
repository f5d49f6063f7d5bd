#pragma once

#include <QAbstractItemDelegate>
#include <QFont>
#include <QRect>

namespace quorvel {

// Draws one row of the value tree (StructuredValueTreeModel) in the space its view gives it, left
// to right: the key in the system font at 11 points, medium weight; the type name in the caption 2
// style; the value text on one line, pushed to the trailing edge and cut with "…" where it does not
// fit; and, for rows that offer it, the pencil. The keyboard's current row is outlined. Colours come
// from the view's palette.
//
// A click on the pencil asks for the row's value to be edited; hovering it shows "Edit Value", and
// hovering a long value text shows the whole text.
class StructuredValueRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    static constexpr int spacing = 6; // between the parts of a row
    static constexpr int rowSpacing = 2; // between rows
    static constexpr int pencilSize = 10;
    static constexpr int longValueText = 40; // longer value texts show whole in a tooltip

    explicit StructuredValueRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Inside a row's rectangle: where its pencil is (empty for rows without one), and where its
    // key and value texts are drawn.
    QRect pencilRect(const QRect& rowRect, const QModelIndex& index) const;
    QRect keyTextRect(const QRect& rowRect, const QModelIndex& index) const;
    QRect valueTextRect(const QRect& rowRect, const QModelIndex& index) const;
    // The key as drawn in that width: cut with "…" where it does not fit, whole in its tooltip.
    QString shownKeyText(const QModelIndex& index, int width) const;
    // The value text as drawn in that width: on one line, cut with "…" where it does not fit.
    QString shownValueText(const QModelIndex& index, int width) const;

signals:
    void editRequested(const QModelIndex& index);

private:
    int rowHeight() const;

    QFont m_keyFont;
    QFont m_typeFont;
    QFont m_valueFont;
};

} // namespace quorvel

#pragma once

#include "ui-kit/AccessibleControls.h"

#include <QList>
#include <QListView>
#include <QString>
#include <QWidget>

#include <optional>
#include <type_traits>

class QAbstractItemView;
class QModelIndex;

namespace quorvel {

// What assistive technology reads of a list whose rows are drawn or built from several labels:
// each row is one item, named and described by itself, with its chosen and folded state and the
// actions of its controls. Without this a drawn row has no actions (Qt offers only its own
// selection toggle) and a built row reads as a bare group of labels.
struct AccessibleRowAction {
    QString name; // what a screen reader reads, the control's own label
    QString description;

    bool operator==(const AccessibleRowAction&) const = default;
};

// An item view whose rows are read this way derives from this as well (a list through RowReadList)
// and calls installAccessibleRows(this) at the end of its constructor. A row is named by the model's accessible text (else
// its display text) and described by its accessible description.
class AccessibleRowSource {
public:
    virtual ~AccessibleRowSource() = default;

    // Whether the row is the chosen one; nothing for rows that cannot be chosen.
    virtual std::optional<bool> accessibleRowSelection(const QModelIndex& row) const;
    // Whether the row shows its children; nothing for rows that do not fold.
    virtual std::optional<bool> accessibleRowExpansion(const QModelIndex& row) const;
    // Whether the row's switch is on; nothing for rows without one.
    virtual std::optional<bool> accessibleRowCheck(const QModelIndex& row) const;
    // The value the row shows beside its name, read as its text; nothing for a row without one.
    virtual QString accessibleRowValue(const QModelIndex& row) const;
    virtual QList<AccessibleRowAction> accessibleRowActions(const QModelIndex& row) const;
    // Does what clicking the action's control does.
    virtual void triggerAccessibleRowAction(const QModelIndex& row, const QString& name);
};

// Makes assistive technology read the view's rows as its AccessibleRowSource tells. A widget laid
// over a row in the view's viewport (a row opened for editing) is read inside that row.
void installAccessibleRows(QAbstractItemView* view);

// A list view (or list widget) read by its rows, which tells assistive technology of its current row
// as focused only while it has the keyboard. Qt's own list tells of it whenever the current row
// changes, the keyboard elsewhere or not: a list that follows what a button did (the folder left
// with Back, the app an install added) would leave a screen reader on that row, away from the
// button that has the keyboard. The constructor of the class that derives from it calls
// installAccessibleRows(this) at its end.
template <typename List>
class RowReadList : public List, public AccessibleRowSource {
    static_assert(std::is_base_of_v<QListView, List>);

public:
    using List::List;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        // QListView's own adds only its focus event to what every item view does.
        QAbstractItemView::currentChanged(current, previous);
        if (this->hasFocus())
            tellCurrentEntry(this);
    }
};

// A row built from widgets, read as one item with the widget's accessible name and description;
// the labels inside are not read on their own.
class AccessibleListRow : public QWidget {
    Q_OBJECT
public:
    explicit AccessibleListRow(QWidget* parent = nullptr);

    virtual std::optional<bool> rowSelection() const { return std::nullopt; }
    virtual QList<AccessibleRowAction> rowActions() const { return {}; }
    virtual void triggerRowAction(const QString& name);
};

// The widget that holds AccessibleListRows, read as a list.
class AccessibleRowList : public QWidget {
    Q_OBJECT
public:
    explicit AccessibleRowList(QWidget* parent = nullptr);
};

} // namespace quorvel

#pragma once

#include "ui-kit/AccessibleRows.h"

#include <QListView>
#include <QPointer>

#include <map>

namespace quorvel {

class UserDefaultsKeyListModel;
class UserDefaultsRow;
class UserDefaultsView;
struct UserDefaultsRowParts;

// The preferences as one list: a delegate paints each row (star, key over preview, kind badge,
// switch, divider) from the panel's palette, and only the row being edited and the expanded one
// are widgets, laid over their place in the list. A click acts by where it lands: the star, the
// switch or the rest of the line; Return opens a row as a click does, Space flips a Boolean, and
// the menu key opens the row's menu. Assistive technology gets the star, the switch and the click
// of each row as its actions.
class UserDefaultsKeyList : public RowReadList<QListView> {
    Q_OBJECT
public:
    UserDefaultsKeyList(UserDefaultsView& view, UserDefaultsKeyListModel& model, QWidget* parent = nullptr);
    ~UserDefaultsKeyList() override;

    UserDefaultsKeyListModel& rows() const { return m_rows; }
    // Makes widgets for the rows that need them (editing or expanded) and drops the others.
    void syncOpenRows();
    // The widget of a row being edited or expanded, else none.
    UserDefaultsRow* openRow(const QString& key) const;
    int openRowCount() const { return int(m_openRows.size()); }

    // Where a row's parts are, in the viewport's coordinates (empty for a row not listed or a part
    // it does not show).
    QRect lineRect(const QString& key) const;
    QRect starRect(const QString& key) const;
    QRect switchRect(const QString& key) const;
    QRect badgeRect(const QString& key) const;

    std::optional<bool> accessibleRowExpansion(const QModelIndex& row) const override;
    std::optional<bool> accessibleRowCheck(const QModelIndex& row) const override;
    QString accessibleRowValue(const QModelIndex& row) const override;
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex& row) const override;
    void triggerAccessibleRowAction(const QModelIndex& row, const QString& name) override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class UserDefaultsRowDelegate;
    void placeOpenRows();
    // Whether the rows from `first` to `last` keep the heights they were placed with; if so, they
    // are painted again where they are.
    bool keepsHeights(int first, int last) const;
    static constexpr int placedPerTurn = 1000;
    QRect paintedPart(const QString& key, QRect UserDefaultsRowParts::*part) const;
    void openMenu(const QModelIndex& index, const QPoint& globalPosition);

    UserDefaultsView& m_view;
    UserDefaultsKeyListModel& m_rows;
    std::map<QString, QPointer<UserDefaultsRow>> m_openRows;
    QPersistentModelIndex m_pressed;
    QString m_currentKey; // the keyboard's row while the rows are replaced, and its place
    int m_currentRow = -1;
    QPoint m_pressPosition;
};

} // namespace quorvel

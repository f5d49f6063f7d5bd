#pragma once

#include "tools/user-defaults/UserDefaultsRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// The key list's rows in the order shown, each with what its line shows. The list paints them;
// only a row being edited or expanded is a widget.
class UserDefaultsKeyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        keyRole = Qt::UserRole + 1, // the key as stored
        previewRole, // the value's preview; empty for a Boolean
    };

    explicit UserDefaultsKeyListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Rows whose keys and order stay are updated in place; any other change starts the list again.
    void setRows(std::vector<UserDefaultsRowState> rows);

    // Changes every row's state in place, the keys and entries staying; `update` says whether it
    // changed what the row shows.
    void updateStates(const std::function<bool(UserDefaultsRowState&)>& update);

    const UserDefaultsRowState& state(int row) const { return m_rows[std::size_t(row)].state; }
    const QString& preview(int row) const { return m_rows[std::size_t(row)].preview; }
    QModelIndex indexOf(const QString& key) const;
    // A painted row's height as last measured, with the list widths it holds for (a scroll bar that
    // comes or goes changes the width, and most rows' heights not at all); a row keeps it while its
    // value stays.
    std::optional<int> measuredHeight(int row, int width) const;
    void setMeasuredHeight(int row, int fromWidth, int toWidth, int height) const;
    QStringList keys() const;

private:
    struct Row {
        UserDefaultsRowState state;
        QString preview;
        mutable int measuredFrom = 0;
        mutable int measuredTo = -1;
        mutable int measuredHeight = 0;
    };
    std::vector<Row> m_rows;
    QHash<QString, int> m_rowOfKey;
};

} // namespace quorvel

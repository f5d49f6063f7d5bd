#pragma once

#include "tools/user-defaults/UserDefaultsRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// The key list's rows in the order shown, each with what its line shows. The list paints them;
// only a row being edited or expanded is a widget.
//
// It keeps a row for every entry of the domain, made once per read of the domain (and then only
// for the keys and values that changed), and lists some of them: a search or a new order only
// chooses other rows, without making any.
class UserDefaultsKeyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        keyRole = Qt::UserRole + 1, // the key as stored
        previewRole, // the value's preview; empty for a Boolean
        // What a row shows besides its entry (its star, its switch's state, an open editor): told
        // alone when nothing else of the row changed, so its height stays.
        stateRole,
    };

    explicit UserDefaultsKeyListModel(QObject* parent = nullptr);
    ~UserDefaultsKeyListModel() override;

    // Hands the rows, when the model ends, to `keep` instead of letting go of them, so that the next
    // model of the same read takes them (takeRows) instead of making them again.
    void setKeeper(std::function<void(std::shared_ptr<void>)> keep) { m_keep = std::move(keep); }
    // Takes the rows an ended model kept when they are those of the read `domain` (a number no
    // other read of the entries has) and of `entries` entries; lists none until the next setRows.
    void takeRows(int domain, std::shared_ptr<void> kept, std::size_t entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Lists the entries at `shown` (places in `entries`, in order), each row's state set by
    // `setFlags` from its entry. `domain` names the read the entries come from: rows of another
    // read keep what they worked out where their key and value stayed, and their previews are
    // `valueTexts` (in the order of entries). Rows whose places and keys stay are updated in place;
    // any other change starts the list again.
    void setRows(int domain, const std::vector<UserDefaultsEntry>& entries, const std::vector<QString>& valueTexts,
                 std::vector<int> shown, const std::function<void(UserDefaultsRowState&)>& setFlags);

    // Changes every row's state in place, the keys and entries staying; `update` says whether it
    // changed what the row shows.
    void updateStates(const std::function<bool(UserDefaultsRowState&)>& update);

    const UserDefaultsRowState& state(int row) const { return shownRow(row).state; }
    const QString& preview(int row) const { return shownRow(row).preview; }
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
    const Row& shownRow(int row) const { return m_rows[std::size_t(m_shown[std::size_t(row)])]; }
    bool hasKeysOf(const std::vector<UserDefaultsEntry>& entries) const;
    // Makes the rows of another read of the domain where its keys or values changed, marking them.
    void setDomain(const std::vector<UserDefaultsEntry>& entries, const std::vector<QString>& valueTexts,
                   bool sameKeys, std::vector<char>& changed);
    // `changed` holds, for each row, whether its state changed (stateChanged) or its value too.
    void emitChanged(const std::vector<char>& changed);
    static constexpr char stateChanged = 1;
    static constexpr char valueChanged = 2;

    std::optional<int> m_domain;
    std::vector<Row> m_rows; // one per entry, in the order of the entries
    const QHash<QString, int>& rowOfKey() const;
    mutable QHash<QString, int> m_rowOfKey; // of m_rows, made on first use
    mutable bool m_rowOfKeyStale = false;
    std::vector<int> m_shown; // places in m_rows, in the order listed
    std::vector<int> m_listedAt; // for each of m_rows, its place in m_shown, or -1
    struct Kept;
    std::function<void(std::shared_ptr<void>)> m_keep;
};

} // namespace quorvel

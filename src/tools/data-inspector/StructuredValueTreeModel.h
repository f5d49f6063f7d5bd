#pragma once

#include "tools/data-inspector/StructuredValueOutline.h"
#include "values/StructuredValue.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

// The value tree of the inspector as an item model: one column, one row per node the search lets
// show, under a single top-level row "(root)". What a row shows and whether it shows follow the
// row rules (StructuredValueRow). The model reads the tree in place and keeps only a small record
// per node, so rows cost nothing until a view asks for them.
class StructuredValueTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        typeNameRole = Qt::UserRole + 1, // QString
        valueTextRole, // QString
        offersEditRole, // bool: the pencil
        isContainerRole, // bool: the disclosure
    };

    explicit StructuredValueTreeModel(QObject* parent = nullptr);

    // Shows `tree`, read in place: it must stay alive and unchanged until the next call. Null
    // shows nothing. `outline`, when given, is the tree's, worked out ahead (on a worker): the
    // model then only takes it, unless it was worked out under another search.
    void setTree(const StructuredValue* tree, bool editable,
                 std::shared_ptr<const StructuredValueOutline> outline = nullptr);
    // Shows `tree` in place of the shown one, which it most likely matches in shape (after an
    // applied edit, or the same document read again): when the search shows the same rows, they
    // stay as they are, else the model resets. `changed` names the leaf that differs, when known.
    void replaceTree(const StructuredValue* tree, const std::optional<StructuredValue::Path>& changed,
                     std::shared_ptr<const StructuredValueOutline> outline = nullptr);
    const StructuredValue* tree() const { return m_tree; }
    // The outline of the tree shown, under the search.
    const std::shared_ptr<const StructuredValueOutline>& outline() const { return m_outline; }
    bool isEditable() const { return m_editable; }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // The node of a row: its key ("(root)", a dictionary key or "[index]"), value, path from the
    // root, and place (the path's text).
    QString key(const QModelIndex& index) const;
    const StructuredValue* value(const QModelIndex& index) const;
    StructuredValue::Path path(const QModelIndex& index) const;
    QString place(const QModelIndex& index) const { return pathText(path(index)); }
    // The row of the node at a path, or an invalid index when it is not shown.
    QModelIndex indexAt(const StructuredValue::Path& path) const;
    // The shown arrays and dictionaries with children whose places are among `places`.
    QModelIndexList containersAt(const QSet<QString>& places) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using Node = StructuredValueOutline::Node;

    // The outline of `tree` under the search: `outline` when it is that, else worked out now.
    std::shared_ptr<const StructuredValueOutline>
    outlineFor(const StructuredValue& tree, std::shared_ptr<const StructuredValueOutline> outline) const;
    const StructuredValue* valueOf(int node) const { return m_outline->value(node, *m_tree); }
    const std::vector<Node>& nodes() const { return m_outline->nodes(); }
    // The node of a row; -1 for none.
    int numberOf(const QModelIndex& index) const;
    const Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;

    const StructuredValue* m_tree = nullptr;
    bool m_editable = false;
    QString m_searchText;
    std::shared_ptr<const StructuredValueOutline> m_outline; // never null
};

} // namespace quorvel

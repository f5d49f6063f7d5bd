#pragma once

#include "values/StructuredValue.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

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
    // shows nothing.
    void setTree(const StructuredValue* tree, bool editable);
    // Shows `tree` in place of the shown one, which it most likely matches in shape (after an
    // applied edit, or the same document read again): when the search shows the same rows, they
    // stay as they are, else the model resets. `changed` names the leaf that differs, when known.
    void replaceTree(const StructuredValue* tree, const std::optional<StructuredValue::Path>& changed);
    const StructuredValue* tree() const { return m_tree; }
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
    // One node of the tree. A node's children have consecutive numbers.
    struct Node {
        const StructuredValue* value = nullptr;
        const QString* key = nullptr; // a dictionary's key; null for the root and array elements
        int parent = -1;
        int position = 0; // among all the parent's children
        int firstChild = 0;
        int childCount = 0;
        int row = -1; // among the parent's shown children; -1 when hidden
        int firstShown = 0; // where the shown children start in m_shown
        int shownCount = 0;
    };

    // The nodes of a tree, breadth first, so that siblings are numbered consecutively.
    static std::vector<Node> nodesOf(const StructuredValue& tree);
    // Decides which rows show under the search, parents before their children, and lists the
    // shown children of every node.
    static void applySearch(std::vector<Node>& nodes, std::vector<int>& shown, const QString& searchText);
    static QString keyOf(const Node& node);
    const Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;

    const StructuredValue* m_tree = nullptr;
    bool m_editable = false;
    QString m_searchText;
    std::vector<Node> m_nodes;
    std::vector<int> m_shown; // the shown children of every node, node by node
};

} // namespace quorvel

#pragma once

#include "values/StructuredValue.h"

#include <QString>

#include <memory>
#include <vector>

namespace quorvel {

// What StructuredValueTreeModel keeps of a value tree: a small record per node and which children
// show under a search. Working it out takes a while for a big document, so it can be worked out on
// a worker beside the parse and handed to the model, which then shows the tree at once. It points
// into the tree's arrays and dictionaries, which every copy of the tree shares, so the tree may
// move or be copied. An edited tree shares it all but the few records of the edit's path.
class StructuredValueOutline {
public:
    // One node of the tree. A node's children have consecutive numbers.
    struct Node {
        int parent = -1;
        int position = 0; // among all the parent's children
        int firstChild = 0;
        int childCount = 0;
        int row = -1; // among the parent's shown children; -1 when hidden
        int firstShown = 0; // where the shown children start in `shown`
        int shownCount = 0;
    };

    // The nodes of `tree`, breadth first so that siblings are numbered consecutively, with the rows
    // that show under `searchText`. Any thread.
    static std::shared_ptr<const StructuredValueOutline> of(const StructuredValue& tree,
                                                            const QString& searchText = {});
    // The same outline under another search; `root` is the tree's root now.
    std::shared_ptr<const StructuredValueOutline> searched(const StructuredValue& root,
                                                           const QString& searchText) const;
    // The outline of `root`, made from the tree outlined here by replacing the leaf at `path`
    // (StructuredValue::replacing): as that shares every container off the path, only the
    // containers on the path are recorded anew, and without a search the rows stay. Null when
    // `root` is not such a tree. The outlined tree must still be alive.
    std::shared_ptr<const StructuredValueOutline> edited(const StructuredValue& root,
                                                         const StructuredValue::Path& path) const;

    // Whether this is the outline of `root` (or of a copy of that tree).
    bool outlines(const StructuredValue& root) const;

    const QString& searchText() const { return m_searchText; }
    const std::vector<Node>& nodes() const { return m_shape->nodes; }
    // The shown children of every node, node by node.
    const std::vector<int>& shown() const { return m_shape->shown; }

    // A node's value, in the tree whose root is `root`.
    const StructuredValue* value(int node, const StructuredValue& root) const;
    // A node's dictionary key; null for the root and array elements.
    const QString* key(int node) const;
    // A row's key: "(root)", a dictionary key or "[index]".
    QString keyText(int node) const;

private:
    // What holds a node's children: its array or dictionary, when it is one.
    struct Holder {
        const StructuredValue::Array* elements = nullptr;
        const StructuredValue::Dictionary* pairs = nullptr;
        bool operator==(const Holder&) const = default;
    };
    struct Shape {
        std::vector<Node> nodes;
        std::vector<int> shown;
    };

    Holder holderOf(int node) const;
    static Holder holderIn(const StructuredValue& value) { return {value.asArray(), value.asDictionary()}; }
    // The rows that show under the outline's search.
    void applySearch(Shape& shape, const StructuredValue& root) const;

    QString m_searchText;
    std::shared_ptr<const Shape> m_shape = std::make_shared<const Shape>();
    std::shared_ptr<const std::vector<Holder>> m_holders = std::make_shared<const std::vector<Holder>>();
    // By node: the containers edits made, in place of the ones in m_holders. A few per edit.
    std::vector<std::pair<int, Holder>> m_edited;
};

} // namespace quorvel

#pragma once

#include "values/StructuredValue.h"

#include <QString>

#include <memory>
#include <vector>

namespace quorvel {

// What StructuredValueTreeModel keeps of a value tree: a small record per node and which children
// show under a search. Working it out takes a while for a big document, so it can be worked out on
// a worker beside the parse and handed to the model, which then shows the tree at once. It points
// into the tree's containers; the tree's root may move, as a moved tree keeps its containers'
// elements where they were.
class StructuredValueOutline {
public:
    // One node of the tree. A node's children have consecutive numbers.
    struct Node {
        const StructuredValue* value = nullptr; // for the root, the tree it was worked out from
        const QString* key = nullptr; // a dictionary's key; null for the root and array elements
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
    // (StructuredValue::replacing): as that shares every container off the path, only the rows of
    // the containers on the path point anew, and without a search the rows stay. Null when `root`
    // is not such a tree. The outlined tree must still be alive.
    std::shared_ptr<const StructuredValueOutline> edited(const StructuredValue& root,
                                                         const StructuredValue::Path& path) const;

    // Whether this is the outline of `root` (or of the tree that moved into it).
    bool outlines(const StructuredValue& root) const;

    const QString& searchText() const { return m_searchText; }
    const std::vector<Node>& nodes() const { return m_nodes; }
    const std::vector<int>& shown() const { return m_shown; } // the shown children of every node, node by node

    // A row's key: "(root)", a dictionary key or "[index]".
    static QString keyOf(const Node& node);

private:
    void applySearch(const StructuredValue& root, const QString& searchText);

    QString m_searchText;
    std::vector<Node> m_nodes;
    std::vector<int> m_shown;
};

} // namespace quorvel

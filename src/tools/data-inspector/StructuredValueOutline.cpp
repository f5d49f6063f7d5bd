/*
 * Flattens a value tree into numbered records, so that nodes can be reached by index and filtered
 * by a search. Records are stored level by level, which keeps the children of a container side by
 * side and puts a parent before them. Finished outlines are handed out as const: a search or an
 * edit makes a new one that shares the list of holders, with changed holders kept apart in
 * m_edited. The record list, called the shape, is copied only when the search has to be applied
 * again.
 */
#include "tools/data-inspector/StructuredValueOutline.h"

#include "tools/data-inspector/StructuredValueRow.h"

#include <algorithm>

namespace quorvel {

// Counts first, then builds. For {a: [1, 2], b: 3} the count is 1 + 2 + 2 = 5, and the records are
// 0 root, 1 a, 2 b, 3 and 4 the elements of a. The root gets firstChild 1 and a gets firstChild 3,
// each with childCount 2.
std::shared_ptr<const StructuredValueOutline> StructuredValueOutline::of(const StructuredValue& tree,
                                                                         const QString& searchText)
{
    // Counted first: growing the vectors as they fill copied them about twice over.
    std::size_t count = 1;
    // Holds containers only, since leaves were already counted with their parent. The order of
    // this walk does not matter, as it yields just a number.
    std::vector<const StructuredValue*> pending{&tree};
    while (!pending.empty()) {
        const StructuredValue* value = pending.back();
        pending.pop_back();
        if (const StructuredValue::Array* elements = value->asArray()) {
            count += elements->size();
            for (const StructuredValue& element : *elements)
                if (element.isContainer())
                    pending.push_back(&element);
        } else if (const StructuredValue::Dictionary* pairs = value->asDictionary()) {
            count += pairs->size();
            for (const StructuredValuePair& pair : *pairs)
                if (pair.value.isContainer())
                    pending.push_back(&pair.value);
        }
    }
    auto shape = std::make_shared<Shape>();
    auto holders = std::make_shared<std::vector<Holder>>();
    std::vector<Node>& nodes = shape->nodes;
    nodes.reserve(count);
    holders->reserve(count);
    nodes.push_back(Node{});
    holders->push_back(holderIn(tree));
    // The list grows while it is walked: each record appends its children at the end, which gives
    // the level order. nodes and holders must grow together, as one index serves both.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int first = int(nodes.size());
        // A copy, because the loops below push into the same vector.
        const Holder holder = (*holders)[i];
        int children = 0;
        if (holder.elements) {
            for (const StructuredValue& element : *holder.elements) {
                nodes.push_back(Node{.parent = int(i), .position = children++});
                holders->push_back(holderIn(element));
            }
        } else if (holder.pairs) {
            for (const StructuredValuePair& pair : *holder.pairs) {
                nodes.push_back(Node{.parent = int(i), .position = children++});
                holders->push_back(holderIn(pair.value));
            }
        }
        nodes[i].firstChild = first;
        nodes[i].childCount = children;
    }
    auto outline = std::make_shared<StructuredValueOutline>();
    outline->m_holders = std::move(holders);
    outline->m_searchText = searchText;
    // Reads m_holders and m_searchText, so both are set before it.
    outline->applySearch(*shape, tree);
    outline->m_shape = std::move(shape);
    return outline;
}

// The holders are shared and the tree is not flattened again. The shape is copied because a search
// rewrites its row fields, which the outline searched from goes on using.
std::shared_ptr<const StructuredValueOutline> StructuredValueOutline::searched(const StructuredValue& root,
                                                                               const QString& searchText) const
{
    auto outline = std::make_shared<StructuredValueOutline>(*this);
    auto shape = std::make_shared<Shape>(*m_shape);
    outline->m_searchText = searchText;
    outline->applySearch(*shape, root);
    outline->m_shape = std::move(shape);
    return outline;
}

// Follows the path from the root and records the new holder of each changed container on it. Null
// means that the records no longer fit and a new outline has to be built. In {a: [1, 2], b: 3},
// changing the second element of a walks nodes 0, 1 and 4 and needs new holders for 0 and 1 only.
std::shared_ptr<const StructuredValueOutline> StructuredValueOutline::edited(const StructuredValue& root,
                                                                             const StructuredValue::Path& path) const
{
    if (nodes().empty())
        return nullptr;
    auto outline = std::make_shared<StructuredValueOutline>(*this);
    const StructuredValue* value = &root;
    int current = 0;
    for (std::size_t depth = 0;; ++depth) {
        const Node& node = nodes()[std::size_t(current)];
        const Holder before = holderOf(current);
        const Holder after = holderIn(*value);
        const std::size_t count = after.elements ? after.elements->size() : after.pairs ? after.pairs->size() : 0;
        // A change of kind or of the number of children would shift the indices of later records.
        if (bool(before.elements) != bool(after.elements) || bool(before.pairs) != bool(after.pairs)
            || count != std::size_t(node.childCount))
            return nullptr;
        // Shared: so is everything below it.
        if (after == before)
            break;
        // The step taken from here, by the first pair with an equal key as everywhere in the tree.
        int next = -1;
        if (depth < path.size()) {
            if (const std::int64_t* index = path[depth].asIndex()) {
                if (after.elements && *index >= 0 && *index < node.childCount)
                    next = int(*index);
            } else if (after.pairs) {
                for (int i = 0; i < node.childCount && next < 0; ++i)
                    if (canonicallyEqual((*after.pairs)[std::size_t(i)].key, *path[depth].asKey()))
                        next = i;
            }
        }
        // Every other child holds what it held, so the records below it stay true.
        const auto childIn = [](const Holder& holder, int i) -> const StructuredValue& {
            return holder.elements ? (*holder.elements)[std::size_t(i)] : (*holder.pairs)[std::size_t(i)].value;
        };
        // At the end of the path next is still -1, so each child is compared: a container may be
        // replaced by another of the same size only if the containers inside it stay the same.
        for (int i = 0; i < node.childCount; ++i)
            if (i != next && holderIn(childIn(before, i)) != holderIn(childIn(after, i)))
                return nullptr;
        // Kept sorted by node for the binary search in holderOf. m_holders is not changed, as
        // other outlines share it.
        std::vector<std::pair<int, Holder>>& edits = outline->m_edited;
        const auto found = std::lower_bound(edits.begin(), edits.end(), current,
                                            [](const std::pair<int, Holder>& edit, int n) { return edit.first < n; });
        if (found != edits.end() && found->first == current)
            found->second = after;
        else
            edits.insert(found, {current, after});
        if (depth == path.size())
            break;
        // The path goes on but names no child here: a key not found, an index out of range, or a
        // step into a leaf.
        if (next < 0)
            return nullptr;
        value = &childIn(after, next);
        current = node.firstChild + next;
    }
    // A value's text may match the search now, or no longer.
    if (!m_searchText.isEmpty()) {
        auto shape = std::make_shared<Shape>(*m_shape);
        outline->applySearch(*shape, root);
        outline->m_shape = std::move(shape);
    }
    return outline;
}

// Looks at the root's holder only and does not walk the tree, so it costs the same for a tree of
// any size.
bool StructuredValueOutline::outlines(const StructuredValue& root) const
{
    if (nodes().empty())
        return false;
    // The same containers, or a leaf for a leaf.
    const Holder holder = holderIn(root);
    return holder == holderOf(0) && (holder.elements || holder.pairs || nodes().size() == 1);
}

// An edited holder takes precedence over the one recorded when the outline was built.
StructuredValueOutline::Holder StructuredValueOutline::holderOf(int node) const
{
    if (!m_edited.empty()) {
        const auto found = std::lower_bound(m_edited.begin(), m_edited.end(), node,
                                            [](const std::pair<int, Holder>& edit, int n) { return edit.first < n; });
        if (found != m_edited.end() && found->first == node)
            return found->second;
    }
    return (*m_holders)[std::size_t(node)];
}

// The root has no container that holds it, so the caller passes it in; it must be the root of the
// tree outlined here. Any other node is found by its position in its parent's holder, so edits
// show without touching its record. The index is not checked.
const StructuredValue* StructuredValueOutline::value(int node, const StructuredValue& root) const
{
    const Node& record = nodes()[std::size_t(node)];
    if (record.parent < 0)
        return &root;
    const Holder holder = holderOf(record.parent);
    return holder.elements ? &(*holder.elements)[std::size_t(record.position)]
                           : &(*holder.pairs)[std::size_t(record.position)].value;
}

// Null for the root and for array elements, which have no key.
const QString* StructuredValueOutline::key(int node) const
{
    const Node& record = nodes()[std::size_t(node)];
    if (record.parent < 0)
        return nullptr;
    const Holder holder = holderOf(record.parent);
    return holder.pairs ? &(*holder.pairs)[std::size_t(record.position)].key : nullptr;
}

// Array elements read as "[0]", "[1]" and so on. applySearch builds the same texts itself, so a
// change here must be made there too, or a search would match other text than this returns.
QString StructuredValueOutline::keyText(int node) const
{
    if (const QString* text = key(node))
        return *text;
    const Node& record = nodes()[std::size_t(node)];
    if (record.parent < 0)
        return QStringLiteral("(root)");
    return u'[' + QString::number(record.position) + u']';
}

// Sets each record's row, its place among the shown siblings or -1 when hidden, and lists the
// shown children of a node as one run in shown. Without a search, {a: [1, 2], b: 3} gives shown 1,
// 2, 3, 4, where the run of a starts at 2. If a search hides a, b moves up to row 0, the elements
// of a get -1 and shown is just 2.
void StructuredValueOutline::applySearch(Shape& shape, const StructuredValue& root) const
{
    std::vector<Node>& nodes = shape.nodes;
    std::vector<int>& shown = shape.shown;
    shown.clear();
    if (nodes.empty())
        return;
    // The root is not listed in shown, hence one less. The check for an empty list comes first
    // because the unsigned size would wrap round.
    shown.reserve(nodes.size() - 1);
    // Without a search every row shows; the keys need not even be worked out.
    const bool showsAll = m_searchText.isEmpty();
    nodes.front().row =
        showsAll || StructuredValueRow::isVisible(QStringLiteral("(root)"), root, m_searchText) ? 0 : -1;
    // Parents come before their children in the list, so node.row is already settled when its
    // children are looked at.
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        Node& node = nodes[n];
        node.firstShown = int(shown.size());
        node.shownCount = 0;
        if (node.childCount == 0)
            continue;
        const Holder holder = n == 0 ? holderIn(root) : holderOf(int(n));
        for (int i = 0; i < node.childCount; ++i) {
            const int child = node.firstChild + i;
            // Below a hidden row nothing shows.
            bool shows = node.row >= 0;
            if (shows && !showsAll) {
                const auto position = std::size_t(i);
                shows = holder.pairs ? StructuredValueRow::isVisible((*holder.pairs)[position].key,
                                                                     (*holder.pairs)[position].value, m_searchText)
                                     : StructuredValueRow::isVisible(u'[' + QString::number(i) + u']',
                                                                     (*holder.elements)[position], m_searchText);
            }
            // Written for hidden children too, since a copied shape still carries the rows of the
            // search before.
            nodes[std::size_t(child)].row = shows ? node.shownCount : -1;
            if (shows) {
                shown.push_back(child);
                ++node.shownCount;
            }
        }
    }
}

} // namespace quorvel

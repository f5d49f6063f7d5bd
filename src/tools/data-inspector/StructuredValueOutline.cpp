#include "tools/data-inspector/StructuredValueOutline.h"

#include "tools/data-inspector/StructuredValueRow.h"

namespace quorvel {

std::shared_ptr<const StructuredValueOutline> StructuredValueOutline::of(const StructuredValue& tree,
                                                                         const QString& searchText)
{
    auto outline = std::make_shared<StructuredValueOutline>();
    std::vector<Node>& nodes = outline->m_nodes;
    // Counted first: growing the vector as it fills copied it about twice over.
    std::size_t count = 1;
    const auto countChildren = [](const StructuredValue& value) -> std::size_t {
        if (const StructuredValue::Array* elements = value.asArray())
            return elements->size();
        if (const StructuredValue::Dictionary* pairs = value.asDictionary())
            return pairs->size();
        return 0;
    };
    std::vector<const StructuredValue*> pending{&tree};
    while (!pending.empty()) {
        const StructuredValue* value = pending.back();
        pending.pop_back();
        count += countChildren(*value);
        if (const StructuredValue::Array* elements = value->asArray()) {
            for (const StructuredValue& element : *elements)
                if (element.isContainer())
                    pending.push_back(&element);
        } else if (const StructuredValue::Dictionary* pairs = value->asDictionary()) {
            for (const StructuredValuePair& pair : *pairs)
                if (pair.value.isContainer())
                    pending.push_back(&pair.value);
        }
    }
    nodes.reserve(count);
    nodes.push_back(Node{.value = &tree});
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int first = int(nodes.size());
        int children = 0;
        if (const StructuredValue::Array* elements = nodes[i].value->asArray()) {
            for (const StructuredValue& element : *elements)
                nodes.push_back(Node{.value = &element, .parent = int(i), .position = children++});
        } else if (const StructuredValue::Dictionary* pairs = nodes[i].value->asDictionary()) {
            for (const StructuredValuePair& pair : *pairs)
                nodes.push_back(Node{.value = &pair.value, .key = &pair.key, .parent = int(i), .position = children++});
        }
        nodes[i].firstChild = first;
        nodes[i].childCount = children;
    }
    outline->applySearch(tree, searchText);
    return outline;
}

std::shared_ptr<const StructuredValueOutline> StructuredValueOutline::searched(const StructuredValue& root,
                                                                               const QString& searchText) const
{
    auto outline = std::make_shared<StructuredValueOutline>(*this);
    outline->applySearch(root, searchText);
    return outline;
}

std::shared_ptr<const StructuredValueOutline> StructuredValueOutline::edited(const StructuredValue& root,
                                                                             const StructuredValue::Path& path) const
{
    if (m_nodes.empty())
        return nullptr;
    // The same container, or both not one: the rows below it point into what the new tree keeps.
    const auto shares = [](const StructuredValue& before, const StructuredValue& after) {
        return before.isContainer() == after.isContainer() && before.asArray() == after.asArray()
            && before.asDictionary() == after.asDictionary();
    };
    auto outline = std::make_shared<StructuredValueOutline>(*this);
    std::vector<Node>& nodes = outline->m_nodes;
    nodes.front().value = &root;
    const StructuredValue* value = &root;
    int current = 0;
    for (std::size_t depth = 0;; ++depth) {
        const Node& node = nodes[std::size_t(current)];
        // The step taken from here, by the first pair with an equal key as everywhere in the tree.
        int next = -1;
        if (const StructuredValue::Array* elements = value->asArray()) {
            if (int(elements->size()) != node.childCount)
                return nullptr;
            if (depth < path.size())
                if (const std::int64_t* index = path[depth].asIndex(); index && *index >= 0 && *index < node.childCount)
                    next = int(*index);
            for (int i = 0; i < node.childCount; ++i) {
                Node& child = nodes[std::size_t(node.firstChild + i)];
                const StructuredValue& element = (*elements)[std::size_t(i)];
                if (i != next && !shares(*child.value, element))
                    return nullptr;
                child.value = &element;
            }
        } else if (const StructuredValue::Dictionary* pairs = value->asDictionary()) {
            if (int(pairs->size()) != node.childCount)
                return nullptr;
            const QString* key = depth < path.size() ? path[depth].asKey() : nullptr;
            for (int i = 0; i < node.childCount && key && next < 0; ++i)
                if (canonicallyEqual((*pairs)[std::size_t(i)].key, *key))
                    next = i;
            for (int i = 0; i < node.childCount; ++i) {
                Node& child = nodes[std::size_t(node.firstChild + i)];
                const StructuredValuePair& pair = (*pairs)[std::size_t(i)];
                if (i != next && !shares(*child.value, pair.value))
                    return nullptr;
                child.value = &pair.value;
                child.key = &pair.key;
            }
        } else if (node.childCount != 0) {
            return nullptr;
        }
        if (depth == path.size())
            break;
        if (next < 0)
            return nullptr;
        current = node.firstChild + next;
        value = nodes[std::size_t(current)].value;
    }
    // A value's text may match the search now, or no longer.
    if (!m_searchText.isEmpty())
        outline->applySearch(root, m_searchText);
    return outline;
}

bool StructuredValueOutline::outlines(const StructuredValue& root) const
{
    if (m_nodes.empty())
        return false;
    // Its first child is where the outline says, or it was worked out from another tree.
    const StructuredValue* first = nullptr;
    if (const StructuredValue::Array* elements = root.asArray(); elements && !elements->empty())
        first = &elements->front();
    else if (const StructuredValue::Dictionary* pairs = root.asDictionary(); pairs && !pairs->empty())
        first = &pairs->front().value;
    return first ? m_nodes.size() > 1 && m_nodes[1].value == first : m_nodes.size() == 1;
}

void StructuredValueOutline::applySearch(const StructuredValue& root, const QString& searchText)
{
    m_searchText = searchText;
    m_shown.clear();
    if (m_nodes.empty())
        return;
    m_nodes.front().value = &root;
    m_shown.reserve(m_nodes.size() - 1);
    // Without a search every row shows; the keys need not even be worked out.
    const bool showsAll = searchText.isEmpty();
    Node& rootNode = m_nodes.front();
    rootNode.row = showsAll || StructuredValueRow::isVisible(keyOf(rootNode), root, searchText) ? 0 : -1;
    for (Node& node : m_nodes) {
        node.firstShown = int(m_shown.size());
        node.shownCount = 0;
        for (int child = node.firstChild; child < node.firstChild + node.childCount; ++child) {
            Node& childNode = m_nodes[std::size_t(child)];
            // Below a hidden row nothing shows.
            const bool shows = node.row >= 0
                && (showsAll || StructuredValueRow::isVisible(keyOf(childNode), *childNode.value, searchText));
            childNode.row = shows ? node.shownCount : -1;
            if (shows) {
                m_shown.push_back(child);
                ++node.shownCount;
            }
        }
    }
}

QString StructuredValueOutline::keyOf(const Node& node)
{
    if (node.key)
        return *node.key;
    if (node.parent < 0)
        return QStringLiteral("(root)");
    return u'[' + QString::number(node.position) + u']';
}

} // namespace quorvel

#include "tools/data-inspector/StructuredValueTreeModel.h"

#include "tools/data-inspector/StructuredValueRow.h"

#include "platform/BackgroundWork.h"

#include <algorithm>

namespace quorvel {

namespace {

// Qt hashes a model index as 16 × row + column + internal id, without mixing, and its hash tables
// probe linearly: node numbers, which run consecutively, made long runs of taken buckets there (the
// view's expanded rows, the persistent indexes), and expanding a big tree took quadratic time. An
// odd multiplier spreads the numbers over the whole range; its inverse brings them back exactly.
constexpr quint64 spread = 0x9E3779B97F4A7C15ull;
constexpr quint64 inverseOf(quint64 odd)
{
    quint64 inverse = odd; // right in the lowest 3 bits; each step doubles the right bits
    for (int step = 0; step < 5; ++step)
        inverse *= 2 - odd * inverse;
    return inverse;
}
constexpr quint64 unspread = inverseOf(spread);
static_assert(spread * unspread == 1);

quintptr idOf(int node)
{
    return quintptr(quint64(node) * spread);
}

quint64 nodeNumberOf(const QModelIndex& index)
{
    return quint64(index.internalId()) * unspread;
}

} // namespace

StructuredValueTreeModel::StructuredValueTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_outline(std::make_shared<StructuredValueOutline>())
{ }

std::shared_ptr<const StructuredValueOutline>
StructuredValueTreeModel::outlineFor(const StructuredValue& tree,
                                     std::shared_ptr<const StructuredValueOutline> outline) const
{
    if (!outline || !outline->outlines(tree))
        return StructuredValueOutline::of(tree, m_searchText);
    if (outline->searchText() != m_searchText)
        return outline->searched(tree, m_searchText);
    return outline;
}

void StructuredValueTreeModel::setTree(const StructuredValue* tree, bool editable,
                                       std::shared_ptr<const StructuredValueOutline> outline)
{
    std::shared_ptr<const StructuredValueOutline> next =
        tree ? outlineFor(*tree, std::move(outline)) : std::make_shared<StructuredValueOutline>();
    beginResetModel();
    m_tree = tree;
    m_editable = editable;
    // The outline let go here may be a big document's: on a worker, as the rows' memory is many pages.
    std::shared_ptr<const StructuredValueOutline> old = std::exchange(m_outline, std::move(next));
    endResetModel();
    BackgroundWork::letGo(std::move(old));
}

void StructuredValueTreeModel::replaceTree(const StructuredValue* tree,
                                           const std::optional<StructuredValue::Path>& changed,
                                           std::shared_ptr<const StructuredValueOutline> outline)
{
    if (!tree || !m_tree) {
        setTree(tree, m_editable, std::move(outline));
        return;
    }
    // After an edit only the containers on its path are recorded anew: working out the whole
    // outline again, or even copying it, took most of an edit's time in a big document.
    std::shared_ptr<const StructuredValueOutline> next;
    if (changed && !(outline && outline->outlines(*tree)) && m_outline->outlines(*m_tree))
        next = m_outline->edited(*tree, *changed);
    const bool keepsRows = next && m_searchText.isEmpty();
    if (!next)
        next = outlineFor(*tree, std::move(outline));
    // A value text that now matches the search, or no longer does, changes the rows.
    const std::vector<Node>& now = nodes();
    const std::vector<Node>& then = next->nodes();
    const bool sameRows = keepsRows
        || (next->shown() == m_outline->shown() && then.size() == now.size()
            && std::equal(then.begin(), then.end(), now.begin(), [](const Node& a, const Node& b) {
                   return a.parent == b.parent && a.childCount == b.childCount && a.row == b.row;
               }));
    std::shared_ptr<const StructuredValueOutline> old;
    if (!sameRows) {
        beginResetModel();
        m_tree = tree;
        old = std::exchange(m_outline, std::move(next));
        endResetModel();
        BackgroundWork::letGo(std::move(old));
        return;
    }
    m_tree = tree;
    old = std::exchange(m_outline, std::move(next));
    BackgroundWork::letGo(std::move(old));
    if (const QModelIndex edited = changed ? indexAt(*changed) : QModelIndex(); edited.isValid())
        emit dataChanged(edited, edited);
}

void StructuredValueTreeModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    std::shared_ptr<const StructuredValueOutline> next =
        m_tree ? m_outline->searched(*m_tree, text) : std::make_shared<StructuredValueOutline>();
    beginResetModel();
    m_searchText = text;
    m_outline = std::move(next);
    endResetModel();
}

// MARK: nodes

int StructuredValueTreeModel::numberOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const quint64 node = nodeNumberOf(index);
    return node < nodes().size() ? int(node) : -1;
}

const StructuredValueTreeModel::Node* StructuredValueTreeModel::nodeOf(const QModelIndex& index) const
{
    const int node = numberOf(index);
    return node >= 0 ? &nodes()[std::size_t(node)] : nullptr;
}

QModelIndex StructuredValueTreeModel::indexOf(int node) const
{
    if (node < 0 || std::size_t(node) >= nodes().size() || nodes()[std::size_t(node)].row < 0)
        return {};
    return createIndex(nodes()[std::size_t(node)].row, 0, idOf(node));
}

QString StructuredValueTreeModel::key(const QModelIndex& index) const
{
    const int node = numberOf(index);
    return node >= 0 ? m_outline->keyText(node) : QString();
}

const StructuredValue* StructuredValueTreeModel::value(const QModelIndex& index) const
{
    const int node = numberOf(index);
    return node >= 0 ? valueOf(node) : nullptr;
}

StructuredValue::Path StructuredValueTreeModel::path(const QModelIndex& index) const
{
    std::vector<int> chain; // from the node up to a child of the root
    for (int node = numberOf(index); node >= 0 && nodes()[std::size_t(node)].parent >= 0;
         node = nodes()[std::size_t(node)].parent)
        chain.push_back(node);
    StructuredValue::Path steps;
    steps.reserve(chain.size());
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        const QString* key = m_outline->key(*node);
        steps.push_back(key ? StructuredValuePathComponent::key(*key)
                            : StructuredValuePathComponent::index(nodes()[std::size_t(*node)].position));
    }
    return steps;
}

QModelIndex StructuredValueTreeModel::indexAt(const StructuredValue::Path& path) const
{
    if (nodes().empty())
        return {};
    int current = 0;
    for (const StructuredValuePathComponent& step : path) {
        const Node& node = nodes()[std::size_t(current)];
        int found = -1;
        if (const std::int64_t* position = step.asIndex()) {
            if (valueOf(current)->asArray() && *position >= 0 && *position < node.childCount)
                found = node.firstChild + int(*position);
        } else if (valueOf(current)->asDictionary()) {
            // The first pair with an equal key, as everywhere in the tree.
            for (int child = node.firstChild; child < node.firstChild + node.childCount && found < 0; ++child)
                if (canonicallyEqual(*m_outline->key(child), *step.asKey()))
                    found = child;
        }
        if (found < 0)
            return {};
        current = found;
    }
    return indexOf(current);
}

QModelIndexList StructuredValueTreeModel::containersAt(const QSet<QString>& places) const
{
    QModelIndexList found;
    if (places.isEmpty() || nodes().empty())
        return found;
    // A place's text grows with its depth, so the texts of all containers would take depth times
    // containers to work out (seconds and hundreds of megabytes for a deep document, on every
    // reset). A hash of the text, extended step by step from the parent's, takes each step once;
    // only a container whose hash is among the places' has its place worked out and compared.
    const auto extended = [](quint64 hash, QStringView text) {
        for (const QChar c : text)
            hash = (hash ^ c.unicode()) * 0x100000001B3ull;
        return hash;
    };
    constexpr quint64 emptyHash = 0xCBF29CE484222325ull;
    QSet<quint64> wanted;
    for (const QString& place : places)
        wanted.insert(extended(emptyHash, place));
    // Only containers have children, so only their hashes are worked out.
    std::vector<quint64> hashOf(nodes().size(), emptyHash);
    for (std::size_t i = 0; i < nodes().size(); ++i) {
        const Node& node = nodes()[i];
        if (node.childCount == 0)
            continue;
        if (node.parent >= 0) {
            const QString* key = m_outline->key(int(i));
            hashOf[i] = extended(hashOf[std::size_t(node.parent)],
                                 pathText({key ? StructuredValuePathComponent::key(*key)
                                               : StructuredValuePathComponent::index(node.position)}));
        }
        if (node.row < 0 || !wanted.contains(hashOf[i]))
            continue;
        const QModelIndex index = indexOf(int(i));
        if (places.contains(place(index)))
            found.append(index);
    }
    return found;
}

// MARK: the item model

QModelIndex StructuredValueTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? indexOf(0) : QModelIndex();
    const Node* node = nodeOf(parent);
    if (!node || row >= node->shownCount)
        return {};
    return indexOf(m_outline->shown()[std::size_t(node->firstShown + row)]);
}

QModelIndex StructuredValueTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int StructuredValueTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !nodes().empty() && nodes().front().row == 0 ? 1 : 0;
    const Node* node = nodeOf(parent);
    return node && parent.column() == 0 ? node->shownCount : 0;
}

int StructuredValueTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool StructuredValueTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant StructuredValueTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = numberOf(index);
    if (node < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_outline->keyText(node);
    case Qt::AccessibleDescriptionRole:
        return StructuredValueRow::typeName(*valueOf(node)) + QStringLiteral(", ")
            + StructuredValueRow::valueText(*valueOf(node));
    case typeNameRole:
        return StructuredValueRow::typeName(*valueOf(node));
    case valueTextRole:
        return StructuredValueRow::valueText(*valueOf(node));
    case offersEditRole:
        return StructuredValueRow::offersEdit(*valueOf(node), m_editable);
    case isContainerRole:
        return valueOf(node)->isContainer();
    default:
        return {};
    }
}

Qt::ItemFlags StructuredValueTreeModel::flags(const QModelIndex& index) const
{
    return nodeOf(index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace quorvel

#include "moc_StructuredValueTreeModel.cpp"

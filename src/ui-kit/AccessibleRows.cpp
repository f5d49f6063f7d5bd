#include "ui-kit/AccessibleRows.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/AccessibleReadOnlyText.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <utility>

namespace quorvel {

std::optional<bool> AccessibleRowSource::accessibleRowSelection(const QModelIndex&) const
{
    return std::nullopt;
}

std::optional<bool> AccessibleRowSource::accessibleRowExpansion(const QModelIndex&) const
{
    return std::nullopt;
}

std::optional<bool> AccessibleRowSource::accessibleRowCheck(const QModelIndex&) const
{
    return std::nullopt;
}

QString AccessibleRowSource::accessibleRowValue(const QModelIndex&) const
{
    return {};
}

QList<AccessibleRowAction> AccessibleRowSource::accessibleRowActions(const QModelIndex&) const
{
    return {};
}

void AccessibleRowSource::triggerAccessibleRowAction(const QModelIndex&, const QString&)
{ }

void AccessibleListRow::triggerRowAction(const QString&)
{ }

namespace {

QStringList namesOf(const QList<AccessibleRowAction>& actions)
{
    QStringList names;
    for (const AccessibleRowAction& action : actions)
        names << action.name;
    return names;
}

QString descriptionOf(const QList<AccessibleRowAction>& actions, const QString& name)
{
    for (const AccessibleRowAction& action : actions)
        if (action.name == name)
            return action.description;
    return {};
}

// The widgets laid over the row in the view's viewport, top to bottom.
QList<QWidget*> widgetsOver(const QAbstractItemView* view, const QModelIndex& row)
{
    QList<QWidget*> over;
    if (!view || !row.isValid())
        return over;
    for (QObject* child : view->viewport()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && widget->isVisibleTo(view)
            && view->indexAt(widget->geometry().topLeft()).siblingAtColumn(0) == row)
            over << widget;
    }
    std::sort(over.begin(), over.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return over;
}

// One row of an item view. The view owns nothing of it: the accessibility cache does, and the
// view's interface forgets its rows whenever the model's rows change. Its value, when it shows one,
// is read as its text.
class ItemRowInterface : public QAccessibleInterface,
                         public QAccessibleActionInterface,
                         public AccessibleReadOnlyText {
public:
    ItemRowInterface(QAbstractItemView* view, AccessibleRowSource* source, const QModelIndex& index)
        : m_view(view), m_source(source), m_index(index)
    { }

    bool isValid() const override { return m_view && m_index.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> over = widgetsOver(m_view, m_index);
        return index >= 0 && index < over.size() ? QAccessible::queryAccessibleInterface(over[index]) : nullptr;
    }
    int childCount() const override { return int(widgetsOver(m_view, m_index).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(widgetsOver(m_view, m_index).indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* widget : widgetsOver(m_view, m_index))
            if (QRect(widget->mapToGlobal(QPoint()), widget->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(widget);
        return nullptr;
    }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString name = m_index.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        case QAccessible::Value:
            return value();
        default:
            return {};
        }
    }

    QString value() const { return isValid() ? m_source->accessibleRowValue(m_index) : QString(); }
    QString readOnlyText() const override { return value(); }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = m_view->visualRect(m_index);
        return row.isValid() ? QRect(m_view->viewport()->mapToGlobal(row.topLeft()), row.size()) : QRect();
    }

    QAccessible::Role role() const override
    {
        // A tree's row too: Qt's AT-SPI bridge hands a tree item over as a table cell, which a
        // screen reader looks for in a table this tree is not.
        return QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QRect row = m_view->visualRect(m_index);
        if (!row.isValid() || !m_view->viewport()->rect().intersects(row))
            state.offscreen = true;
        if (m_view->focusPolicy() != Qt::NoFocus) {
            state.focusable = true;
            state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        }
        if (const std::optional<bool> selected = m_source->accessibleRowSelection(m_index)) {
            state.selectable = true;
            state.selected = *selected;
        }
        if (const std::optional<bool> expanded = m_source->accessibleRowExpansion(m_index)) {
            state.expandable = true;
            state.expanded = *expanded;
            state.collapsed = !*expanded;
        }
        if (const std::optional<bool> checked = m_source->accessibleRowCheck(m_index)) {
            state.checkable = true;
            state.checked = *checked;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TextInterface && !value().isEmpty())
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() ? namesOf(m_source->accessibleRowActions(m_index)) : QStringList();
    }
    QString localizedActionName(const QString& name) const override { return name; }
    QString localizedActionDescription(const QString& name) const override
    {
        return isValid() ? descriptionOf(m_source->accessibleRowActions(m_index), name) : QString();
    }
    void doAction(const QString& name) override
    {
        if (isValid() && actionNames().contains(name))
            m_source->triggerAccessibleRowAction(m_index, name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QModelIndex index() const { return m_index; }

private:
    QPointer<QAbstractItemView> m_view;
    AccessibleRowSource* m_source = nullptr; // the view itself
    QPersistentModelIndex m_index;
};

// An item view read as a list (or a tree) of its shown rows, numbered top to bottom as the view
// numbers them in its own focus events.
class ItemViewInterface : public QAccessibleWidget {
public:
    ItemViewInterface(QAbstractItemView* view, AccessibleRowSource* source)
        : QAccessibleWidget(view, qobject_cast<QTreeView*>(view) ? QAccessible::Tree : QAccessible::List),
          m_source(source)
    { }

    ~ItemViewInterface() override
    {
        // At the program's end the cache deletes what is left by itself.
        if (QCoreApplication::instance())
            forgetRows();
    }

    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(object()); }

    // A tree's header, hidden or not: a tree numbers its rows after it in its focus events (a list
    // has none). The rows are read one column wide, as a tree of one column numbers them.
    QWidget* header() const
    {
        const auto* tree = qobject_cast<const QTreeView*>(view());
        return tree ? tree->header() : nullptr;
    }
    int rowsStart() const { return header() ? 1 : 0; }

    // The header, the rows, then the scroll bars that show (each in the holder the view keeps it in).
    int childCount() const override { return int(rowsStart() + rows().size() + scrollBars().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (QWidget* above = header(); above && index == 0)
            return QAccessible::queryAccessibleInterface(above);
        index -= rowsStart();
        const QList<QPersistentModelIndex>& shown = rows();
        if (index >= 0 && index < shown.size())
            return rowInterface(shown[index]);
        const QList<QWidget*> bars = scrollBars();
        index -= int(shown.size());
        return index >= 0 && index < bars.size() ? QAccessible::queryAccessibleInterface(bars[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* row = dynamic_cast<const ItemRowInterface*>(child)) {
            const qsizetype place = rows().indexOf(QPersistentModelIndex(row->index()));
            return place < 0 ? -1 : int(rowsStart() + place);
        }
        if (QWidget* above = header(); child && above && child->object() == above)
            return 0;
        const qsizetype bar = child ? scrollBars().indexOf(qobject_cast<QWidget*>(child->object())) : -1;
        return bar < 0 ? -1 : int(rowsStart() + rows().size() + bar);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* bar : scrollBars())
            if (QRect(bar->mapToGlobal(QPoint()), bar->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(bar);
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? rowInterface(index) : nullptr;
    }

    QList<QWidget*> scrollBars() const
    {
        QList<QWidget*> bars;
        for (QScrollBar* bar : {view()->horizontalScrollBar(), view()->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget())
                bars << bar->parentWidget();
        return bars;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (view()->hasFocus() && view()->currentIndex().isValid())
            return rowInterface(view()->currentIndex());
        return QAccessibleWidget::focusChild();
    }

    QAccessibleInterface* rowInterface(const QModelIndex& index) const
    {
        followModel();
        if (!index.isValid() || index.model() != view()->model())
            return nullptr;
        const QModelIndex row = index.siblingAtColumn(0);
        if (const auto known = m_rowIDs.constFind(row); known != m_rowIDs.cend())
            if (QAccessibleInterface* found = QAccessible::accessibleInterface(*known))
                return found;
        auto* created = new ItemRowInterface(view(), m_source, row);
        m_rowIDs.insert(row, QAccessible::registerAccessibleInterface(created));
        return created;
    }

private:
    // Watches the view's model, which the view may change.
    void followModel() const
    {
        QAbstractItemModel* model = view()->model();
        if (model == m_model)
            return;
        forgetRows();
        m_watcher = std::make_unique<QObject>();
        m_model = model;
        if (!model)
            return;
        // The row interfaces are keyed by index: forgotten before any row moves.
        QObject* watcher = m_watcher.get();
        const auto forget = [this] {
            forgetRows();
        };
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, watcher, forget);
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, watcher, forget);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, watcher, forget);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, watcher, forget);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, watcher, forget);
        QObject::connect(model, &QObject::destroyed, watcher, forget);
        QObject::connect(model, &QAbstractItemModel::dataChanged, watcher,
                         [this](const QModelIndex& top, const QModelIndex& bottom) { notifyChanged(top, bottom); });
        if (auto* tree = qobject_cast<QTreeView*>(view())) {
            for (auto signal : {&QTreeView::expanded, &QTreeView::collapsed})
                QObject::connect(tree, signal, watcher, [this](const QModelIndex& index) {
                    m_rows.reset();
                    notifyChanged(index, index);
                });
        }
    }

    // A screen reader that follows a row hears of its new name, description and state.
    void notifyChanged(const QModelIndex& top, const QModelIndex& bottom) const
    {
        if (!QAccessible::isActive())
            return;
        for (auto known = m_rowIDs.cbegin(); known != m_rowIDs.cend(); ++known) {
            const QModelIndex& row = known.key();
            if (row.parent() != top.parent() || row.row() < top.row() || row.row() > bottom.row())
                continue;
            QAccessibleInterface* interface = QAccessible::accessibleInterface(known.value());
            if (!interface)
                continue;
            for (const QAccessible::Event kind : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
                QAccessibleEvent event(interface, kind);
                QAccessible::updateAccessibility(&event);
            }
            QAccessible::State changed;
            changed.selected = changed.expanded = changed.collapsed = changed.checked = true;
            QAccessibleStateChangeEvent event(interface, changed);
            QAccessible::updateAccessibility(&event);
        }
    }

    void forgetRows() const
    {
        m_rows.reset();
        for (const QAccessible::Id id : std::exchange(m_rowIDs, {}))
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
    }

    const QList<QPersistentModelIndex>& rows() const
    {
        followModel();
        if (m_rows)
            return *m_rows;
        m_rows.emplace();
        QAbstractItemModel* model = view()->model();
        if (!model)
            return *m_rows;
        const auto* tree = qobject_cast<const QTreeView*>(view());
        const auto* list = qobject_cast<const QListView*>(view());
        const QModelIndex root = view()->rootIndex();
        // Top to bottom as drawn: in a tree, the children of the expanded rows under them.
        const auto add = [&](const auto& self, const QModelIndex& parent) -> void {
            for (int row = 0, count = model->rowCount(parent); row < count; ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if ((tree && tree->isRowHidden(row, parent)) || (list && list->isRowHidden(row)))
                    continue;
                m_rows->append(index);
                if (tree && tree->isExpanded(index))
                    self(self, index);
            }
        };
        add(add, root);
        return *m_rows;
    }

    AccessibleRowSource* m_source = nullptr;
    mutable QPointer<QAbstractItemModel> m_model;
    mutable std::unique_ptr<QObject> m_watcher; // the context of the model's connections
    mutable std::optional<QList<QPersistentModelIndex>> m_rows;
    mutable QHash<QModelIndex, QAccessible::Id> m_rowIDs;
};

// A row built from widgets: one item, its labels hidden.
class ListRowInterface : public QAccessibleWidget {
public:
    explicit ListRowInterface(AccessibleListRow* row) : QAccessibleWidget(row, QAccessible::ListItem) { }

    AccessibleListRow* row() const { return static_cast<AccessibleListRow*>(object()); }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const std::optional<bool> selected = row()->rowSelection()) {
            state.selectable = true;
            state.selected = *selected;
        }
        return state;
    }

    QStringList actionNames() const override { return namesOf(row()->rowActions()); }
    QString localizedActionName(const QString& name) const override { return name; }
    QString localizedActionDescription(const QString& name) const override
    {
        return descriptionOf(row()->rowActions(), name);
    }
    void doAction(const QString& name) override
    {
        if (actionNames().contains(name))
            row()->triggerRowAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A widget laid over a row of a list read by its rows: read inside that row.
class OverlaidRowInterface : public QAccessibleWidget {
public:
    OverlaidRowInterface(QWidget* widget, QAbstractItemView* view)
        : QAccessibleWidget(widget, QAccessible::Grouping), m_view(view)
    { }

    QAccessibleInterface* parent() const override
    {
        if (m_view) {
            const QModelIndex row = m_view->indexAt(widget()->geometry().topLeft());
            auto* list = dynamic_cast<ItemViewInterface*>(QAccessible::queryAccessibleInterface(m_view.data()));
            if (QAccessibleInterface* read = list ? list->rowInterface(row) : nullptr)
                return read;
        }
        return QAccessibleWidget::parent();
    }

private:
    QPointer<QAbstractItemView> m_view;
};

// The list read by its rows whose viewport holds the widget, if any.
QAbstractItemView* rowListAround(QWidget* widget)
{
    QWidget* viewport = widget->parentWidget();
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    return view && view->viewport() == viewport && dynamic_cast<AccessibleRowSource*>(view) ? view : nullptr;
}

// A container of our own: made of no Qt class but QWidget itself (ours live in a namespace, Qt's
// do not), so that no reading of Qt's is replaced.
bool isPlainWidget(const QObject* object)
{
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (!QLatin1StringView(meta->className()).contains(QLatin1StringView("::")))
            return QLatin1StringView(meta->className()) == QLatin1StringView("QWidget");
    return false;
}

QAccessibleInterface* rowsFactory(const QString& className, QObject* object)
{
    // Asked once per class up the object's hierarchy: answered for the most derived one only.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* row = qobject_cast<AccessibleListRow*>(object))
        return new ListRowInterface(row);
    if (auto* list = qobject_cast<AccessibleRowList*>(object))
        return new QAccessibleWidget(list, QAccessible::List);
    if (auto* view = qobject_cast<QAbstractItemView*>(object))
        if (auto* source = dynamic_cast<AccessibleRowSource*>(view))
            return new ItemViewInterface(view, source);
    auto* widget = static_cast<QWidget*>(object);
    if (QAbstractItemView* view = rowListAround(widget); view && isPlainWidget(widget))
        return new OverlaidRowInterface(widget, view);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// A view that takes the keyboard tells of the row it is on and then of itself, the widget with the
// keyboard: the row is told again, last, so that a screen reader leaves its user on it.
class RowAnnouncer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* view = qobject_cast<QAbstractItemView*>(watched))
                announceCurrentEntry(view);
        return false;
    }
};

} // namespace

void installAccessibleRows(QAbstractItemView* view)
{
    installFactory();
    static QPointer<RowAnnouncer> announcer;
    if (!announcer)
        announcer = new RowAnnouncer(QCoreApplication::instance());
    view->installEventFilter(announcer);
    // An interface made earlier in the view's construction (a name given, say) is Qt's own one
    // for its base class: dropped, so that the next look makes ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
    if (made && !dynamic_cast<ItemViewInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

AccessibleListRow::AccessibleListRow(QWidget* parent) : QWidget(parent)
{
    installFactory();
}

AccessibleRowList::AccessibleRowList(QWidget* parent) : QWidget(parent)
{
    installFactory();
}

} // namespace quorvel

#include "moc_AccessibleRows.cpp"

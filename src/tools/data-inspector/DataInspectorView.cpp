/*
 * Shows one container file as a searchable tree, a table browser, a progress bar or an error, and
 * lets single tree values be edited before a save. The view model holds the loaded state, and its
 * signals make the view draw itself again from that state. An edit leaves the loaded tree alone:
 * it makes a new tree in m_pendingEdit, which is shown instead until a save succeeds or a reload
 * drops it. m_pendingGeneration tells a finishing save whether the edits it was given are still
 * the latest.
 */
#include "tools/data-inspector/DataInspectorView.h"
#include "platform/ShownName.h"

#include "values/NumberText.h"
#include "tools/data-inspector/SQLiteTableView.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/ValueEditorSheet.h"

#include "platform/BackgroundWork.h"

#include "ui-kit/AccessibleRows.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SearchField.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A label that wraps breaks a word wider than its line: a file's name or path in a reason.
QLabel* textLabel(const QString& text, const QFont& font, HierarchicalStyle style, QWidget* parent,
                  bool wraps = false)
{
    QLabel* label = wraps ? new WrappingLabel(text, parent) : new QLabel(text, parent);
    // Names and error payloads can contain markup; left to guess, QLabel could render such text as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // The colour is worked out from the parent's palette once, when the label is made.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(style, parent->palette()));
    label->setPalette(palette);
    return label;
}

// An area that fills the width, at least 80 high, with its content in the middle.
QWidget* centredArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setMinimumHeight(80);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return area;
}

// The database's tables, read by their rows: the shown table's row reads as selected, and a row
// reads as focused only while the list has the keyboard (Qt's own reading keeps its current row
// focused once the keyboard has gone to the grid).
class TableList : public RowReadList<QListWidget> {
public:
    explicit TableList(QWidget* parent) : RowReadList(parent) { installAccessibleRows(this); }

    std::optional<bool> accessibleRowSelection(const QModelIndex& row) const override
    {
        // Asks for the selection and not the current row, as the two can differ:
        // setSelectedTable() selects a row without making it current.
        return selectionModel()->isSelected(row);
    }
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex&) const override
    {
        return {{QAccessibleActionInterface::toggleAction(), QStringLiteral("Shows the table")}};
    }
    // Making the row current emits currentItemChanged, which the view has connected to
    // setSelectedTable().
    void triggerAccessibleRowAction(const QModelIndex& row, const QString&) override
    {
        // What a click does: the row becomes the current one, and its table shows.
        setCurrentRow(row.row());
    }
};

} // namespace

// The model is held by reference and has to outlive the view. The set in m_collapsed is shared
// with each tree view made later, so it outlasts the tree views, which are replaced whenever the
// content is rendered.
DataInspectorView::DataInspectorView(DataInspectorViewModel& model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_model(model), m_onClose(std::move(onClose)), m_collapsed(std::make_shared<QSet<QString>>())
{
    setAccessibleName(QStringLiteral("Data Inspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // The header.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    // A long name, or a large font in a sheet made narrow for a small screen, is shortened rather
    // than widening the header past the sheet.
    m_title = new ElidedLabel(shownName(m_model.fileName()), Qt::ElideMiddle, Theme::systemFont(12, FontWeight::semibold),
                              Theme::color(HierarchicalStyle::primary, palette()), this);
    m_formatLine = new ElidedLabel(QString(), Qt::ElideRight, Theme::font(TextStyle::caption2),
                                   Theme::color(HierarchicalStyle::secondary, palette()), this);
    titleBlock->addWidget(m_title);
    titleBlock->addWidget(m_formatLine);
    // The titles take the room the buttons leave.
    header->addLayout(titleBlock, 1);

    m_reload = new QToolButton(this);
    m_reload->setAutoRaise(true);
    const int reloadSymbol = Theme::roomForText(14);
    m_reload->setIcon(SymbolTable::icon(QStringLiteral("arrow.clockwise"), reloadSymbol,
                                        Theme::color(HierarchicalStyle::primary, palette())));
    m_reload->setIconSize(QSize(reloadSymbol, reloadSymbol));
    m_reload->setToolTip(QStringLiteral("Reload"));
    m_reload->setAccessibleName(QStringLiteral("Reload"));
    connect(m_reload, &QToolButton::clicked, this, &DataInspectorView::reload);
    header->addWidget(m_reload);

    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setFont(Theme::systemFont(12));
    // In a dialog, a push button is auto-default unless told otherwise, and Return typed in a
    // field could then press it.
    m_save->setAutoDefault(false);
    // A QCoro task starts at once and runs on after its handle is dropped, so the result need not
    // be kept.
    connect(m_save, &QPushButton::clicked, this, [this] { savePendingEdit(); });
    header->addWidget(m_save);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setFont(Theme::systemFont(12));
    m_close->setFlat(true);
    m_close->setAutoDefault(false);
    // The keyboard of a control that goes (Save, once saved) never falls to Close.
    FocusReturn::markDestructive(m_close);
    connect(m_close, &QPushButton::clicked, this, &DataInspectorView::close);
    header->addWidget(m_close);
    column->addLayout(header);

    column->addWidget(PanelPieces::hairline(this));

    // Holds one widget at a time, m_content, which renderContent() replaces; the stretch gives it
    // the height that the header and the reason leave.
    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentLayout, 1);

    m_reason = textLabel(QString(), Theme::font(TextStyle::caption2), HierarchicalStyle::tertiary, this, true);
    column->addWidget(m_reason);

    // A new state replaces the whole content, so widgets obtained earlier from the accessors are
    // out of date once rendered() is emitted.
    connect(&m_model, &DataInspectorViewModel::stateChanged, this, [this] {
        renderContent();
        renderHeader();
        emit rendered();
    });
    // The start or end of a save touches only the header, so the tree and the search field are not
    // rebuilt under the user.
    connect(&m_model, &DataInspectorViewModel::isSavingChanged, this, [this] {
        renderHeader();
        emit rendered();
    });
    // The counts come after the rows: the list and the table shown take them in place.
    connect(&m_model, &DataInspectorViewModel::rowCountsChanged, this, [this] {
        refillTableList();
        showSelectedTable();
        emit rendered();
    });
    // Draws the state the model has now, before any load of this view's own; that one waits for
    // the first show.
    render();
}

DataInspectorView::~DataInspectorView() = default;

void DataInspectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and without this flag each of them
    // would load the file anew.
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    m_model.load();
}

// MARK: rendering

void DataInspectorView::render()
{
    renderContent();
    renderHeader();
    emit rendered();
}

void DataInspectorView::renderHeader()
{
    const auto* loaded = m_model.state().as<DataInspectorLoadState::Loaded>();
    m_formatLine->setVisible(loaded != nullptr);
    if (loaded) {
        m_formatLine->setText(dataInspectorFormatTitle(loaded->format)
                              + (loaded->editability.isWritable ? QString() : QStringLiteral(" \u2014 Read Only")));
    }
    // Save needs a loaded file, a writable one and an edit to write. While a reload runs or after
    // a failed load it is therefore hidden, even if an edit is pending.
    m_save->setVisible(loaded && loaded->editability.isWritable && m_pendingEdit != nullptr);
    // Disabled during a save, so the button can't start a second one alongside it.
    m_save->setEnabled(!m_model.isSaving());
    const bool showsReason = loaded && !loaded->editability.isWritable && loaded->editability.reason.has_value();
    m_reason->setText(showsReason ? *loaded->editability.reason : QString());
    m_reason->setVisible(showsReason);
}

// Takes down the current content and forgets its widgets. The search text, the chosen table and
// any pending edit are kept in other members, so the next content can take them up again.
void DataInspectorView::clearContent()
{
    if (m_content) {
        // deleteLater() leaves the old widget alive until control is back in the event loop, so it
        // is hidden and taken out of the layout now; otherwise old and new content could show
        // together.
        m_content->hide();
        m_contentLayout->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    // The tree it shows may go with the state that held it.
    if (m_treeView)
        m_treeView->setTree(nullptr, false);
    // These point into the content just given up. Null tells the other methods that the piece is
    // not on show, and they skip their work for it.
    m_treeView = nullptr;
    m_searchField = nullptr;
    m_tableList = nullptr;
    m_tableDetail = nullptr;
    m_tableView = nullptr;
    m_contentMessage = nullptr;
}

void DataInspectorView::renderContent()
{
    // Has to come first: the make methods below fill the same members that this call sets to null.
    clearContent();
    const DataInspectorLoadState& state = m_model.state();
    if (const auto* failure = state.as<DataInspectorLoadState::Failure>()) {
        m_content = makeFailure(failure->error);
    } else if (const auto* loaded = state.as<DataInspectorLoadState::Loaded>()) {
        if (loaded->content.as<DataInspectorContent::SQLite>())
            m_content = makeSQLitePane();
        else
            m_content = makeTreeArea();
    } else {
        // Any state that is neither a failure nor a loaded file counts as loading.
        m_content = makeProgress();
    }
    m_contentLayout->addWidget(m_content);
}

QWidget* DataInspectorView::makeProgress()
{
    QWidget* area = centredArea(this);
    auto* layout = new QVBoxLayout(area);
    auto* indicator = new QProgressBar(area);
    // An empty range turns the bar into a busy indicator that shows no amount.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(80, 6);
    indicator->setAccessibleName(QStringLiteral("Loading"));
    layout->addWidget(indicator, 0, Qt::AlignCenter);
    return area;
}

QWidget* DataInspectorView::makeFailure(const DataInspectorError& error)
{
    QWidget* area = centredArea(this);
    auto* layout = new QVBoxLayout(area);
    layout->addStretch(1);
    auto* symbol = SymbolTable::makeLabel(QStringLiteral("exclamationmark.triangle"), 20,
                                          Theme::color(HierarchicalStyle::secondary, palette()), area);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    // Makes up the difference between the layout's own spacing and a gap of 6; with a spacing of 9
    // it adds -3.
    layout->addSpacing(6 - layout->spacing());
    // The message can be empty, as ReadOnly returns its reason unchanged; the general sentence
    // then stands in for it.
    const QString message = error.message();
    m_contentMessage = textLabel(message.isEmpty() ? QStringLiteral("Something went wrong.") : message,
                                 Theme::font(TextStyle::caption), HierarchicalStyle::primary, area, true);
    m_contentMessage->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_contentMessage);
    layout->addStretch(1);
    return area;
}

QWidget* DataInspectorView::makeTreeArea()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_searchField =
        makeSearchField(QStringLiteral("Search keys and values"), QStringLiteral("Search keys and values"), area);
    // The text is put back before the signal is connected, so filling the new field does not count
    // as typing. m_searchText outlives the field, which is how a search survives a reload.
    m_searchField->setText(m_searchText);
    connect(m_searchField, &QLineEdit::textChanged, this, &DataInspectorView::setSearchText);
    layout->addWidget(m_searchField);

    // Gets the same set of collapsed rows as the tree view before it.
    m_treeView = new StructuredValueTreeView(m_collapsed, area);
    m_treeView->setSearchText(m_searchText);
    connect(m_treeView, &StructuredValueTreeView::editRequested, this,
            [this](const StructuredValue::Path& path, const StructuredValue& value) { beginEditing(path, value); });
    layout->addWidget(m_treeView, 1);
    rebuildTree();
    return area;
}

// Hands the view a tree together with the outline made for that same tree: m_pendingOutline for an
// edited tree, the loaded state's outline otherwise. The two have to stay a pair, because an
// outline of another tree would not describe these rows.
void DataInspectorView::rebuildTree()
{
    const auto* loaded = m_model.state().as<DataInspectorLoadState::Loaded>();
    if (!m_treeView)
        return;
    // The rows were worked out with the tree, so a big one shows at once.
    m_treeView->setTree(shownTree(), loaded && loaded->editability.isWritable,
                        m_pendingEdit ? m_pendingOutline : loaded ? loaded->outline : nullptr);
}

// The pointer is borrowed from m_pendingEdit or from the model's state and holds only until that
// one is replaced. It is null when nothing is pending and no tree is loaded, as with a database.
const StructuredValue* DataInspectorView::shownTree() const
{
    return m_pendingEdit ? m_pendingEdit.get() : loadedTree();
}

QWidget* DataInspectorView::makeSQLitePane()
{
    auto* pane = new QWidget(this);
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* sidebar = new QWidget(pane);
    sidebar->setFixedWidth(Theme::roomForText(160));
    auto* sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(0, 0, 0, 0);
    sidebarColumn->setSpacing(4);
    m_searchField = makeSearchField(QStringLiteral("Search"), QStringLiteral("Search"), sidebar);
    m_searchField->setText(m_searchText);
    connect(m_searchField, &QLineEdit::textChanged, this, &DataInspectorView::setSearchText);
    sidebarColumn->addWidget(m_searchField);
    m_tableList = new TableList(sidebar);
    m_tableList->setAccessibleName(QStringLiteral("Tables"));
    m_tableList->setSelectionMode(QAbstractItemView::SingleSelection);
    // One click can arrive through this signal and the two below. setSelectedTable() returns at
    // once for the name already chosen, so the table is shown only once.
    connect(m_tableList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { setSelectedTable(item->data(Qt::UserRole).toString()); });
    // The item is null when no row is current any more; the chosen table then stays as it is.
    connect(m_tableList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            setSelectedTable(item->data(Qt::UserRole).toString());
    });
    // Selected without a click (by assistive technology): the grid shows it all the same.
    connect(m_tableList, &QListWidget::itemSelectionChanged, this, [this] {
        if (const QList<QListWidgetItem*> selected = m_tableList->selectedItems(); !selected.isEmpty())
            setSelectedTable(selected.first()->data(Qt::UserRole).toString());
    });
    sidebarColumn->addWidget(m_tableList, 1);
    row->addWidget(sidebar, 0, Qt::AlignTop);

    m_tableDetail = new QWidget(pane);
    auto* detail = new QVBoxLayout(m_tableDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_tableDetail, 1);

    // The choice comes first, since filling the list marks its row and showSelectedTable() looks
    // it up by name.
    selectFirstTableIfNeeded();
    refillTableList();
    showSelectedTable();
    return pane;
}

// Brings the list in line with the search text and the counts known so far. If the rows already
// name the same tables in the same order, only their texts change; otherwise the list is built
// again. Without a list or a database it does nothing, so callers need not check what is on show.
void DataInspectorView::refillTableList()
{
    const SQLiteInspector::Database* database = loadedDatabase();
    if (!m_tableList || !database)
        return;
    const QList<SQLiteInspector::TableInfo> tables = SQLiteInspector::filterTables(database->tables, m_searchText);
    const auto detailOf = [](const SQLiteInspector::TableInfo& table) {
        QString detail = table.isView ? QStringLiteral("View") : QStringLiteral("Table");
        // Until its rows are counted, a table is named by its kind alone.
        if (table.rowCount)
            detail += QStringLiteral(" \u00b7 ") + QString::number(*table.rowCount) + QStringLiteral(" rows");
        return detail;
    };
    // Counts that arrive change the rows in place: the selection and a screen reader's place stay.
    bool sameTables = m_tableList->count() == tables.size();
    // Equal sizes are checked first, so the index fits both lists, and the loop stops at the first
    // difference: rows "a", "b" against tables "a", "c" end at index 1 and lead to a rebuild.
    for (int index = 0; sameTables && index < tables.size(); ++index)
        sameTables = m_tableList->item(index)->data(Qt::UserRole).toString() == tables.at(index).name;
    if (sameTables) {
        for (int index = 0; index < tables.size(); ++index) {
            QListWidgetItem* item = m_tableList->item(index);
            const QString detail = detailOf(tables.at(index));
            item->setData(Qt::AccessibleTextRole, shownName(tables.at(index).name) + QStringLiteral(", ") + detail);
            // The label is found by the object name given when the cell was built, so both places
            // must use the same "detail".
            if (QWidget* cell = m_tableList->itemWidget(item))
                if (auto* kind = cell->findChild<QLabel*>(QStringLiteral("detail")))
                    kind->setText(detail);
        }
        return;
    }
    // Clearing the list and selecting a row would otherwise be reported like a user's choice. If
    // the search hides the chosen table, no row is selected, but m_selectedTable and the grid
    // stay.
    const QSignalBlocker blocker(m_tableList);
    m_tableList->clear();
    for (const SQLiteInspector::TableInfo& table : tables) {
        auto* item = new QListWidgetItem(m_tableList);
        // Keeps the table's real name for comparing and choosing; the label shows what shownName()
        // makes of it, which need not be the same text.
        item->setData(Qt::UserRole, table.name);
        const QString detail = detailOf(table);
        item->setData(Qt::AccessibleTextRole, shownName(table.name) + QStringLiteral(", ") + detail);

        auto* cell = new QWidget(m_tableList);
        auto* lines = new QVBoxLayout(cell);
        lines->setContentsMargins(4, 3, 4, 3);
        lines->setSpacing(1);
        auto* name = textLabel(shownName(table.name), Theme::systemFont(12, FontWeight::medium),
                               HierarchicalStyle::primary, cell);
        name->setObjectName(QStringLiteral("name"));
        auto* kind = textLabel(detail, Theme::font(TextStyle::caption2), HierarchicalStyle::secondary, cell);
        kind->setObjectName(QStringLiteral("detail"));
        lines->addWidget(name);
        lines->addWidget(kind);
        // A list row does not take its size from the widget placed in it, so the cell's hint is
        // copied to the item.
        item->setSizeHint(cell->sizeHint());
        m_tableList->setItemWidget(item, cell);
        if (m_selectedTable == table.name)
            item->setSelected(true);
    }
}

// Shows the grid for the chosen table, or a hint when there is none. After it has run with a
// database on show, exactly one of m_tableView and m_contentMessage is set.
void DataInspectorView::showSelectedTable()
{
    const SQLiteInspector::Database* database = loadedDatabase();
    if (!m_tableDetail || !database)
        return;
    // The search goes through all tables of the database and not the filtered rows, so typing in
    // the search field does not take the shown table away.
    const SQLiteInspector::TableInfo* chosen = nullptr;
    if (m_selectedTable) {
        for (const SQLiteInspector::TableInfo& table : database->tables)
            if (table.name == *m_selectedTable) {
                chosen = &table;
                break;
            }
    }
    // The cast relies on makeSQLitePane(), which gives this widget a QVBoxLayout.
    auto* detail = static_cast<QVBoxLayout*>(m_tableDetail->layout());
    if (chosen) {
        if (m_contentMessage) {
            m_contentMessage->deleteLater();
            m_contentMessage = nullptr;
        }
        // An existing grid is given the new description and not replaced, which also covers row
        // counts that arrive later for the same table.
        if (m_tableView) {
            m_tableView->setTable(*chosen);
        } else {
            m_tableView = new SQLiteTableView(m_model, *chosen, m_tableDetail);
            detail->addWidget(m_tableView);
        }
        return;
    }
    // Also reached when a remembered name is missing from a reloaded database:
    // selectFirstTableIfNeeded() keeps the old name, and the lookup above finds nothing.
    if (m_tableView) {
        m_tableView->deleteLater();
        m_tableView = nullptr;
    }
    if (!m_contentMessage) {
        m_contentMessage = textLabel(QStringLiteral("Select a table."), Theme::font(TextStyle::caption),
                                     HierarchicalStyle::secondary, m_tableDetail);
        m_contentMessage->setAlignment(Qt::AlignCenter);
        m_contentMessage->setMinimumHeight(80);
        m_contentMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        detail->addWidget(m_contentMessage);
    }
}

// MARK: state

StructuredValueTreeView* DataInspectorView::treeView() const
{
    // This and the accessors below return null while their widget is not on show. Rendering the
    // content makes new widgets, so the pointers should not be kept.
    return m_treeView;
}
QLineEdit* DataInspectorView::searchField() const
{
    return m_searchField;
}
QListWidget* DataInspectorView::tableList() const
{
    return m_tableList;
}
SQLiteTableView* DataInspectorView::tableView() const
{
    return m_tableView;
}
// Either the text of a failed load or the hint to select a table.
QLabel* DataInspectorView::contentMessage() const
{
    return m_contentMessage;
}

const StructuredValue* DataInspectorView::loadedTree() const
{
    const auto* loaded = m_model.state().as<DataInspectorLoadState::Loaded>();
    return loaded ? loaded->content.tree() : nullptr;
}

const SQLiteInspector::Database* DataInspectorView::loadedDatabase() const
{
    const auto* loaded = m_model.state().as<DataInspectorLoadState::Loaded>();
    const auto* sqlite = loaded ? loaded->content.as<DataInspectorContent::SQLite>() : nullptr;
    return sqlite ? &sqlite->database : nullptr;
}

void DataInspectorView::setSearchText(const QString& text)
{
    // Also ends the round trip with the field: setText() below emits textChanged, which calls this
    // method again with the text already stored.
    if (text == m_searchText)
        return;
    m_searchText = text;
    if (m_searchField && m_searchField->text() != text)
        m_searchField->setText(text);
    if (m_treeView)
        m_treeView->setSearchText(text);
    // Does nothing while a tree is on show, so no check is needed here.
    refillTableList();
    emit rendered();
}

// Every choice of a table from the list ends here. The name is stored even when no list is on
// show, and no name clears the selection.
void DataInspectorView::setSelectedTable(const std::optional<QString>& name)
{
    if (name == m_selectedTable)
        return;
    m_selectedTable = name;
    if (m_tableList) {
        // Selecting a row emits itemSelectionChanged, which is connected back to this method; the
        // blocker keeps the loop from calling it halfway through.
        const QSignalBlocker blocker(m_tableList);
        for (int i = 0; i < m_tableList->count(); ++i) {
            QListWidgetItem* item = m_tableList->item(i);
            item->setSelected(name && item->data(Qt::UserRole).toString() == *name);
        }
    }
    showSelectedTable();
    emit rendered();
}

// Fills in a choice only when there is none, so the table chosen before a reload stays chosen. It
// sets the member directly, because makeSQLitePane() fills the list and the grid right afterwards.
void DataInspectorView::selectFirstTableIfNeeded()
{
    const SQLiteInspector::Database* database = loadedDatabase();
    if (!m_selectedTable && database && !database->tables.isEmpty())
        m_selectedTable = database->tables.first().name;
}

// Replaces the pending tree; null drops it, and the loaded tree shows again. `edited` is the path
// of the changed value, left out when the whole edit is dropped.
void DataInspectorView::setPendingEdit(std::shared_ptr<const StructuredValue> tree,
                                       std::optional<StructuredValue::Path> edited)
{
    // The old tree is held in a local until the view has its replacement, since the view was given
    // only a plain pointer to it.
    std::shared_ptr<const StructuredValue> old = std::exchange(m_pendingEdit, std::move(tree));
    std::shared_ptr<const StructuredValueOutline> oldOutline = std::move(m_pendingOutline);
    // The tree on show changes only in values: after an applied edit, or for the saved file read
    // again. A big tree is then not laid out again.
    if (m_treeView) {
        const auto* loaded = m_model.state().as<DataInspectorLoadState::Loaded>();
        // The loaded outline fits only the loaded tree. An edited tree is passed without one, and
        // the outline the view then has is fetched back below.
        m_treeView->replaceTree(shownTree(), edited, m_pendingEdit || !loaded ? nullptr : loaded->outline);
        // Kept for the edited tree's next showing (the sheet shows it again when the save reloads).
        if (m_pendingEdit)
            m_pendingOutline = m_treeView->treeModel().outline();
    }
    // Nothing shows the old tree any more; a big one takes a while to free.
    BackgroundWork::letGo(std::move(old));
    BackgroundWork::letGo(std::move(oldOutline));
    renderHeader();
    emit rendered();
}

// MARK: actions

void DataInspectorView::reload()
{
    // What is on disk, not edits made to what was there before: a later Save would write them over
    // whatever the reload found, the check that the file did not change passed by the reload itself.
    if (m_pendingEdit) {
        // Tells a save still running that its edits are out of date. If it started at 3, this
        // makes 4 and a later edit 5, so when it ends it leaves that later edit pending.
        ++m_pendingGeneration;
        setPendingEdit(nullptr);
    }
    m_model.load();
}

QCoro::Task<void> DataInspectorView::savePendingEdit()
{
    if (!m_pendingEdit)
        co_return;
    // Taken before the wait, as applyEdit() and reload() can both raise the number while the save
    // runs.
    const int generation = m_pendingGeneration;
    // The view can be destroyed during the wait; no member may be touched after it until this
    // pointer has been checked.
    const QPointer<DataInspectorView> self(this);
    // Shared, not copied: the save reads it on a worker while it still shows.
    auto saving = m_model.save(m_pendingEdit);
    const bool saved = co_await saving;
    if (!self)
        co_return;
    // A failed save keeps the edits for another try, and edits applied while it ran stay pending.
    if (saved && m_pendingGeneration == generation)
        setPendingEdit(nullptr);
}

void DataInspectorView::close()
{
    // The view does not hide itself; whoever passed the callback decides what closing means.
    if (m_onClose)
        m_onClose();
}

// No path means that nothing is being edited, so clearing it also hides the sheet. Setting a path
// does not show the sheet; beginEditing() does that.
void DataInspectorView::setEditingPath(std::optional<StructuredValue::Path> path)
{
    m_editingPath = std::move(path);
    if (!m_editingPath && m_editor && m_editor->isVisible())
        m_editor->hide();
}

void DataInspectorView::setEditingText(const QString& text)
{
    m_editingText = text;
}

void DataInspectorView::beginEditing(const StructuredValue::Path& path, const StructuredValue& value)
{
    m_editingPath = path;
    m_editingText = editText(value);
    // The sheet is made at the first edit and used again for later ones. Its callbacks read the
    // path and text members when they run, so they suit whichever value is being edited.
    if (!m_editor) {
        m_editor = new ValueEditorSheet(
            ValueEditorSheet::Actions{.onTextChange = [this](const QString& text) { setEditingText(text); },
                                      .onApply = [this] { applyEdit(); },
                                      .onCancel =
                                          [this] {
                                              cancelEditing();
                                          }},
            this);
    }
    // The key as its row shows it: the dictionary key, the array index, or the root.
    QString key = QStringLiteral("(root)");
    // The path ["users", 2] shows "[2]" and ["users", "name"] shows "name". An empty path has no
    // last step and keeps "(root)".
    if (!path.empty())
        key = path.back().asKey() ? *path.back().asKey() : u'[' + QString::number(*path.back().asIndex()) + u']';
    m_editor->present(m_editingText, key);
}

void DataInspectorView::cancelEditing()
{
    setEditingPath(std::nullopt);
}

// Parses the typed text as the kind of value it replaces and puts the result into a new tree. If
// the path is gone or the text does not parse, the trees stay as they were; the sheet closes in
// every case.
void DataInspectorView::applyEdit()
{
    if (!m_editingPath) {
        setEditingPath(std::nullopt);
        return;
    }
    // Starts from the pending tree if there is one, so a second edit adds to the first and does
    // not undo it.
    const StructuredValue* base = m_pendingEdit ? m_pendingEdit.get() : loadedTree();
    if (!base) {
        setEditingPath(std::nullopt);
        return;
    }
    // The present value supplies the kind: over the integer 5, "7" becomes the integer 7, while
    // "abc" gives nothing and so no edit.
    const std::optional<StructuredValue> current = value(*m_editingPath, *base);
    const std::optional<StructuredValue> typed = current ? parseEditedText(m_editingText, *current) : std::nullopt;
    std::optional<StructuredValue> edited = typed ? base->replacing(*m_editingPath, *typed) : std::nullopt;
    // Copied, because the next line clears m_editingPath and the path is still needed to tell the
    // view what changed.
    const StructuredValue::Path path = *m_editingPath;
    setEditingPath(std::nullopt);
    if (!edited)
        return;
    // A save that is writing the earlier tree then finds another number and leaves this edit
    // pending.
    ++m_pendingGeneration;
    setPendingEdit(std::make_shared<const StructuredValue>(std::move(*edited)), path);
}

// MARK: value text

QString DataInspectorView::editText(const StructuredValue& value)
{
    if (const QString* text = value.asString())
        return *text;
    if (const std::int64_t* number = value.asInteger())
        return QString::number(*number);
    if (const double* number = value.asReal())
        return NumberText::doubleText(*number);
    if (const bool* flag = value.asBoolean())
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // Kinds without a text form give an empty string, and parseEditedText() refuses them too.
    return {};
}

std::optional<StructuredValue> DataInspectorView::parseEditedText(const QString& text, const StructuredValue& like)
{
    // An edit keeps the kind of the old value: "1" becomes the string "1", the integer 1, the real
    // 1 or true, depending on `like`.
    switch (like.kind()) {
    case StructuredValue::Kind::string:
        // Any text is a valid string, the empty one included, so this case can't fail.
        return StructuredValue::string(text);
    case StructuredValue::Kind::integer:
        if (const auto number = NumberText::parseInteger(text))
            return StructuredValue::integer(*number);
        return std::nullopt;
    case StructuredValue::Kind::real:
        if (const auto number = NumberText::parseDouble(text))
            return StructuredValue::real(*number);
        return std::nullopt;
    case StructuredValue::Kind::boolean: {
        // Case is ignored but spaces are not removed: "YES" is true, while " yes" is refused.
        const QString word = text.toLower();
        if (word == u"true" || word == u"1" || word == u"yes")
            return StructuredValue::boolean(true);
        if (word == u"false" || word == u"0" || word == u"no")
            return StructuredValue::boolean(false);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Returns a copy, so the result does not depend on how long the tree lives; it is empty when the
// path leads nowhere.
std::optional<StructuredValue> DataInspectorView::value(const StructuredValue::Path& path, const StructuredValue& tree)
{
    if (const StructuredValue* found = tree.valueAt(path))
        return *found;
    return std::nullopt;
}

} // namespace quorvel

#include "moc_DataInspectorView.cpp"

/*
 * Shows the rows of one database table in a grid and adds to them page by page. loadPage asks the
 * view model for the rows from m_offset on, appends them to m_rows, hands them to the Qt model
 * behind the grid and ends in render, which sets the error line and the button from the current
 * state. A table with another name raises m_tableGeneration and starts again at offset 0, and a
 * page that arrives under an older generation is dropped. While m_isLoadingMore is set, loadMore
 * returns at once.
 */
#include "tools/data-inspector/SQLiteTableView.h"

#include "ui-kit/MonospacedFont.h"

#include "platform/Overloaded.h"

#include "tools/data-inspector/DataInspectorViewModel.h"
#include "values/NumberText.h"

#include "ui-kit/AccessibleGrid.h"
#include "ui-kit/ControlTab.h"
#include "ui-kit/RowDelegate.h"
#include "ui-kit/RowFocusMark.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// Added after the 480 pixel cap in loadPage, so a column gets at most 492 pixels there.
constexpr int columnSpacing = 12;
constexpr int rowSpacing = 3;

QFont monospaced(qreal pixelSize)
{
    return monospacedFont(qRound(pixelSize));
}

// Replaces one character by one, so the length stays the same and "\r\n" becomes two spaces. The
// text is taken by value, which leaves the caller's string with its line breaks.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return text;
}

// Draws the cells as the grid would and outlines the keyboard's current cell while the grid has
// the focus; the style's own mark is a faint dotted line.
class CellDelegate : public RowDelegate {
public:
    using RowDelegate::RowDelegate;

protected:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The copy loses the focus flag, so the base class paints the cell as unfocused; the
        // untouched option still tells below whether to outline it.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_HasFocus;
        RowDelegate::paintRow(painter, plain, index);
        // The grid passes the state only while it has the focus.
        if (option.state & QStyle::State_HasFocus)
            RowFocusMark::paint(*painter, QRectF(option.rect), 3, option.palette);
    }
};

} // namespace

// The loaded rows as the grid reads them: column names as the header, cell texts as the cells.
class SQLiteRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The old rows go in the same reset as the old columns, else cells of one table could be read
    // under the header of another.
    void setColumns(QStringList columns)
    {
        beginResetModel();
        m_columns = std::move(columns);
        m_rows.clear();
        endResetModel();
    }
    void setRows(const SQLiteInspector::Page& rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // A further page: the rows shown stay, and so do the grid's current row and place.
    void appendRows(const SQLiteInspector::Page& rows)
    {
        // Without new rows the range below would end before it starts: with 200 rows shown it
        // would be 200 to 199. With 50 new ones it is 200 to 249.
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
        m_rows.append(rows);
        endInsertRows();
    }

    // A table model is flat, so a valid parent (a cell) has no rows or columns below it.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const SQLiteInspector::Row& row = m_rows[index.row()];
        // A row with fewer cells than there are columns reads as blank in the rest.
        if (index.column() >= row.size())
            return {};
        if (role == Qt::DisplayRole)
            return oneLine(SQLiteTableView::cellText(row[index.column()]));
        if (role == Qt::ToolTipRole) {
            const QString text = SQLiteTableView::cellText(row[index.column()]);
            // Only texts over 40 characters get a tooltip, cut to 2000. It skips oneLine, so line
            // breaks show here though the cell has none.
            return text.size() > 40 ? QVariant(text.left(2000)) : QVariant();
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
            return m_columns[section];
        return {};
    }

private:
    QStringList m_columns;
    SQLiteInspector::Page m_rows;
};

SQLiteTableView::SQLiteTableView(DataInspectorViewModel& model, SQLiteInspector::TableInfo table, QWidget* parent)
    : QWidget(parent), m_model(model), m_table(std::move(table))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Parented to the view because setModel does not take ownership; the same goes for the
    // delegate below.
    m_rowsModel = new SQLiteRowsModel(this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_rowsModel);
    m_grid->setAccessibleName(QStringLiteral("Rows"));
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    // The keyboard walks the cells with the arrows, so that rows past the first screen can be read;
    // Tab leaves the grid as it leaves any list, else nothing after it (Load More) could be reached.
    m_grid->setFocusPolicy(Qt::StrongFocus);
    m_grid->setTabKeyNavigation(false);
    ControlTab::leaves(m_grid);
    m_grid->setItemDelegate(new CellDelegate(m_grid));
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setFont(monospaced(11));
    m_grid->verticalHeader()->hide();
    // Row height comes from the font plus rowSpacing and not from the contents, so rows need no
    // measuring as pages arrive.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(monospaced(11)).height() + rowSpacing);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setFont(Theme::systemFont(11, FontWeight::semibold));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    installAccessibleGrid(m_grid);
    column->addWidget(m_grid, 1);

    m_errorLine = new WrappingLabel(QString(), this);
    m_errorLine->setFont(Theme::font(TextStyle::caption2));
    QPalette errorPalette = m_errorLine->palette();
    errorPalette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::secondary, palette()));
    m_errorLine->setPalette(errorPalette);
    column->addWidget(m_errorLine);

    m_loadMore = new QPushButton(QStringLiteral("Load More"), this);
    m_loadMore->setFont(Theme::font(TextStyle::caption));
    // In a dialog, Enter pressed elsewhere must not load a page.
    m_loadMore->setAutoDefault(false);
    m_loadMore->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { loadMore(); });
    column->addWidget(m_loadMore, 0, Qt::AlignLeft);

    // Last, because the load renders at once and render uses the model, the grid, the error line
    // and the button.
    startFirstLoad();
}

SQLiteTableView::~SQLiteTableView() = default;

void SQLiteTableView::setTable(SQLiteInspector::TableInfo table)
{
    // Compared before the move below, which may leave table.name empty.
    const bool isAnother = table.name != m_table.name;
    m_table = std::move(table);
    if (isAnother)
        startFirstLoad();
    else
        render();
}

void SQLiteTableView::startFirstLoad()
{
    // Raised before loadPage takes its copy, so a read still running for the earlier table no
    // longer matches. This path does not look at m_isLoadingMore: a new table starts loading even
    // while the old one is being read.
    ++m_tableGeneration;
    QStringList columns;
    for (const SQLiteInspector::ColumnInfo& info : m_table.columns)
        columns << info.name;
    m_rowsModel->setColumns(columns);
    m_rows.clear();
    m_offset = 0;
    // The error of the table before stays until this page load ends.
    loadPage();
}

QCoro::Task<void> SQLiteTableView::loadMore()
{
    // A second read from the same m_offset would append the same rows twice.
    if (m_isLoadingMore)
        co_return;
    auto loading = loadPage();
    co_await loading;
}

// Runs up to the co_await on the caller's stack, then goes on when the page arrives. In between,
// the user may switch tables or close the view, so no member may be touched after the wait until
// both have been checked.
QCoro::Task<void> SQLiteTableView::loadPage()
{
    m_isLoadingMore = true;
    render();
    const int generation = m_tableGeneration;
    const QPointer<SQLiteTableView> self(this);
    auto reading = m_model.loadRows(m_table.name, m_offset);
    auto page = co_await reading;
    // A page of a table no longer shown, or of a view gone away, changes nothing.
    if (!self || generation != m_tableGeneration)
        co_return;
    // The row count before this page, and so the index of its first row; 0 marks a first page.
    const int firstNew = int(m_rows.size());
    if (page) {
        m_rows.append(*page);
        m_offset += page->size();
        m_loadError.reset();
        if (!page->isEmpty() && firstNew > 0) {
            m_rowsModel->appendRows(*page);
        } else if (!page->isEmpty()) {
            m_rowsModel->setRows(m_rows);
            m_grid->resizeColumnsToContents();
            // Widths are set with the first rows only, so later pages do not shift the columns. A
            // column measured at 100 pixels becomes 112, one at 900 becomes 492.
            for (int i = 0; i < m_rowsModel->columnCount(); ++i)
                m_grid->setColumnWidth(i, qMin(m_grid->columnWidth(i), 480) + columnSpacing);
        }
    } else {
        // m_offset stays as it was, so the next attempt asks for the same page.
        m_loadError = page.error();
    }
    m_isLoadingMore = false;
    // Load More goes with the last page: the keyboard it had goes on to the first row that page
    // brought, where the reading goes on.
    const bool hadKeyboard = m_loadMore->hasFocus();
    render();
    if (hadKeyboard && !m_loadMore->isVisible() && firstNew > 0 && firstNew < m_rowsModel->rowCount()) {
        // Without a current cell the column is -1, which becomes the first column.
        const QModelIndex next = m_rowsModel->index(firstNew, std::max(0, m_grid->currentIndex().column()));
        m_grid->setCurrentIndex(next);
        m_grid->scrollTo(next);
        m_grid->setFocus(Qt::OtherFocusReason);
    }
}

void SQLiteTableView::render()
{
    // With no rows the reset drops what the grid showed, and the columns are fitted to their
    // headers.
    if (m_rows.isEmpty()) {
        m_rowsModel->setRows(m_rows);
        m_grid->resizeColumnsToContents();
    }
    if (m_loadError) {
        const QString message = m_loadError->message();
        m_errorLine->setText(message.isEmpty() ? QStringLiteral("Load failed.") : message);
    }
    m_errorLine->setVisible(m_loadError.has_value());
    // Before the rows are counted, the first page loading and a full page tell that more may follow.
    const bool mayHaveMore = m_offset == 0 ? m_isLoadingMore : m_offset % DataInspectorViewModel::pageSize == 0;
    // A known row count decides alone: 200 rows loaded of 200 hide the button, 200 of 201 keep it.
    // Otherwise the offset decides; with pages of 100, an offset of 237 means the last page was
    // short and nothing follows.
    m_loadMore->setVisible(m_table.rowCount ? m_offset < *m_table.rowCount : mayHaveMore);
    m_loadMore->setText(m_isLoadingMore ? QStringLiteral("Loading\u2026") : QStringLiteral("Load More"));
    m_loadMore->setAccessibleName(m_loadMore->text());
    m_loadMore->setEnabled(!m_isLoadingMore);
    emit pageStateChanged();
}

// Each alternative of the cell's variant needs a lambda that accepts it, else std::visit does not
// compile.
QString SQLiteTableView::cellText(const SQLiteInspector::CellValue& cell)
{
    using Cell = SQLiteInspector::CellValue;
    return std::visit(Overloaded{
                          [](std::int64_t v) { return QString::number(v); },
                          [](double v) { return NumberText::doubleText(v); },
                          [](const QString& v) { return v; },
                          [](const Cell::Blob& v) {
                              // A preview as long as the blob is the whole blob: the bytes 01 02
                              // ff give "<3 bytes: 0102ff>" and an empty blob gives "<0 bytes: >".
                              // A shorter preview is left out, so that part of a blob is not taken
                              // for all of it.
                              if (v.preview.size() >= v.fullSize)
                                  return u'<' + QString::number(v.fullSize) + QStringLiteral(" bytes: ")
                                      + QString::fromLatin1(v.preview.toHex()) + u'>';
                              return u'<' + QString::number(v.fullSize) + QStringLiteral(" bytes>");
                          },
                          [](const Cell::Null&) { return QStringLiteral("NULL"); },
                          [](const Cell::LongText& v) {
                              return u'<' + QString::number(v.fullSize) + QStringLiteral(" bytes>");
                          },
                      },
                      cell.value);
}

} // namespace quorvel

#include "moc_SQLiteTableView.cpp"

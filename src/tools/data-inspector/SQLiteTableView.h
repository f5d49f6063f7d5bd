#pragma once

#include "tools/data-inspector/DataInspectorError.h"
#include "tools/data-inspector/SQLiteInspector.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace quorvel {

class DataInspectorViewModel;
class SQLiteRowsModel;

// The rows of one table or view of an inspected database: a grid under a header of column names,
// loaded page by page through the inspector model, with "Load More" until every row the table
// reported is on screen. A failed page keeps the rows shown and adds the error under the grid.
class SQLiteTableView : public QWidget {
    Q_OBJECT
public:
    SQLiteTableView(DataInspectorViewModel& model, SQLiteInspector::TableInfo table, QWidget* parent = nullptr);
    ~SQLiteTableView() override;

    const SQLiteInspector::TableInfo& table() const { return m_table; }
    // Shows another table: a new table (by name) empties the grid and loads its first page; pages
    // still loading for the one before are dropped when they arrive.
    void setTable(SQLiteInspector::TableInfo table);

    const SQLiteInspector::Page& rows() const { return m_rows; }
    std::int64_t offset() const { return m_offset; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<DataInspectorError>& loadError() const { return m_loadError; }

    QTableView* grid() const { return m_grid; }
    QLabel* errorLine() const { return m_errorLine; }
    QPushButton* loadMoreButton() const { return m_loadMore; }

    // Loads the next page (the button's action).
    QCoro::Task<void> loadMore();

    // The text of a cell: decimal integers, the shortest round-trip text of a real, the text
    // itself, "NULL", and a blob as "<size bytes: hex>" when its whole content is in the preview,
    // else "<size bytes>", as a text too long to keep.
    static QString cellText(const SQLiteInspector::CellValue& cell);

signals:
    // After every change of the rows, the loading flag or the error.
    void pageStateChanged();

private:
    QCoro::Task<void> loadPage();
    void startFirstLoad();
    void render();

    DataInspectorViewModel& m_model;
    SQLiteInspector::TableInfo m_table;
    SQLiteInspector::Page m_rows;
    std::int64_t m_offset = 0;
    bool m_isLoadingMore = false;
    std::optional<DataInspectorError> m_loadError;
    // Raised with every new table: a page read for an earlier one is dropped.
    int m_tableGeneration = 0;

    SQLiteRowsModel* m_rowsModel = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_errorLine = nullptr;
    QPushButton* m_loadMore = nullptr;
};

} // namespace quorvel

#pragma once

#include "tools/data-inspector/DataInspectorViewModel.h"
#include "values/StructuredValue.h"
#include "tools/data-inspector/StructuredValueRow.h"
#include "ui-kit/ElidedLabel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class SQLiteTableView;
class StructuredValueTreeView;
class ValueEditorSheet;

// The Data Inspector sheet for one file of an app's container. It loads the file when it first
// shows and renders the model's state: a progress indicator (while the model reads the file on a
// worker thread, so the sheet stays responsive and Close works), a failure, a searchable value
// tree (property lists and JSON) or a searchable table list beside the rows of the chosen table
// (databases). Values edited in the value editor collect in a pending tree, which shares with the
// loaded one all the edits left alone; Save hands it to the model, and a save that fails keeps it.
//
// Its presenter (the Sandbox browser) owns the model and shows this as a sheet.
class DataInspectorView : public QWidget {
    Q_OBJECT
public:
    DataInspectorView(DataInspectorViewModel& model, std::function<void()> onClose, QWidget* parent = nullptr);
    ~DataInspectorView() override;

    DataInspectorViewModel& model() const { return m_model; }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const std::optional<StructuredValue::Path>& editingPath() const { return m_editingPath; }
    const QString& editingText() const { return m_editingText; }
    void setEditingText(const QString& text);
    // The edited tree while edits are not saved; null otherwise.
    const StructuredValue* pendingEdit() const { return m_pendingEdit.get(); }
    const std::optional<QString>& selectedTable() const { return m_selectedTable; }
    void setSelectedTable(const std::optional<QString>& name);

    // The header's actions.
    void reload();
    QCoro::Task<void> savePendingEdit();
    void close();
    // The value editor: opened for a row's path and value, closed by Cancel, Apply or dismissal.
    void beginEditing(const StructuredValue::Path& path, const StructuredValue& value);
    void cancelEditing();
    void applyEdit();
    // Chooses the database's first table when none is chosen.
    void selectFirstTableIfNeeded();

    // The text the editor starts with: a string itself, decimal integers, the shortest round-trip
    // text of a real, "true" or "false"; empty for every other kind.
    static QString editText(const StructuredValue& value);
    // The typed text read as a value of the same kind as `like`, or nothing when it is not one.
    static std::optional<StructuredValue> parseEditedText(const QString& text, const StructuredValue& like);
    // The value at a path of a tree, or nothing.
    static std::optional<StructuredValue> value(const StructuredValue::Path& path, const StructuredValue& tree);

    // What tests and the presenter look at.
    QLabel* titleLabel() const { return m_title; }
    QLabel* formatLabel() const { return m_formatLine; }
    QToolButton* reloadButton() const { return m_reload; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    // Present only while the matching content shows.
    StructuredValueTreeView* treeView() const;
    QLineEdit* searchField() const;
    QListWidget* tableList() const;
    SQLiteTableView* tableView() const;
    QLabel* contentMessage() const;
    QLabel* reasonLabel() const { return m_reason; }
    ValueEditorSheet* editorSheet() const { return m_editor; }

signals:
    // After every render of the sheet.
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderHeader();
    void renderContent();
    void clearContent();
    QWidget* makeProgress();
    QWidget* makeFailure(const DataInspectorError& error);
    QWidget* makeTreeArea();
    QWidget* makeSQLitePane();
    void rebuildTree();
    // The tree on show: the pending edit when there is one, else the loaded content's.
    const StructuredValue* shownTree() const;
    void refillTableList();
    void showSelectedTable();
    // `edited` names the one leaf an applied edit changed.
    void setPendingEdit(std::shared_ptr<const StructuredValue> tree, std::optional<StructuredValue::Path> edited = {});
    void setEditingPath(std::optional<StructuredValue::Path> path);
    const StructuredValue* loadedTree() const;
    const SQLiteInspector::Database* loadedDatabase() const;

    DataInspectorViewModel& m_model;
    std::function<void()> m_onClose;
    bool m_hasAppeared = false;

    QString m_searchText;
    std::optional<StructuredValue::Path> m_editingPath;
    QString m_editingText;
    // Shared with a save that writes it on a worker.
    std::shared_ptr<const StructuredValue> m_pendingEdit;
    std::shared_ptr<const StructuredValueOutline> m_pendingOutline;
    int m_pendingGeneration = 0; // raised by every applied edit
    std::optional<QString> m_selectedTable;

    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_formatLine = nullptr;
    QToolButton* m_reload = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_reason = nullptr;

    StructuredValueRow::CollapsedPlaces m_collapsed;
    QPointer<StructuredValueTreeView> m_treeView;
    QPointer<QLineEdit> m_searchField;
    QPointer<QListWidget> m_tableList;
    QPointer<QWidget> m_tableDetail;
    QPointer<SQLiteTableView> m_tableView;
    QPointer<QLabel> m_contentMessage;
    ValueEditorSheet* m_editor = nullptr;
};

} // namespace quorvel

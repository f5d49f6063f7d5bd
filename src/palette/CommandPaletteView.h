#pragma once

#include "tools/CommandAction.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class CommandEnvironmentProviding;
class CommandPaletteViewModel;
struct CommandEntry;

// The palette's content: the search field, a divider, and the commands the view model shows for
// the query, or a short empty-state message. Up and Down move the selection, Return or a click
// runs the selected command, and the palette closes after it ran unless it was refused as
// unavailable or failed; a failure's reason shows in place of the rows until the query changes.
// It holds no command logic of its own. Escape belongs to the panel.
class CommandPaletteView : public QWidget {
    Q_OBJECT
public:
    CommandPaletteView(CommandEnvironmentProviding& environment, CommandPaletteViewModel& viewModel,
                       std::function<void()> onDismiss, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_searchField; }
    // The label a screen reader reads for a command's row.
    static QString accessibilityLabel(const CommandAction& action);

    // Runs the selection (Return); a click first selects its row.
    void runSelected();
    void rowClicked(const CommandActionID& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void showRows(const QList<CommandEntry>& entries);
    void scrollToSelection();

    CommandEnvironmentProviding& m_environment;
    CommandPaletteViewModel& m_viewModel;
    std::function<void()> m_onDismiss;
    QLineEdit* m_searchField = nullptr;
    QStackedWidget* m_results = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyMessage = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<QPointer<QWidget>> m_rows;
    QList<CommandActionID> m_rowIDs;
};

} // namespace quorvel

#pragma once

#include "tools/workspaces/Workspace.h"
#include "tools/workspaces/WorkspaceRestore.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;

namespace quorvel {

// One saved workspace in the list: its name with the active mark, its target, its dashboard tools,
// the warnings of its plan and its actions. Holds no state; the list makes it afresh and decides
// what the actions do.
class WorkspaceRowView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Starts the open; the row does not wait for it.
        std::function<void()> onOpen;
        std::function<void()> onEdit;
        std::function<void()> onDuplicate;
        std::function<void()> onDelete;
    };

    WorkspaceRowView(const Workspace& workspace, bool isActive, bool isOpening,
                     const std::optional<WorkspaceRestorePlan>& plan, Actions actions, QWidget* parent = nullptr);

    const QUuid& workspaceID() const { return m_id; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* duplicateButton() const { return m_duplicate; }
    QPushButton* deleteButton() const { return m_delete; }
    // Present exactly while the workspace is opening.
    QProgressBar* progress() const { return m_progress; }

    // The dashboard line's text: the tools' titles joined with " · ".
    static QString dashboardLine(const QList<EdgeTool>& tools);

private:
    QUuid m_id;
    QPushButton* m_open = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace quorvel

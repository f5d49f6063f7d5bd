#pragma once

#include "tools/workspaces/WorkspaceRestore.h"

#include <QString>
#include <QWidget>

namespace quorvel {

// The sentence of a reason a workspace cannot be opened.
QString blockingReasonMessage(const WorkspaceBlockingReason& reason);
// The sentence of something that will not be restored exactly; empty for an exact match.
QString warningMessage(const WorkspaceWarning& warning);

// A plan's blocking reason in red, then its warnings in orange, in the order resolution gave them.
class WorkspacePlanWarningsView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspacePlanWarningsView(const WorkspaceRestorePlan& plan, QWidget* parent = nullptr);

    // The lines, top to bottom.
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace quorvel

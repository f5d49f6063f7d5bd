#pragma once

#include "toolbar/EdgeTool.h"
#include "toolbar/WorkspaceDashboardPresentation.h"

#include "ui-kit/SecondaryIconButton.h"

#include <QAction>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace quorvel {

class ToolPanelThemedChrome;
class ToolbarEnvironment;

// The tool panel's header: what is shown, Back from a workspace dashboard, Reattach while the
// panel is detached, and Close. Dragging it moves the panel window; a click without a move does not.
class ToolPanelHeader : public QWidget {
    Q_OBJECT
public:
    ToolPanelHeader(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QString shownSymbol() const { return m_symbolName; }
    SecondaryIconButton* backButton() const { return m_back; }
    SecondaryIconButton* reattachButton() const { return m_reattach; }
    SecondaryIconButton* closeButton() const { return m_close; }
    // The context menu's items for the current state.
    QList<QAction*> contextMenuActions();

    void render();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    EdgeTool m_tool;
    ToolbarEnvironment& m_environment;
    QHBoxLayout* m_row = nullptr;
    QPointer<SecondaryIconButton> m_back;
    QLabel* m_symbol = nullptr;
    QString m_symbolName;
    QLabel* m_title = nullptr;
    QPointer<SecondaryIconButton> m_reattach;
    SecondaryIconButton* m_close = nullptr;
    QAction* m_reattachAction = nullptr;
    // Where the left button went down, until the pointer has moved far enough to count as a drag.
    std::optional<QPointF> m_pressedAt;
    std::optional<QPointF> m_dragStart;
};

// Everything the tool panel window shows: the themed chrome with the header and, below it, the
// open tool's view, or for the Workspaces tool with an open workspace its dashboard.
class ToolPanelContentView : public QWidget {
    Q_OBJECT
public:
    ToolPanelContentView(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent = nullptr);

    EdgeTool tool() const { return m_tool; }
    ToolPanelThemedChrome* chrome() const { return m_chrome; }
    ToolPanelHeader* header() const { return m_header; }
    // The tool's view or the dashboard shown now.
    QWidget* content() const;
    bool showsDashboard() const { return m_shownDashboard.has_value(); }

signals:
    // The content was made anew (a dashboard opened or closed) while the keyboard was in the old one.
    void contentReplacedWithKeyboard(QWidget* content);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* makeContent(QWidget* parent);
    // The panel window reads as what it shows: the tool, or the workspace of its dashboard.
    void nameWindow();

    EdgeTool m_tool;
    ToolbarEnvironment& m_environment;
    ToolPanelThemedChrome* m_chrome = nullptr;
    ToolPanelHeader* m_header = nullptr;
    std::optional<WorkspaceDashboardPresentation> m_shownDashboard;
};

} // namespace quorvel

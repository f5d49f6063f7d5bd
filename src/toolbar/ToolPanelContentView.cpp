/*
 * Builds the inside of the tool panel window: a header that also serves as the drag handle, and
 * below it a tool's view or a workspace dashboard. A panel state change reaches
 * ToolPanelContentView::render(), which refreshes the header and then replaces the content if the
 * dashboard differs from m_shownDashboard. That member drives the choice of content and the
 * window's accessible name, so it is updated before either is made. Header buttons change nothing
 * here directly; they call the environment, whose state render() reads back.
 */
#include "toolbar/ToolPanelContentView.h"

#include "toolbar/QuorvelPanelTheme.h"
#include "toolbar/ToolContentView.h"
#include "toolbar/ToolPanelThemedChrome.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarSymbol.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace quorvel {
namespace {

std::optional<WorkspaceDashboardPresentation> dashboardFor(EdgeTool tool, const ToolbarEnvironment& environment)
{
    // A dashboard counts only for the Workspaces tool.
    if (tool != EdgeTool::workspaces)
        return std::nullopt;
    return environment.workspaceDashboard();
}

} // namespace

ToolPanelHeader::ToolPanelHeader(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_environment(environment)
{
    setObjectName(QStringLiteral("toolPanelHeader"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 12, 12, 12);

    m_back = new SecondaryIconButton(
        QStringLiteral("chevron.backward"), QStringLiteral("Back to Workspaces"), QuorvelActionRole::secondary,
        [this] {
            // Copied before closing, because the workspace's id is still needed afterwards to find
            // its row.
            const std::optional<WorkspaceDashboardPresentation> dashboard = dashboardFor(m_tool, m_environment);
            m_environment.closeWorkspaceDashboard();
            // Back goes with the dashboard: the keyboard goes to the workspace's row in the list.
            if (dashboard)
                FocusReturn::handToRow(window(), dashboard->workspaceID.toString());
        },
        this);
    m_row->addWidget(m_back);
    m_symbol = new QLabel(this);
    m_symbol->setFont(SymbolTable::font(Theme::scaled(ToolbarSymbol::pixelSize(13))));
    m_row->addWidget(m_symbol);
    // A long workspace name gives way at its end, the whole name in the tool tip.
    m_title = new ElidedLabel(QString(), Qt::ElideRight, this);
    m_title->setObjectName(QStringLiteral("toolPanelTitle"));
    m_title->setFont(Theme::font(TextStyle::headline));
    m_title->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_title, 1);
    m_reattach = new SecondaryIconButton(
        QStringLiteral("pin"), QStringLiteral("Reattach to Quorvel"), QuorvelActionRole::secondary,
        [this] { m_environment.reattachToolPanel(); }, this);
    m_row->addWidget(m_reattach);
    m_close = new SecondaryIconButton(
        QStringLiteral("xmark.circle.fill"), QStringLiteral("Close"), QuorvelActionRole::secondary,
        [this] { m_environment.closeTool(); }, this);
    // Closing discards the panel: the keyboard never falls to it by itself.
    FocusReturn::markDestructive(m_close);
    m_row->addWidget(m_close);

    // Created once and owned by the header, so the same action can be handed to a new menu on each
    // right click.
    m_reattachAction = new QAction(QStringLiteral("Reattach to Quorvel"), this);
    connect(m_reattachAction, &QAction::triggered, this, [this] { m_environment.reattachToolPanel(); });
    render();
}

// Reads all it shows from the environment, so it can be called at any time and repeated without
// harm; the constructor calls it for the first state and ToolPanelContentView::render() for later
// ones.
void ToolPanelHeader::render()
{
    const std::optional<WorkspaceDashboardPresentation> dashboard = dashboardFor(m_tool, m_environment);
    m_back->setVisible(dashboard.has_value());
    m_symbolName = dashboard ? QStringLiteral("square.grid.2x2") : symbolName(m_tool);
    m_symbol->setText(SymbolTable::text(m_symbolName));
    // The workspace's name stays on one line.
    const QString text = dashboard ? dashboard->workspaceName : title(m_tool);
    m_title->setText(text);
    m_reattach->setVisible(m_environment.isToolPanelDetached());
}

QList<QAction*> ToolPanelHeader::contextMenuActions()
{
    if (!m_environment.isToolPanelDetached())
        return {};
    return {m_reattachAction};
}

void ToolPanelHeader::contextMenuEvent(QContextMenuEvent* event)
{
    const QList<QAction*> actions = contextMenuActions();
    if (actions.isEmpty())
        return;
    // The menu lives on the stack and does not own the actions added to it, so the reattach action
    // survives when the menu goes. exec() blocks until the menu closes.
    QMenu menu;
    menu.addActions(actions);
    menu.exec(event->globalPos());
}

void ToolPanelHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Nothing moves yet: a window manager asked to move on a press already released (a tap) would
    // take the pointer and move the panel with no button held.
    m_pressedAt = event->globalPosition();
    // A leftover offset from an earlier drag would make the next move event shift the window at
    // once, without the distance check.
    m_dragStart.reset();
}

void ToolPanelHeader::mouseMoveEvent(QMouseEvent* event)
{
    // Set only when the header moves the window itself. It holds the pointer's offset inside the
    // window, so the window's new position is the pointer minus this offset.
    if (m_dragStart) {
        window()->move((event->globalPosition() - *m_dragStart).toPoint());
        return;
    }
    if (!m_pressedAt || !event->buttons().testFlag(Qt::LeftButton))
        return;
    // The distance is the sum of the horizontal and vertical parts. With a drag distance of 10, a
    // move of (6, 3) gives 9 and still counts as a click, while (6, 4) gives 10 and starts the
    // drag.
    if ((event->globalPosition() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // The pointer moved with the button held: the window manager moves the window where it can,
    // otherwise the header follows the pointer.
    const QPointF pressedAt = *std::exchange(m_pressedAt, std::nullopt);
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    // The offset is measured from the press, not from the current pointer, so the distance spent
    // on reaching the threshold is not lost. A press at (500, 300) on a window at (450, 280) gives
    // (50, 20); with the pointer at (512, 300) the window goes to (462, 280).
    m_dragStart = pressedAt - QPointF(window()->pos());
    window()->move((event->globalPosition() - *m_dragStart).toPoint());
}

void ToolPanelHeader::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedAt.reset();
    m_dragStart.reset();
    QWidget::mouseReleaseEvent(event);
}

ToolPanelContentView::ToolPanelContentView(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_tool(tool), m_environment(environment)
{
    setObjectName(QStringLiteral("toolPanelContent"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_chrome = new ToolPanelThemedChrome(QuorvelPanelTheme::toolPanel(), this);
    m_header = new ToolPanelHeader(tool, environment, m_chrome->headerSlot());
    m_chrome->setHeader(m_header);
    // Must be set before makeContent(), which reads it to choose between the dashboard and the
    // tool's view.
    m_shownDashboard = dashboardFor(tool, environment);
    m_chrome->setContent(makeContent(m_chrome->contentSlot()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chrome);
    environment.observePanelState(this, [this] { render(); });
}

QWidget* ToolPanelContentView::content() const
{
    return m_chrome->content();
}

// Builds from m_shownDashboard rather than asking the environment again, so the content matches
// what render() compared. It does not return null: a dashboard the environment cannot make is
// replaced by an empty state.
QWidget* ToolPanelContentView::makeContent(QWidget* parent)
{
    if (m_shownDashboard) {
        if (QWidget* view = m_environment.makeWorkspaceDashboardView(*m_shownDashboard, parent))
            return view;
        return new EmptyStateView(EmptyStateKind::unavailable, QStringLiteral("Workspaces are not available yet"),
                                  std::nullopt, symbolName(EdgeTool::workspaces), std::nullopt, parent);
    }
    return new ToolContentView(m_tool, m_environment, parent);
}

void ToolPanelContentView::render()
{
    m_header->render();
    // The content is built again only when what it shows changes, so a tool's view keeps its state.
    const std::optional<WorkspaceDashboardPresentation> dashboard = dashboardFor(m_tool, m_environment);
    // Also ends here when both are empty, which is the case for every tool other than Workspaces.
    if (dashboard == m_shownDashboard)
        return;
    m_shownDashboard = dashboard;
    nameWindow();
    QWidget* old = content();
    const QWidget* focused = QApplication::focusWidget();
    // Must be worked out before setContent(), which hides the old widget and so takes the focus
    // away from it. The old view itself counts as well as anything inside it.
    const bool hadKeyboard = focused && old && (focused == old || old->isAncestorOf(focused));
    m_chrome->setContent(makeContent(m_chrome->contentSlot()));
    // Sent after the swap, so content() is already the new widget and a receiver can give it the
    // keyboard.
    if (hadKeyboard)
        emit contentReplacedWithKeyboard(content());
}

void ToolPanelContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is named on showing because this view may be placed in its panel after
    // construction; render() covers later changes.
    nameWindow();
}

void ToolPanelContentView::nameWindow()
{
    // Without a parent this view is its own window, and then there is no panel to name.
    if (QWidget* panel = window(); panel != this)
        panel->setAccessibleName(m_shownDashboard ? m_shownDashboard->workspaceName : title(m_tool));
}

} // namespace quorvel

#include "moc_ToolPanelContentView.cpp"

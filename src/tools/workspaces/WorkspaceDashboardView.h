#pragma once

#include "toolbar/EdgeTool.h"
#include "toolbar/WorkspaceDashboardPresentation.h"

#include <QFrame>
#include <QList>
#include <QMap>
#include <QScrollArea>
#include <QWidget>

class QLabel;

namespace quorvel {

class SecondaryIconButton;
class ToolbarEnvironment;

// How the dashboard's cards stand in the space the grid is given: one or two columns, rows in
// presentation order, and a card height that fills the height when each card keeps 220 pt, or
// what the tallest card's content needs when that is more.
struct WorkspaceDashboardGrid {
    static constexpr double minimumCardHeight = 220;
    static constexpr double inset = 8;
    static constexpr double spacing = 8;

    int columns = 1;
    QList<QList<EdgeTool>> rows;
    double cardHeight = minimumCardHeight;
    bool operator==(const WorkspaceDashboardGrid&) const = default;

    static WorkspaceDashboardGrid layout(const QList<EdgeTool>& tools, double width, double height,
                                         double contentMinimum = minimumCardHeight);
    // The height of the grid's content.
    double contentHeight() const;
};

// One tool of the dashboard: its title, a button that opens the tool on its own, and the tool's
// own live view.
class WorkspaceDashboardCard : public QWidget {
    Q_OBJECT
public:
    WorkspaceDashboardCard(EdgeTool tool, ToolbarEnvironment& environment, QWidget* parent = nullptr);

    EdgeTool tool() const { return m_tool; }
    SecondaryIconButton* openAloneButton() const { return m_openAlone; }
    // The tool's content view; inside a scroll area of the card's own for the capture tools.
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EdgeTool m_tool;
    SecondaryIconButton* m_openAlone = nullptr;
    QWidget* m_content = nullptr;
};

// An opened workspace's tools side by side: the current target in one line, then a card per tool
// in a grid of one or two columns. Holds nothing; the panel makes it afresh for a new dashboard.
class WorkspaceDashboardView : public QWidget {
    Q_OBJECT
public:
    WorkspaceDashboardView(WorkspaceDashboardPresentation presentation, ToolbarEnvironment& environment,
                           QWidget* parent = nullptr);

    const WorkspaceDashboardPresentation& presentation() const { return m_presentation; }
    QLabel* targetLabel() const { return m_target; }
    // The symbol shown before the target line.
    const QString& targetSymbol() const { return m_targetSymbol; }
    // The cards by tool.
    QList<WorkspaceDashboardCard*> cards() const { return m_cards.values(); }
    WorkspaceDashboardCard* card(EdgeTool tool) const { return m_cards.value(tool); }
    QScrollArea* grid() const { return m_grid; }
    // The layout in force.
    const WorkspaceDashboardGrid& gridLayout() const { return m_layout; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderTarget();
    void layoutGrid();
    int neededCardHeight(int cardWidth) const;
    int cardWidth(int columns) const;

    WorkspaceDashboardPresentation m_presentation;
    ToolbarEnvironment& m_environment;
    QLabel* m_targetIcon = nullptr;
    QLabel* m_target = nullptr;
    QString m_targetSymbol;
    QScrollArea* m_grid = nullptr;
    QWidget* m_gridContent = nullptr;
    QMap<EdgeTool, WorkspaceDashboardCard*> m_cards;
    WorkspaceDashboardGrid m_layout;
    int m_needed = 0;
};

} // namespace quorvel

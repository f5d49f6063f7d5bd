#include "tools/workspaces/WorkspaceDashboardView.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

struct GridCase {
    const char* name;
    QList<EdgeTool> tools;
    double width, height;
    int columns;
    QList<QList<EdgeTool>> rows;
    double cardHeight;
    double contentHeight;
    double contentMinimum = WorkspaceDashboardGrid::minimumCardHeight;
};

void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.name;
}

class DashboardGrid : public ::testing::TestWithParam<GridCase> { };

TEST_P(DashboardGrid, LaysOutCardsFromTheSpaceGiven)
{
    const GridCase& c = GetParam();
    const WorkspaceDashboardGrid grid = WorkspaceDashboardGrid::layout(c.tools, c.width, c.height, c.contentMinimum);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_DOUBLE_EQ(grid.cardHeight, c.cardHeight);
    EXPECT_DOUBLE_EQ(grid.contentHeight(), c.contentHeight);
}

constexpr auto console = EdgeTool::console;
constexpr auto apps = EdgeTool::apps;
constexpr auto files = EdgeTool::files;

INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardGrid,
    ::testing::Values(
        // One card as tall as the grid allows.
        GridCase{"oneTool", {console}, 700, 600, 1, {{console}}, 584, 600},
        GridCase{"oneToolInAShortGrid", {console}, 700, 100, 1, {{console}}, 220, 236},
        // Usable width 544: one column; 568: two.
        GridCase{"twoToolsNarrow", {console, apps}, 560, 600, 1, {{console}, {apps}}, 288, 600},
        GridCase{"twoToolsWide", {console, apps}, 584, 600, 2, {{console, apps}}, 584, 600},
        GridCase{"threeToolsWide", {console, apps, files}, 600, 600, 2, {{console, apps}, {files}}, 288, 600},
        // Two rows that would be 138 pt each stay 220 and the grid scrolls.
        GridCase{"twoRowsInAShortGrid", {console, apps}, 400, 300, 1, {{console}, {apps}}, 220, 464},
        // A card whose content needs 400 pt keeps them, and so does every card: the grid scrolls.
        GridCase{"aTallCardInAShortGrid", {console, apps}, 560, 600, 1, {{console}, {apps}}, 400, 824, 400},
        GridCase{"aTallCardWithRoomToSpare", {console}, 700, 600, 1, {{console}}, 584, 600, 400},
        GridCase{"noTools", {}, 600, 600, 1, {}, 220, 16},
        GridCase{"noSpace", {console, apps}, 0, 0, 1, {{console}, {apps}}, 220, 464}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvel::test

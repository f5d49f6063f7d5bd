/*
 * Draws the toolbar, the tool panels and the opening shell offscreen and judges the pixels. One
 * test turns both the outline a toolbar reports and what it paints into pixel regions and compares
 * them in both directions. The other renders the views over a plain backdrop and asks that enough
 * of it is covered, which catches a view that stays blank. The environment's state is set before a
 * view is built on it, and pending events are processed before its pixels are read.
 */
#include "FakeToolbarEnvironment.h"
#include "Printers.h"

#include "toolbar/DynamicIslandPanel.h"
#include "toolbar/EdgePanelView.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/QuickActionPanelTransition.h"
#include "toolbar/QuickActionTransitionShellView.h"
#include "toolbar/SplitIslandPanel.h"
#include "toolbar/ToolPanelContentView.h"
#include "toolbar/ToolbarCustomizationSettings.h"

#include <QBitmap>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// Draws a view offscreen; with QUORVEL_TEST_RENDER_DIR set, also saves it there for a look.
QImage render(QWidget& view, QSize size, const QString& name)
{
    // The view is sized and shown and the pending events are processed before drawing, so the
    // picture has its layout at the final size.
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Must be the same colour as in coverage(), which takes any other pixel as drawn.
    image.fill(QColor(120, 130, 140));
    view.render(&image);
    const QString folder = qEnvironmentVariable("QUORVEL_TEST_RENDER_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // Enlarged, for a person to look at.
        const int factor = size.width() < 200 ? 4 : 2;
        image.scaled(size * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

// The share of pixels that differ from the backdrop.
double coverage(const QImage& image)
{
    const QRgb backdrop = QColor(120, 130, 140).rgba();
    qint64 drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != backdrop;
    }
    return double(drawn) / (image.width() * image.height());
}

// What the view draws at least half opaque, as a window cut without a compositor keeps it.
QRegion drawnRegion(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

// Takes a path through the same image format and alpha threshold as drawnRegion(), with smoothed
// edges, so that the two regions can be compared pixel by pixel.
QRegion filledRegion(const QPainterPath& path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::black);
    painter.end();
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

std::string describe(const QRect& rect)
{
    return QStringLiteral("%1x%2 at (%3, %4)")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .toStdString();
}

// Widens a region by one pixel in all eight directions. Subtracting the widened region forgives a
// difference of one pixel along an edge, as smoothing can cause, but not a larger one.
QRegion grown(const QRegion& region)
{
    QRegion result = region;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy)
            result += region.translated(dx, dy);
    }
    return result;
}

// The toolbar tells its outline without drawing, so that a window without a compositor can be cut
// to it before its first drawing: it must be what the view then draws, to the pixel at its edges.
TEST(ToolbarViewRenderTest, theIslandOutlineIsWhatTheToolbarDraws)
{
    struct Case {
        const char* name;
        EdgeToolbarPresentation style;
        bool expanded;
        QList<EdgeTool> quickActions;
        QSize size;
        bool tellsOutline;
    };
    const QList<EdgeTool> tools{EdgeTool::files,    EdgeTool::apps,    EdgeTool::screenshot,
                                EdgeTool::location, EdgeTool::console, EdgeTool::settings};
    // 6 * 32 + 5 * 4 + 24 = 192 + 20 + 24 = 236, for the six tools listed above and the five gaps
    // between them. It has to change along with that list.
    const double column = 6 * 32 + 5 * 4 + 24;
    const auto split = [](int cells, double height) {
        const Size size = islandPanelSize(cells, height);
        return QSize(int(size.width), int(size.height));
    };
    // An outline is told just for a toolbar without Quick Actions. The last two cases check that
    // there is none with them, and the pixel comparison is skipped.
    const Case cases[] = {
        {"split, collapsed", EdgeToolbarPresentation::splitIsland, false, {}, split(0, 0), true},
        {"split, expanded", EdgeToolbarPresentation::splitIsland, true, {}, split(0, column), true},
        {"dynamic, collapsed", EdgeToolbarPresentation::dynamicIsland, false, {}, QSize(60, 200), true},
        {"dynamic, expanded", EdgeToolbarPresentation::dynamicIsland, true, {}, QSize(60, 640), true},
        {"split, with Quick Actions",
         EdgeToolbarPresentation::splitIsland,
         false,
         {EdgeTool::files, EdgeTool::console},
         split(2, 0),
         false},
        {"dynamic, with Quick Actions",
         EdgeToolbarPresentation::dynamicIsland,
         false,
         {EdgeTool::files, EdgeTool::console},
         QSize(60, 300),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeToolbarEnvironment environment(c.style, c.quickActions, tools);
        // One tool is marked as open, so its highlighted state takes part in the drawing as well.
        environment.expanded = EdgeTool::apps;
        environment.setExpanded(c.expanded);
        environment.toolbarState().setQuickActionCapacity(6);
        environment.toolbarState().setToolColumnHeight(column);
        EdgePanelView view(environment);
        view.resize(c.size);
        view.show();
        QCoreApplication::processEvents();
        const std::optional<QPainterPath> outline = view.islandOutline();
        // A mismatch ends the whole test here, so later cases are not run.
        ASSERT_EQ(outline.has_value(), c.tellsOutline);
        if (!outline)
            continue;
        const QRegion drawn = drawnRegion(view);
        const QRegion told = filledRegion(*outline, view.size());
        // Without this check a view that draws nothing would pass the first comparison below, as
        // an empty region lies inside any outline.
        ASSERT_FALSE(drawn.isEmpty());
        // Both directions are needed: the first finds paint that a window cut to the outline would
        // lose, the second finds parts of the outline that stay empty.
        EXPECT_TRUE((drawn - grown(told)).isEmpty())
            << "drawn outside the outline: " << describe((drawn - grown(told)).boundingRect());
        EXPECT_TRUE((told - grown(drawn)).isEmpty())
            << "not drawn inside the outline: " << describe((told - grown(drawn)).boundingRect());
    }
}

TEST(ToolbarViewRenderTest, everyMainViewDrawsOffscreen)
{
    FakeToolbarEnvironment environment(EdgeToolbarPresentation::splitIsland,
                                       {EdgeTool::files, EdgeTool::console, EdgeTool::location},
                                       {EdgeTool::files, EdgeTool::apps, EdgeTool::screenshot, EdgeTool::location,
                                        EdgeTool::console, EdgeTool::settings});
    EdgeToolbarState& state = environment.toolbarState();
    environment.expanded = EdgeTool::apps;

    {
        // Collapsed, the island has cells for the three Quick Actions and no tool column, hence
        // islandPanelSize(3, 0). Expanded, it is the reverse, with no cells and the column's
        // height.
        environment.setExpanded(false);
        state.setQuickActionCapacity(6);
        EdgePanelView view(environment);
        const Size size = islandPanelSize(3, 0);
        const QImage image = render(view, QSize(int(size.width), int(size.height)), QStringLiteral("split-collapsed"));
        EXPECT_GT(coverage(image), 0.05);
    }
    {
        environment.setExpanded(true);
        state.setToolColumnHeight(6 * 32 + 5 * 4 + 24);
        EdgePanelView view(environment);
        const Size size = islandPanelSize(0, state.toolColumnHeight());
        const QImage image = render(view, QSize(int(size.width), int(size.height)), QStringLiteral("split-expanded"));
        EXPECT_GT(coverage(image), 0.2);
    }
    // The same state object serves the views built from here on, so they come up in the other
    // style with the same tools.
    state.setPreferredStyle(EdgeToolbarPresentation::dynamicIsland);
    {
        environment.setExpanded(false);
        EdgePanelView view(environment);
        const QImage image = render(view, QSize(60, 200), QStringLiteral("dynamic-collapsed"));
        EXPECT_GT(coverage(image), 0.05);
    }
    {
        environment.setExpanded(true);
        EdgePanelView view(environment);
        const QImage image = render(view, QSize(60, 640), QStringLiteral("dynamic-expanded"));
        EXPECT_GT(coverage(image), 0.2);
    }
    for (EdgeTool tool : {EdgeTool::settings, EdgeTool::files, EdgeTool::console}) {
        // The console panel is drawn detached and the other two attached, so both forms of the
        // header get rendered.
        environment.detached = tool == EdgeTool::console;
        ToolPanelContentView view(tool, environment);
        const QImage image = render(view, QSize(300, 640), QStringLiteral("panel-") + rawValue(tool));
        // A panel fills its window almost completely, so the limit is far higher than for the
        // islands, which leave much of the backdrop free.
        EXPECT_GT(coverage(image), 0.9) << rawValue(tool).toStdString();
        // The settings panel starts with its tool list folded. Unfolding it gives a second
        // picture, which is drawn and can be saved but is not measured.
        if (auto* customization = view.findChild<ToolbarCustomizationSettings*>()) {
            customization->setShowsTools(true);
            render(view, QSize(300, 640), QStringLiteral("panel-settings-tools"));
        }
    }
    {
        QuickActionPanelTransition transition(environment.scheduler.scheduler());
        const Rect window(0, 0, 400, 300);
        QuickActionTransitionShellView view(transition, window, [] { return true; });
        transition.beginOpening(EdgeTool::console, Rect(20, 150, 40, 40), Rect(20, 106, 40, 128),
                                Rect(80, 40, 280, 220));
        // Two steps bring the transition to its formed stage. The panel then covers 280 x 220 of
        // the 400 x 300 window, about 51 %, well above the 30 % asked for.
        environment.scheduler.runNext();
        environment.scheduler.runNext();
        const QImage image = render(view, QSize(400, 300), QStringLiteral("shell-formed"));
        EXPECT_EQ(transition.stage(), QuickActionPanelTransition::Stage::formed);
        EXPECT_GT(coverage(image), 0.3);
    }
}

} // namespace
} // namespace quorvel::test

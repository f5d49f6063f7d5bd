// The toolbar's first frame on a desktop without a compositor, where the window is cut to what it
// draws. Over a device window as wide as the screen (no room beside it), and at a scale of 2 on a
// small screen (the column held to the screen and scrolling), the screen is read the moment the
// toolbar is mapped and has drawn, before the pointer comes near it: every tile it shows is there,
// as it is once the pointer has passed over the toolbar and gone. At the scale of 2 the window's cut
// steps by the screen's pixels, not by 2 of them. The scenario runs in a copy of this program on the
// server, since this one draws off screen.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "attachment/WindowSnapshot.h"
#include "panels/EdgePanelController.h"
#include "platform/UserDefaults.h"
#include "platform/X11WindowList.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/ToolbarStyleStore.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

const char firstFrameScenarioVariable[] = "QUORVEL_FIRST_FRAME_SCENARIO";

// MARK: the session

class FirstFrameWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::XvfbSession::isXvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
    }

    void TearDown() override
    {
        m_standin.reset();
        m_session.stop();
    }

    // `screen` in the server's pixels.
    void run(const char* scenario, const QByteArray& screen, const QByteArray& scaleFactor)
    {
        QMap<QByteArray, QByteArray> variables;
        if (!scaleFactor.isEmpty())
            variables["QT_SCALE_FACTOR"] = scaleFactor;
        m_session.startWithStandin(variables, screen);
        if (HasFatalFailure())
            return;
        m_session.simctl({"shutdown", QFile::encodeName(test::demo::pad)});
        m_standin = m_session.startSimulatorWindow();
        ASSERT_TRUE(m_standin);
        m_session.runCopyOfThisProgram(firstFrameScenarioVariable, QByteArray("FirstFrameScenario.") + scenario);
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
};

TEST_F(FirstFrameWindowTest, OverADeviceWindowAsWideAsTheScreenTheFirstFrameShowsEveryTile)
{
    run("OverAScreenWideWindow", test::XvfbSession::defaultScreen, {});
}

TEST_F(FirstFrameWindowTest, AtScale2OnASmallScreenTheFirstFrameShowsEveryTileCutToTheScreensPixels)
{
    run("AtScale2", "1440x900x24", "2");
}

// MARK: the scenario, on the server's display

class FirstFrameScenario : public testing::Test {
protected:
    FirstFrameScenario(double ratio, EdgeToolbarPresentation style) : m_ratio(ratio), m_style(style) { }

    void SetUp() override
    {
        // Frames as the window manager reports them, in the server's pixels.
        m_server = std::make_unique<X11WindowList>(qgetenv("DISPLAY"), [] { return std::vector<ScreenScale>{}; });
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_server->isConnected() && m_client->isConnected() && m_client->hasXTest()) << "no display";
        ASSERT_TRUE(QGuiApplication::primaryScreen());
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), m_ratio) << "Qt did not take the scale";
        m_screen = QGuiApplication::primaryScreen()->geometry().size() * m_ratio;
        ASSERT_TRUE(spinUntil([&] { return (m_device = findDeviceWindow()) != 0; }))
            << "the stand-in shows no device window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    std::uint32_t findDeviceWindow()
    {
        for (const WindowListEntry& entry : m_server->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID == simulatorBundleID && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 * m_ratio && entry.bounds->height() >= 100 * m_ratio)
                return entry.windowNumber.value_or(0);
        }
        return 0;
    }

    // Where the window manager shows a window, in the server's pixels; nothing while unmapped.
    std::optional<QRect> shown(std::uint32_t window)
    {
        const auto entry = m_server->describeWindow(window);
        if (!entry || !entry->isOnScreen.value_or(false) || !entry->bounds)
            return std::nullopt;
        const Rect& b = *entry->bounds;
        return QRect(int(b.minX()), int(b.minY()), int(b.width()), int(b.height()));
    }

    // The toolbar was mapped and has drawn its exposure, and what it drew has reached the server:
    // asked on the program's own connection, after everything it sent.
    bool toolbarHasDrawn()
    {
        QWidget* toolbar = m_controller->panel();
        if (!toolbar->isVisible() || !toolbar->windowHandle() || !toolbar->windowHandle()->isExposed()
            || !shown(std::uint32_t(toolbar->winId())))
            return false;
        xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return true;
    }

    // Each tile shown whole (not cut by the island, nor under a cue at its end), in the server's
    // pixels on the screen.
    QList<std::pair<EdgeTool, QRect>> shownTiles()
    {
        QList<std::pair<EdgeTool, QRect>> tiles;
        QWidget* toolbar = m_controller->panel();
        const auto window = shown(std::uint32_t(toolbar->winId()));
        if (!window)
            return tiles;
        for (EdgeToolTile* tile : toolbar->findChildren<EdgeToolTile*>()) {
            auto* column = qobject_cast<EdgeToolbarColumn*>(tile->parentWidget());
            if (!tile->isVisible() || !column)
                continue;
            QRegion uncovered(column->shownRect());
            for (const QWidget* cue : {column->moreAboveCue(), column->moreBelowCue()}) {
                if (cue->isVisible())
                    uncovered -= cue->geometry();
            }
            const QRect inColumn(tile->mapTo(column, QPoint()), tile->size());
            if (!(QRegion(inColumn) - uncovered).isEmpty())
                continue;
            const QRect inWindow(column->mapTo(toolbar, inColumn.topLeft()), inColumn.size());
            tiles.append(
                {tile->tool(), QRect(window->topLeft() + inWindow.topLeft() * m_ratio, inWindow.size() * m_ratio)});
        }
        return tiles;
    }

    // A tile shows its symbol: light pixels on the island's black.
    static bool showsSymbol(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) > 0xa0)
                    return true;
            }
        }
        return false;
    }

    void TestBody() override
    {
        {
            UserDefaults defaults;
            ToolbarStyleStore(defaults).save(m_style);
        }
        // The device window as wide as the screen: no room beside it. The pointer rests in the
        // screen's far corner, away from where the toolbar comes.
        m_client->move(m_device, 0, 0);
        m_client->resize(m_device, m_screen.width(), m_screen.height() * 2 / 3);
        ASSERT_TRUE(spinUntil([&] {
            const auto device = shown(m_device);
            return device && device->width() >= m_screen.width() - 2;
        })) << "the device window did not widen";
        m_client->activate(m_device);
        ASSERT_TRUE(m_client->moveTo(m_screen.width() - 1, m_screen.height() - 1));

        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller) << "the delegate made no edge panel controller";
        ASSERT_TRUE(spinUntil([&] { return toolbarHasDrawn(); })) << "the toolbar did not show";

        // The first frame: each tile shown, with its symbol.
        const QList<std::pair<EdgeTool, QRect>> tiles = shownTiles();
        ASSERT_GE(tiles.size(), 8) << "the toolbar shows too few tiles";
        QList<QImage> first;
        for (const auto& [tool, rect] : tiles) {
            first << m_client->screenImage(rect);
            EXPECT_TRUE(showsSymbol(first.last()))
                << "the first frame lacks the tile of " << rawValue(tool).toStdString();
        }

        if (m_ratio == 2) {
            // The cut in the screen's pixels: its curved edges step one pixel at a time.
            const QWidget* toolbar = m_controller->panel();
            ASSERT_TRUE(spinUntil([&] { return !toolbar->mask().isEmpty(); })) << "the toolbar is not cut";
            std::optional<QRegion> shape;
            const auto stepsByOnePixel = [&] {
                // Asked on the program's own connection: after every cut it sent.
                shape = test::boundingShape(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(),
                                            std::uint32_t(toolbar->winId()));
                if (!shape || shape->isEmpty())
                    return false;
                for (const QRect& rect : *shape) {
                    if (rect.x() % 2 || rect.width() % 2 || rect.y() % 2 || rect.height() % 2)
                        return true;
                }
                return false;
            };
            EXPECT_TRUE(spinUntil(stepsByOnePixel))
                << "the cut steps by two pixels: " << (shape ? shape->rectCount() : -1) << " rectangles";
        }

        // The pointer passes over the middle tile and goes: the tiles are as they were first drawn.
        const auto& [hoveredTool, hoveredRect] = tiles.at(tiles.size() / 2);
        EdgeToolTile* hovered = nullptr;
        for (EdgeToolTile* tile : m_controller->panel()->findChildren<EdgeToolTile*>()) {
            if (tile->tool() == hoveredTool)
                hovered = tile;
        }
        ASSERT_TRUE(hovered);
        ASSERT_TRUE(m_client->moveTo(hoveredRect.center().x(), hoveredRect.center().y()));
        ASSERT_TRUE(spinUntil([&] { return hovered->isHovered(); })) << "the tile did not take the hover";
        ASSERT_TRUE(m_client->moveTo(m_screen.width() - 1, m_screen.height() - 1));
        ASSERT_TRUE(spinUntil([&] { return !hovered->isHovered(); })) << "the tile kept the hover";
        const auto sameAsFirst = [&] {
            if (!toolbarHasDrawn())
                return false;
            for (int i = 0; i < tiles.size(); ++i) {
                if (m_client->screenImage(tiles.at(i).second) != first.at(i))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(spinUntil(sameAsFirst)) << "the tiles look otherwise than in the first frame";
    }

    const double m_ratio;
    const EdgeToolbarPresentation m_style;
    QSize m_screen;
    std::unique_ptr<X11WindowList> m_server;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
};

class OverAScreenWideWindow : public FirstFrameScenario {
public:
    OverAScreenWideWindow() : FirstFrameScenario(1, EdgeToolbarPresentation::dynamicIsland) { }
};

class FirstFrameAtScale2 : public FirstFrameScenario {
public:
    FirstFrameAtScale2() : FirstFrameScenario(2, EdgeToolbarPresentation::splitIsland) { }
};

// Registered only in the copy that runs on the server, so a plain run never lists them.
[[maybe_unused]] const bool firstFrameScenarioRegistered1 = test::registerCopyScenario<OverAScreenWideWindow>(
    firstFrameScenarioVariable, "FirstFrameScenario", "OverAScreenWideWindow");
[[maybe_unused]] const bool firstFrameScenarioRegistered2 =
    test::registerCopyScenario<FirstFrameAtScale2>(firstFrameScenarioVariable, "FirstFrameScenario", "AtScale2");

} // namespace
} // namespace quorvel

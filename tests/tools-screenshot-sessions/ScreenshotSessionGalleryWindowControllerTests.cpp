/*
 * Checks where the gallery window opens and which of its frames count as the user's own. The first
 * two tests call the static text and margin helpers alone; the fixture tests show real windows and
 * read back the frame and the user-placed flag from the defaults. Those two keys are the state
 * that links one window controller to the next. A frame has to settle before it can be judged, so
 * the tests run events until settling ends and look at the flag after that.
 */
#include "ScreenshotSessionTestSupport.h"

#include "tools/screenshot-sessions/ScreenshotSessionGalleryView.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"

#include "ui-kit/SandboxPreviewPanel.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace quorvel::test;
using Window = ScreenshotSessionGalleryWindowController;

const QString autosaveName = QStringLiteral("QuorvelScreenshotSessionGallery");

// One 1920 × 1080 screen with a 25-point bar at the top; a simulator window and the toolbar docked
// to its right, near the screen's left edge.
const std::vector<ScreenArea> screens{{.displayID = 1, .frame = Rect(0, 0, 1920, 1080), .visibleFrame = Rect(0, 0, 1920, 1055)}};
const Rect device(100, 200, 400, 800);
const Rect toolbar(510, 700, 60, 300);
// Expected place next to the docked pair: the toolbar ends at 510 + 60 = 570 and the window starts
// 12 further right, at 582. Its top, 372 + 628 = 1000, lines up with the tops of the device (200 +
// 800) and the toolbar (700 + 300).
const Rect besideThem(582, 372, 760, 628);

// Supplies the session controller and the defaults that a gallery window is built on. Each test
// makes its own window, so it can preset the defaults before and build a second window on the same
// ones after.
class GalleryWindowFixture : public ::testing::Test, public SelectionFixture {
protected:
    std::shared_ptr<FakeSessionClock> clock = std::make_shared<FakeSessionClock>();
    // Destroyed before the base class members it was built from, since members of a derived class
    // go before its bases.
    std::unique_ptr<ScreenshotSessionController> controller;

    void SetUp() override
    {
        launch();
        controller = std::make_unique<ScreenshotSessionController>(
            *selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = folder.filePath(QStringLiteral("Sessions")), .captureLimit = 300,
                          .capacity = [](const QString&) { return std::optional<std::int64_t>(); }},
                .source = std::make_shared<FakeDisplaySource>(*clock),
                .clock = clock,
                .refreshDevices = [this]() -> QCoro::Task<void> { return discovery->refresh(); },
                .pacing = {}},
            *defaults);
    }

    // A new window controller, as a later launch makes it.
    std::unique_ptr<Window> makeWindow(int settleMilliseconds = 10)
    {
        return std::make_unique<Window>(*controller, *defaults, autosaveName,
                                        Window::Options{.settleMilliseconds = settleMilliseconds});
    }
    static void settle(Window& window)
    {
        // A timeout is a fatal failure, but it returns from this helper only; the calling test
        // carries on with its next line.
        ASSERT_TRUE(runEventsUntil([&] { return !window.isSettling(); }));
    }
    // A failed read and a missing key both count as false.
    bool userPlaced() const { return defaults->boolean(Window::userPlacedKey()).value_or(std::nullopt).value_or(false); }
    std::optional<Rect> savedFrame() const
    {
        const auto text = defaults->string(Window::frameKey(autosaveName)).value_or(std::nullopt);
        return text ? Window::frameFromText(*text) : std::nullopt;
    }
};

TEST(GalleryWindowFrameText, framesAreWrittenInTheCLocaleAndReadBackStrictly)
{
    EXPECT_EQ(Window::frameText(Rect(582, 372.5, 760, 628)), "582 372.5 760 628");
    EXPECT_EQ(Window::frameFromText("582 372.5 760 628"), Rect(582, 372.5, 760, 628));
    // Refused in turn: empty text, too few and too many numbers, a decimal comma, a zero width, a
    // value that is not a number, and letters.
    for (const char* bad : {"", "1 2 3", "1 2 3 4 5", "1,5 2 3 4", "1 2 0 4", "1 2 3 nan", "a b c d"})
        EXPECT_EQ(Window::frameFromText(bad), std::nullopt) << bad;
}

TEST(GalleryWindowFrameAnswer, aFrameOffOursOnlyByTheMarginsIsTheWindowManagersAnswer)
{
    // A title bar 24 high, 1 wide elsewhere; y upwards as everywhere in the models.
    const QMargins margins(1, 24, 1, 1);
    const Rect ours(582, 372, 760, 628);
    struct Case {
        const char* name;
        Rect frame;
        bool answer;
    };
    // With a 24 top and 1 elsewhere, 372 - 24 = 348 is a shift by the title bar, and 760 + 1 + 1 =
    // 762 by 628 + 24 + 1 = 653 is the frame grown by its margins. A shift of 3 sideways or 26
    // down matches no margin and so belongs to the user.
    const Case cases[] = {
        {"where we put it", ours, true},
        {"kept clear of the screen's top edge", Rect(582, 348, 760, 628), true},
        {"margins added after we set it", Rect(581, 371, 762, 653), true},
        {"put where the content was to go", Rect(583, 348, 760, 628), true},
        {"moved by the user", Rect(782, 322, 760, 628), false},
        {"moved a little by the user", Rect(585, 372, 760, 628), false},
        {"made smaller by the user", Rect(582, 372, 700, 628), false},
        {"moved by a margin and more", Rect(582, 346, 760, 628), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Window::differsOnlyByMargins(c.frame, ours, margins), c.answer) << c.name;
    // Without margins nothing can explain a difference, so even 2 points count as a move.
    EXPECT_FALSE(Window::differsOnlyByMargins(Rect(582, 370, 760, 628), ours, {})) << "a window without margins";
}

TEST_F(GalleryWindowFixture, placementAtShowFollowsTheSavedFrameTheFlagAndTheDockedWindows)
{
    const Rect usable(1000, 100, 700, 500);
    const Rect offScreen(4000, 100, 700, 500); // a screen no longer attached
    struct Case {
        const char* name;
        std::optional<Rect> saved;
        bool flag;
        bool docked;
        std::optional<Rect> expected; // nothing: centred on the screen
    };
    // The flag decides only between a usable saved frame and docked windows: the same frame loses
    // to them without the flag and wins with it. With nothing docked the saved frame is used
    // either way, and one off the attached screens is dropped whatever the flag says.
    const Case cases[] = {
        {"first open", std::nullopt, false, true, besideThem},
        {"saved but never placed by the user", usable, false, true, besideThem},
        {"placed by the user", usable, true, true, usable},
        {"placed on a screen that is gone", offScreen, true, true, besideThem},
        {"gone and nothing docked", offScreen, true, false, std::nullopt},
        {"own frame, nothing docked", usable, false, false, usable},
        {"no frame, nothing docked", std::nullopt, false, false, std::nullopt},
    };
    // The offscreen window system keeps a frame set on a shown window clear of the screen's top edge
    // by its margins; with no settle time that answer always comes after the frame seemed settled,
    // as on a busy machine.
    for (const int settleMilliseconds : {10, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(settleMilliseconds ? "answered while settling" : "answered after settling");
            // The defaults outlive each pass of the loop, and the previous window saved its frame
            // there, so both keys are cleared before the next case.
            defaults->remove(Window::frameKey(autosaveName));
            defaults->remove(Window::userPlacedKey());
            if (c.saved)
                defaults->setString(Window::frameKey(autosaveName), Window::frameText(*c.saved));
            if (c.flag)
                defaults->setBoolean(Window::userPlacedKey(), true);
            const auto window = makeWindow(settleMilliseconds);
            EXPECT_EQ(window->hasOwnFrame(), false);
            window->show(c.docked ? std::vector<Rect>{device, toolbar} : std::vector<Rect>{}, screens, true);
            ASSERT_TRUE(window->window()->isVisible());
            EXPECT_TRUE(window->hasOwnFrame());
            EXPECT_EQ(window->window()->windowTitle(), "Screenshot Session");
            // Read before any events run, so this is the frame as placed, ahead of any answer from
            // the window system.
            const Rect frame = window->windowFrame();
            if (c.expected) {
                EXPECT_EQ(frame, *c.expected);
            } else {
                // Centred on the visible frame, not the full one: 1920 / 2 = 960 and 1055 / 2 =
                // 527.5, with a point allowed for rounding.
                EXPECT_NEAR(frame.midX(), 960, 1);
                EXPECT_NEAR(frame.midY(), 527.5, 1);
            }
            settle(*window);
            EXPECT_EQ(userPlaced(), c.flag) << "our own placement is never the user's";
            // Compared with the frame taken right after the show, so a shift made by the window
            // system meanwhile must not reach the defaults.
            EXPECT_EQ(savedFrame(), frame);
        }
    }
}

TEST_F(GalleryWindowFixture, theUsersMoveIsKeptAcrossCloseAndShow)
{
    auto window = makeWindow();
    window->show({device, toolbar}, screens, true);
    settle(*window);
    ASSERT_EQ(window->automaticFrame(), besideThem);

    // Settling on exactly our own frame is not the user's placement.
    window->noteUserPlacement();
    EXPECT_FALSE(userPlaced());

    QWidget* shown = window->window();
    // Moves the widget directly, past the window controller, as a drag by the user would. Qt's y
    // runs downwards, so this is 200 right and 50 down.
    shown->setGeometry(shown->geometry().translated(200, 50));
    settle(*window);
    EXPECT_TRUE(userPlaced());
    const Rect moved = window->windowFrame();
    EXPECT_EQ(moved.minX(), besideThem.minX() + 200);
    EXPECT_EQ(savedFrame(), moved);

    // Closing closes the preview and empties the thumbnails; the window stays for the next show.
    SandboxPreviewPanel::sharedPreviewPanel().show();
    QImage picture(40, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString file = folder.filePath("picture.png");
    picture.save(file);
    auto loading = window->thumbnails().thumbnail(file);
    // The thumbnail loads asynchronously; waiting for it makes the later count of 0 prove that
    // closing emptied the cache.
    ASSERT_TRUE(runEventsUntil([&] { return window->thumbnails().count() == 1; }));
    shown->close();
    EXPECT_FALSE(SandboxPreviewPanel::sharedPreviewPanel().isVisible());
    EXPECT_EQ(window->thumbnails().count(), 0);

    window->show({device, toolbar}, screens, true);
    EXPECT_EQ(window->window(), shown);
    EXPECT_EQ(window->windowFrame(), moved);
    // A show while on screen only brings it forward.
    window->show({}, screens, false);
    EXPECT_EQ(window->windowFrame(), moved);

    // And a later launch opens it there too.
    window.reset();
    // The old window is gone before the new one is made, so the defaults alone carry the frame
    // over.
    window = makeWindow();
    window->show({device, toolbar}, screens, true);
    EXPECT_EQ(window->windowFrame(), moved);
}

} // namespace
} // namespace quorvel

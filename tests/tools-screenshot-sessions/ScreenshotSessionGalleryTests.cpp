/*
 * Drives the screenshot gallery with clicks, keys, menu items and message box buttons, then checks
 * the selection, the session, the files on disk and the footer. The fixture builds a session
 * controller over a fake clock and a fake display source, and hands the gallery callbacks in place
 * of the held keys, the folder chooser and the file manager. keepSession saves a session with
 * picture files and gives it to the controller; it works before or after makeGallery, since an
 * open gallery follows the controller. Tests name captures by position, which the helpers
 * translate to identifiers through the current session.
 */
#include "ConfirmationTestSupport.h"
#include "FocusMarkSupport.h"
#include "ScreenshotSessionTestSupport.h"

#include "tools/screenshot-sessions/ScreenshotSessionGalleryView.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"
#include "tools/screenshot-sessions/ScreenshotSessionPanelView.h"
#include "tools/screenshot-sessions/ScreenshotSessionQuickLook.h"
#include "tools/screenshot-sessions/ScreenshotThumbnailCache.h"

#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/SandboxPreviewPanel.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

using namespace quorvel::test;
using Phase = ScreenshotSessionController::Phase;
using Gallery = ScreenshotSessionGalleryView;

const QString galleryPhone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000C1");

// The gallery is built from the controller, the thumbnail cache and the preview, and its callbacks
// read members of this fixture. It must therefore go before them, which TearDown sees to.
class GalleryFixture : public ::testing::Test, public SelectionFixture {
protected:
    std::shared_ptr<FakeSessionClock> clock = std::make_shared<FakeSessionClock>();
    // Built from *clock, so clock has to stay declared above it: members are initialised in order
    // of declaration.
    std::shared_ptr<FakeDisplaySource> source = std::make_shared<FakeDisplaySource>(*clock);
    std::unique_ptr<ScreenshotSessionController> controller;
    ScreenshotThumbnailCache thumbnails;
    ScreenshotSessionQuickLook quickLook;
    std::unique_ptr<Gallery> gallery;
    // What the gallery is told when it asks for the held keys. Tests set it just before an event
    // and clear it afterwards, so that later clicks count as plain ones.
    Qt::KeyboardModifiers held;
    // The folder chooser's answer; while it is empty, the chooser behaves as if the user had
    // cancelled.
    std::optional<QString> chosenFolder;
    QStringList folderMessages;
    QStringList revealed;

    void SetUp() override
    {
        // The controller comes last because it takes references to the selection and the defaults,
        // so the device setup is complete by then.
        boot(galleryPhone, QStringLiteral("iPhone 15"));
        launch();
        refreshDevices();
        source->screen = uniformFrame(100);
        // The store writes below the fixture's folder. Its capacity callback gives no figure for
        // any path, so the free space of the machine running the tests plays no part.
        controller = std::make_unique<ScreenshotSessionController>(
            *selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = folder.filePath(QStringLiteral("Support/ScreenshotSessions")),
                          .captureLimit = 300,
                          .capacity = [](const QString&) { return std::optional<std::int64_t>(); }},
                .source = source,
                .clock = clock,
                .refreshDevices = [this]() -> QCoro::Task<void> { return discovery->refresh(); },
                .pacing = {.activePeriod = 0.3, .quietPeriod = 1.0, .idlePeriod = 2.0, .longIdlePeriod = 3.0}},
            *defaults);
    }
    void TearDown() override
    {
        // The preview panel is shared by the whole process, so one left open would carry over into
        // the next test.
        closeQuickLookPanelIfVisible();
        // A test that records, or one that stops early at a failed ASSERT, can leave a recording
        // running; it is ended here while the controller still exists.
        if (controller->phase() == Phase::recording)
            controller->endSession(ScreenshotSessionEndReason::stopped, false);
        // The gallery refers to the controller, so it has to be destroyed first.
        gallery.reset();
        controller.reset();
        // Work left over from the session is finished and checked here, so it fails the test that
        // started it and not a later one.
        EXPECT_TRUE(finishSessionWork(*clock, source.get()));
    }

    // A kept session of `count` captures, saved with their picture files.
    void keepSession(int count, bool interrupted = false, QStringList names = {})
    {
        // A new identifier on every call makes a second keepSession a different session, which the
        // stale anchor test depends on. The times are fixed, so they don't vary between runs.
        ScreenshotSession session{.id = QUuid::createUuid(),
                                  .createdAt = {700000000},
                                  .endedAt = SessionDate{700000100},
                                  .device = {.udid = galleryPhone, .name = QStringLiteral("iPhone 15")},
                                  .captureMode = ScreenshotSessionCaptureMode::automatic,
                                  .captureSpeed = ScreenshotSessionCaptureSpeed::balanced,
                                  .captures = {},
                                  .wasInterrupted = interrupted};
        const QString captures = controller->store().capturesFolder(session.id);
        QDir().mkpath(captures);
        for (int i = 0; i < count; ++i) {
            const QUuid id = QUuid::createUuid();
            // The names may be fewer than the captures, and an empty one means unnamed: three
            // captures with {"", "Login"} give unnamed, Login, unnamed.
            const std::optional<QString> name = i < names.size() && !names[i].isEmpty() ? std::optional(names[i])
                                                                                       : std::nullopt;
            // Sequence numbers start at 1 while positions start at 0, and the capture times lie
            // one apart, so the list is in order by both.
            session.captures.append({.id = id, .sequence = i + 1, .capturedAt = {700000010.0 + i},
                                     .fileName = canonicalUUIDText(id) + ".png", .pixelWidth = 390,
                                     .pixelHeight = 844, .displayName = name,
                                     .perceptualFingerprint = QStringLiteral("0123456789abcdef")});
            QImage picture(39, 84, QImage::Format_RGB32);
            // Steps the hue by 40 so that neighbours differ in colour; the hues repeat from the
            // tenth capture on.
            picture.fill(QColor::fromHsv(i * 40 % 360, 200, 220));
            picture.save(captures + u'/' + session.captures.last().fileName, "PNG");
        }
        // The folder, the pictures and the document are on disk before the controller hears of the
        // session, so a gallery already open finds the files when it updates. The ASSERT ends only
        // this helper, not the test that called it.
        ASSERT_TRUE(controller->store().save(session));
        controller->setSession(session);
    }

    Gallery& makeGallery()
    {
        // The callbacks read the fixture's members when they are called, not now, so a test may
        // change held or chosenFolder after the gallery is made.
        gallery = std::make_unique<Gallery>(
            *controller, thumbnails, quickLook,
            Gallery::Options{.modifiers = [this] { return held; },
                             .chooseFolder =
                                 [this](const QString& message) {
                                     folderMessages.append(message);
                                     return chosenFolder;
                                 },
                             .reveal = [this](const QString& folder) { revealed.append(folder); }});
        // The size decides how many tiles fit in a row. The keyboard test counts on rows of five,
        // so a change here alters where Down and Up lead.
        gallery->resize(760, 600);
        gallery->show();
        processEvents();
        return *gallery;
    }

    // Looks in the session as it is now, so after a deletion the same position can mean another
    // capture.
    QUuid idAt(int position) const { return controller->session()->captures.at(position).id; }
    std::set<int> selectedPositions() const
    {
        // A selected identifier that is no longer in the grid turns into -1, so a leftover
        // selection shows up in the comparison instead of passing unseen.
        std::set<int> positions;
        for (const QUuid& id : gallery->selection())
            positions.insert(int(gallery->captureIDs().indexOf(id)));
        return positions;
    }
    // Gives -1 both for no anchor and for an anchor whose capture is gone; a test that must tell
    // them apart reads anchor() itself.
    int anchorPosition() const { return gallery->anchor() ? int(gallery->captureIDs().indexOf(*gallery->anchor())) : -1; }
    void click(int position, Qt::KeyboardModifiers modifiers = {})
    {
        // The modifiers reach the gallery through its callback, not through the mouse event, which
        // is sent without any.
        held = modifiers;
        QWidget* tile = gallery->tile(idAt(position));
        // Leaves only this helper when the tile is missing; the calling test goes on and fails at
        // its own checks.
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 40));
        held = {};
    }
    void doubleClick(QWidget* widget, QPoint at)
    {
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    }
    QPoint nameCentre(int position) const
    {
        // geometry() is in the coordinates of the label's parent, and callers use the point as a
        // position inside the tile.
        const QLabel* name = gallery->tileNameLabel(idAt(position));
        return name->geometry().center();
    }
    QStringList tileNames() const
    {
        QStringList names;
        for (const QUuid& id : gallery->captureIDs())
            names.append(gallery->tileNameLabel(id)->text());
        return names;
    }
    void record()
    {
        controller->start();
        ASSERT_EQ(controller->phase(), Phase::recording);
        clock->limit = clock->time + 5;
        ASSERT_TRUE(runEventsUntil([&] { return controller->session()->captures.size() >= 1; }, hangDeadlineMs(), 0));
    }
};

// MARK: selection

TEST_F(GalleryFixture, clicksWithModifiersSelectAndMoveTheAnchor)
{
    const Qt::KeyboardModifiers none{};
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    struct Click {
        int position;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::set<int> selected;
        int anchor;
    };
    // Shift never moves the anchor. After a click on 4, Shift on 1 selects 1 to 4, and Shift on 6
    // then selects 4 to 6, because the range is drawn again from 4. Ctrl does move it: with 0
    // selected, Ctrl on 4 makes 4 the anchor, and Ctrl+Shift on 6 adds 4 to 6 while 0 stays. In
    // the last case 3 remains the anchor although it is no longer selected.
    const Case cases[] = {
        {"plain", {{2, none}}, {2}, 2},
        {"plain replaces", {{2, none}, {6, none}}, {6}, 6},
        {"shift extends from the anchor", {{4, none}, {1, shift}}, {1, 2, 3, 4}, 4},
        {"shift again replaces the range", {{4, none}, {1, shift}, {6, shift}}, {4, 5, 6}, 4},
        {"ctrl toggles in", {{0, none}, {3, ctrl}}, {0, 3}, 3},
        {"ctrl+shift adds the range", {{0, none}, {4, ctrl}, {6, both}}, {0, 4, 5, 6}, 4},
        {"shift without an anchor is a plain click", {{5, shift}}, {5}, 5},
        {"ctrl+shift without an anchor toggles", {{5, both}}, {5}, 5},
        {"ctrl on the only selected empties", {{3, none}, {3, ctrl}}, {}, 3},
    };
    keepSession(8);
    makeGallery();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to drop the anchor along with the selection. The case before "shift without an
        // anchor" ends with its anchor at 4; were that kept, Shift on 5 would select 4 and 5.
        gallery->clearSelection();
        for (const Click& k : c.clicks)
            click(k.position, k.modifiers);
        EXPECT_EQ(selectedPositions(), c.selected);
        EXPECT_EQ(anchorPosition(), c.anchor);
    }
}

// The grid is one Tab stop: the keyboard's tile, ringed. The arrows, Home and End move it and the
// selection with it (Shift extends from the anchor), Space selects it.
TEST_F(GalleryFixture, theKeyboardWalksTheTilesAndSelectsAsItGoes)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = {};
    };
    // The keys are pressed one after another, beginning on the first tile with nothing selected.
    // With rows of five, Down from 0 lands on 5. Down from 3 would be 8, which seven captures
    // don't have, so it stops at 6.
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::set<int> selected;
        int keyboardTile;
    };
    // Seven captures in rows of five.
    const Case cases[] = {
        {"Tab reaches the first tile, unselected", {}, {}, 0},
        {"Space selects it", {{Qt::Key_Space}}, {0}, 0},
        {"Right moves on and selects", {{Qt::Key_Right}}, {1}, 1},
        {"Left comes back", {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Left}}, {1}, 1},
        {"Down goes a row down", {{Qt::Key_Down}}, {5}, 5},
        {"Down to a shorter row stops at its last tile",
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Down}}, {6}, 6},
        {"Up from the first row stays", {{Qt::Key_Right}, {Qt::Key_Up}}, {1}, 1},
        {"End and Home", {{Qt::Key_End}, {Qt::Key_Home}}, {0}, 0},
        {"Shift extends from the anchor", {{Qt::Key_Right}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, {1, 2, 3}, 3},
    };
    keepSession(7);
    makeGallery();
    // Without an active window QApplication::focusWidget() is null, and the focus checks below
    // would have nothing to look at.
    QApplication::setActiveWindow(gallery.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clicking the first tile brings the keyboard's tile back from wherever the last case left
        // it; clearing then removes the selection and anchor that the click made.
        click(0);
        gallery->clearSelection();
        // Starts on the button just before the grid in Tab order, so a single Tab has to arrive at
        // the keyboard's tile.
        gallery->exportAllButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(gallery->exportAllButton(), Qt::Key_Tab);
        for (const Key& key : c.keys) {
            // Asked again for every key, because each arrow may have moved the focus to another
            // tile.
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && gallery->isAncestorOf(focused));
            // Set beside the event's own modifiers because the gallery asks its callback for the
            // held keys. Without it, Shift with an arrow could act like the arrow alone.
            held = key.modifiers;
            QTest::keyClick(focused, key.key, key.modifiers);
            held = {};
        }
        EXPECT_EQ(selectedPositions(), c.selected);
        QWidget* tile = gallery->tile(idAt(c.keyboardTile));
        EXPECT_EQ(QApplication::focusWidget(), tile);
        EXPECT_EQ(gallery->keyboardTile(), idAt(c.keyboardTile));
        EXPECT_FALSE(tile->visibleRegion().isEmpty()) << "scrolled out of view";
    }

    // One Tab stop: Tab leaves the grid for the header.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (const QUuid& id : gallery->captureIDs())
        EXPECT_NE(QApplication::focusWidget(), gallery->tile(id)) << "Tab goes on from tile to tile";
    // The ring, on a tile selected and on one that is not.
    const auto window = [](QWidget& w) { return w.grab().toImage(); };
    // The selected pass comes first and uses what the last case left: captures 1, 2 and 3 are
    // still selected, so tile 2 is among them. Turning the order round would break the ASSERT.
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        if (!selected)
            gallery->clearSelection();
        ASSERT_EQ(gallery->selection().contains(idAt(2)), selected);
        EXPECT_GE(ringContrast(*gallery->tile(idAt(2)), Qt::TabFocusReason, window), 3.0);
    }
}

// Space is the preview's key only where no button has the keyboard: on a header button it presses
// that button, as Space does everywhere else.
TEST_F(GalleryFixture, spaceOnAHeaderButtonPressesItNotThePreview)
{
    Theme::useForApplication();
    keepSession(2);
    makeGallery();
    QApplication::setActiveWindow(gallery.get());
    // Delete and the export of selected captures are disabled while nothing is selected, so
    // without this click two of the three buttons couldn't be pressed.
    click(0);
    SandboxPreviewPanel& preview = SandboxPreviewPanel::sharedPreviewPanel();
    for (QAbstractButton* button :
         {gallery->deleteButton(), gallery->exportSelectedButton(), gallery->exportAllButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isEnabled());
        int pressed = 0;
        // The lambda refers to a counter that lives for one pass of the loop, hence the disconnect
        // further down before the pass ends.
        const QMetaObject::Connection counting =
            QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
        // Repeated in every pass because the message box opened by the Delete button may have
        // taken the activation away.
        QApplication::setActiveWindow(gallery.get());
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(runEventsUntil([&] { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Space);
        // Gives a preview opened by mistake, or the confirmation, the chance to appear before the
        // checks.
        processEvents();
        QObject::disconnect(counting);
        EXPECT_EQ(pressed, 1);
        EXPECT_FALSE(preview.isVisible()) << "Space previewed instead";
        closeQuickLookPanelIfVisible();
        // Rejecting the confirmation keeps both captures for the next buttons. The export buttons
        // leave nothing behind, as no folder is chosen and the export is cancelled.
        if (QMessageBox* box = gallery->deleteConfirmation())
            box->reject();
        processEvents();
    }
    // Where a tile has the keyboard, Space previews the selection.
    QWidget* tile = gallery->tile(idAt(0));
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return tile->hasFocus(); }));
    QTest::keyClick(tile, Qt::Key_Space);
    EXPECT_TRUE(runEventsUntil([&] { return preview.isVisible(); }));
}

// Return or F2 renames the keyboard's tile in place, Escape cancels; the keyboard comes back to the
// tile. A tile deleted with the keyboard on it hands it to the next one.
TEST_F(GalleryFixture, renamesAndDeletesByKeyboard)
{
    keepSession(3);
    makeGallery();
    QApplication::setActiveWindow(gallery.get());
    // The pointer is kept across the whole rename: the keyboard must return to this very widget,
    // so a tile rebuilt after the name changed would fail.
    QWidget* first = gallery->tile(idAt(0));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_EQ(gallery->renaming(), idAt(0));
    QLineEdit* field = gallery->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, "Login");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(controller->session()->captures[0].displayName, "Login");
    EXPECT_EQ(QApplication::focusWidget(), first);

    QTest::keyClick(first, Qt::Key_F2);
    ASSERT_EQ(gallery->renaming(), idAt(0));
    QTest::keyClick(gallery->renameField(), Qt::Key_Escape);
    EXPECT_FALSE(gallery->renaming());
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Delete from the keyboard's tile: the next one takes the keyboard.
    QTest::keyClick(first, Qt::Key_Right);
    // Right also selected the second capture, and that selection is what the deletion below
    // removes.
    QWidget* second = QApplication::focusWidget();
    ASSERT_EQ(second, gallery->tile(idAt(1)));
    // Emits the shortcut's signal directly, so the test covers what the shortcut does and not how
    // the key finds it.
    gallery->deleteShortcut()->activated();
    ASSERT_TRUE(gallery->isConfirmingDelete());
    for (QAbstractButton* button : gallery->deleteConfirmation()->buttons())
        if (button->text() == "Delete")
            button->click();
    processEvents();
    // From here idAt(1) means the capture that was third, since the session has closed up around
    // the deleted one.
    ASSERT_EQ(controller->session()->captures.size(), 2);
    EXPECT_EQ(gallery->keyboardTile(), idAt(1));
    // Asks the window for its focus widget rather than the application, because the window need
    // not be active again after the message box closes.
    EXPECT_EQ(gallery->window()->focusWidget(), gallery->tile(idAt(1)));
}

// The window closes by Escape or Ctrl+W, except that Escape in the rename field only cancels it.
TEST_F(GalleryFixture, escapeAndCtrlWCloseTheWindow)
{
    keepSession(2);
    // This controller makes a window and a view of its own; the fixture's gallery isn't used here.
    ScreenshotSessionGalleryWindowController window(*controller, *defaults, std::nullopt);
    // A made-up screen area, so where the window is placed doesn't depend on the real display.
    const std::vector<ScreenArea> screens{{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900)}};
    // The second pass shows the window that the first one closed, so closing must leave it fit to
    // be opened again.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        window.show(std::vector<Rect>{}, screens, true);
        QApplication::setActiveWindow(window.window());
        QWidget* tile = window.view()->tile(idAt(0));
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Return);
        ASSERT_NE(window.view()->renameField(), nullptr);
        QTest::keyClick(window.view()->renameField(), Qt::Key_Escape);
        EXPECT_FALSE(window.view()->renaming());
        EXPECT_TRUE(window.window()->isVisible()) << "Escape in the field closed the window";
        // Sent to the tile, not to the window, as that is where a user's keyboard would be. In the
        // first pass this is the second Escape: the one before it went to the rename field and
        // cancelled the rename.
        QTest::keyClick(tile, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.window()->isVisible());
    }
}

TEST_F(GalleryFixture, flagsSelectAllAndAStaleAnchor)
{
    keepSession(4);
    makeGallery();
    click(1);
    click(3, Qt::ControlModifier);

    // Kept when already selected; otherwise that capture alone (with the keys held now).
    gallery->select(idAt(3), true, false);
    EXPECT_EQ(selectedPositions(), (std::set<int>{1, 3}));
    // Capture 3 was part of {1, 3}, so both stayed. Capture 0 is not, so it replaces them instead
    // of joining.
    gallery->select(idAt(0), true, false);
    EXPECT_EQ(selectedPositions(), std::set<int>{0});
    // Assistive technologies see a button per tile; its press toggles, whatever is held.
    QAccessibleInterface* third = QAccessible::queryAccessibleInterface(gallery->tile(idAt(2)));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->role(), QAccessible::Button);
    EXPECT_EQ(third->text(QAccessible::Name), "Screenshot 003");
    EXPECT_FALSE(third->state().selected);
    // Held to show that the press takes no notice of it: with capture 0 selected, a range up to 2
    // would have taken in 1 as well.
    held = Qt::ShiftModifier;
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selectedPositions(), (std::set<int>{0, 2}));
    EXPECT_EQ(anchorPosition(), 2);
    EXPECT_TRUE(third->state().selected);

    // Ctrl+A takes every capture and leaves the anchor.
    gallery->selectAllShortcut()->activated();
    EXPECT_EQ(selectedPositions(), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(anchorPosition(), 2);
    EXPECT_EQ(gallery->footerLine()->text(), "4 selected");

    // A click on empty grid space clears both.
    QTest::mouseClick(gallery->grid(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(gallery->selection().isEmpty());
    EXPECT_FALSE(gallery->anchor());
    EXPECT_EQ(gallery->footerLine()->text(), "Click to select · Ctrl+click or Shift+click for more · Space to preview");

    // Another session: the old anchor is gone, so Shift acts as a plain click.
    click(1);
    // Copied before the session changes, so it can be compared with what the gallery still holds
    // afterwards.
    const QUuid oldAnchor = *gallery->anchor();
    // The new captures have new identifiers, so nothing selected before can match them.
    keepSession(3);
    EXPECT_TRUE(gallery->selection().isEmpty()) << "pruned to the new captures";
    // Unlike the selection, the anchor is not pruned; it keeps an identifier that no tile has. The
    // Shift+click that follows must notice this rather than look for a range.
    EXPECT_EQ(gallery->anchor(), oldAnchor);
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(selectedPositions(), std::set<int>{2});
    EXPECT_EQ(anchorPosition(), 2);
}

// MARK: header, empty state, recording

TEST_F(GalleryFixture, headerAndEmptyStateFollowTheSession)
{
    // Made while the controller has no session, which must give the empty state and not a failure.
    makeGallery();
    EXPECT_EQ(gallery->titleLine()->text(), "Screenshot Session — 0 screenshots");
    EXPECT_FALSE(gallery->subtitleLine()->isVisible());
    EXPECT_FALSE(gallery->exportAllButton()->isEnabled());
    EXPECT_TRUE(gallery->emptyState()->isVisible());
    EXPECT_EQ(gallery->emptyStateLine()->text(), "This session has no screenshots.");

    // The gallery is already open, so this also checks that it updates by itself. The second
    // argument marks the session as interrupted, which shows as "ended early".
    keepSession(1, true);
    EXPECT_EQ(gallery->titleLine()->text(), "Screenshot Session — 1 screenshot");
    EXPECT_TRUE(gallery->subtitleLine()->isVisible());
    // Only the two ends are compared; the text between them is left open.
    EXPECT_TRUE(gallery->subtitleLine()->text().startsWith("iPhone 15 · "));
    EXPECT_TRUE(gallery->subtitleLine()->text().endsWith(" · ended early"));
    EXPECT_FALSE(gallery->emptyState()->isVisible());
    EXPECT_TRUE(gallery->exportAllButton()->isEnabled());
    EXPECT_FALSE(gallery->quickLookButton()->isEnabled());
    EXPECT_FALSE(gallery->deleteButton()->isEnabled());
    EXPECT_FALSE(gallery->exportSelectedButton()->isEnabled());
    click(0);
    EXPECT_TRUE(gallery->quickLookButton()->isEnabled());
    EXPECT_TRUE(gallery->deleteButton()->isEnabled());
    EXPECT_TRUE(gallery->exportSelectedButton()->isEnabled());
}

TEST_F(GalleryFixture, whileRecordingOnlySelectionAndPreviewWork)
{
    // Opened before the recording starts, so the first tile has to be added to a grid that is
    // already showing.
    makeGallery();
    controller->start();
    EXPECT_EQ(gallery->emptyStateLine()->text(), "Screenshots appear here as they're captured.");
    // Sets the fake clock's limit five past its present time so that the recording can move on to
    // a first capture. The wait ends at the hang deadline if none arrives.
    clock->limit = clock->time + 5;
    ASSERT_TRUE(runEventsUntil([&] { return controller->session()->captures.size() >= 1; }, hangDeadlineMs(), 0));
    ASSERT_NE(gallery->tile(idAt(0)), nullptr) << "the grid grows while recording";

    click(0);
    gallery->selectAllShortcut()->activated();
    // Compared with the session's own count and not with 1, because more than one capture may have
    // been taken by now.
    EXPECT_EQ(gallery->selection().size(), controller->session()->captures.size());
    EXPECT_TRUE(gallery->quickLookButton()->isEnabled());
    EXPECT_TRUE(gallery->previewShortcut()->isEnabled());
    EXPECT_FALSE(gallery->deleteButton()->isEnabled());
    EXPECT_FALSE(gallery->deleteShortcut()->isEnabled());
    EXPECT_FALSE(gallery->exportSelectedButton()->isEnabled());
    EXPECT_FALSE(gallery->exportAllButton()->isEnabled());
    // Made without a parent, so the unique_ptr is its sole owner and the menu is gone when the
    // test ends.
    std::unique_ptr<QMenu> menu(gallery->makeContextMenu(idAt(0), nullptr));
    QStringList enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->text();
    EXPECT_EQ(enabled, QStringList{"Quick Look"});
    doubleClick(gallery->tile(idAt(0)), nameCentre(0));
    EXPECT_FALSE(gallery->renaming()) << "no rename while recording";
}

// MARK: delete

TEST_F(GalleryFixture, deleteAsksWithTheCountThenRemovesAndRenumbers)
{
    EXPECT_EQ(Gallery::deleteTitle(1), "Delete this screenshot?");
    EXPECT_EQ(Gallery::deleteTitle(2), "Delete 2 screenshots?");

    keepSession(4, false, {"", "", "Home"});
    makeGallery();
    EXPECT_EQ(tileNames(), (QStringList{"001", "002", "Home", "004"}));
    // Fetched now because the capture that leads to the path is no longer in the session once it
    // is deleted.
    const QString firstFile = *controller->fileURL(controller->session()->captures[0]);
    click(0);
    click(1, Qt::ControlModifier);

    // Cancel keeps everything.
    gallery->deleteButton()->click();
    ASSERT_TRUE(gallery->isConfirmingDelete());
    EXPECT_EQ(gallery->deleteConfirmation()->text(), "Delete 2 screenshots?");
    EXPECT_EQ(gallery->deleteConfirmation()->informativeText(),
              "They're removed from this session. Exported copies aren't affected.");
    QAbstractButton* cancel = nullptr;
    QAbstractButton* remove = nullptr;
    // The conditional yields one of the two variables to assign to, so whichever button isn't
    // labelled "Delete" is taken as cancel.
    for (QAbstractButton* button : gallery->deleteConfirmation()->buttons())
        (button->text() == "Delete" ? remove : cancel) = button;
    ASSERT_TRUE(cancel && remove);
    cancel->click();
    processEvents();
    EXPECT_FALSE(gallery->isConfirmingDelete());
    EXPECT_EQ(controller->session()->captures.size(), 4);

    // The Delete key asks again; Delete removes both and their files.
    gallery->deleteShortcut()->activated();
    ASSERT_TRUE(gallery->isConfirmingDelete());
    for (QAbstractButton* button : gallery->deleteConfirmation()->buttons())
        if (button->text() == "Delete")
            button->click();
    processEvents();
    EXPECT_EQ(controller->session()->captures.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(firstFile));
    EXPECT_TRUE(gallery->selection().isEmpty());
    EXPECT_FALSE(gallery->anchor());
    // Home moves from position 2 to 0 and keeps its name. The last capture moves from 3 to 1, so
    // its label changes from 004 to 002.
    EXPECT_EQ(tileNames(), (QStringList{"Home", "002"})) << "unnamed tiles follow their position";

    // One selected: the singular title.
    click(1);
    gallery->requestDelete();
    EXPECT_EQ(gallery->deleteConfirmation()->text(), "Delete this screenshot?");
}

// The gallery's Delete and the panel's Start New Session, which removes the kept session.
TEST_F(GalleryFixture, returnPressesCancelUntilTabReachesTheDestructiveButton)
{
    keepSession(2);
    // Remembered because starting a new session would replace this one, and the changed identifier
    // would give that away.
    const QUuid kept = controller->session()->id;
    makeGallery();
    ScreenshotSessionPanelView panel(*controller, {});
    panel.show();
    // Each entry tells the helper how to open one question and how to find out whether its
    // destructive action has happened.
    expectReturnPressesTheFocusedButton({
        {.name = "Delete this screenshot?",
         .destructive = "Delete",
         .open =
             [&](const auto& whileShown) {
                 // Delete is disabled without a selection. A plain click gives the same selection
                 // however often the question is opened.
                 click(0);
                 gallery->deleteButton()->click();
                 if (QMessageBox* box = gallery->deleteConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 // Two captures were kept, so any other count means that the deletion went
                 // through.
                 return controller->session()->captures.size() != 2;
             }},
        {.name = "Start a new session?",
         .destructive = "Start New Session",
         .open =
             [&](const auto& whileShown) {
                 panel.startButton()->click();
                 if (QMessageBox* box = panel.replaceConfirmation())
                     whileShown(*box);
             },
         .acted =
             [&] {
                 // Either sign is enough: the controller has left its idle phase, or another
                 // session stands where the kept one was.
                 return controller->phase() != Phase::idle || controller->session()->id != kept;
             }},
    });
}

// MARK: rename

TEST_F(GalleryFixture, renameInPlace)
{
    // The list is shorter than the session, so the third capture is unnamed like the first, and
    // shows as 003.
    keepSession(3, false, {"", "Login"});
    makeGallery();

    // An unnamed capture's field starts empty; Return stores the cleaned name.
    doubleClick(gallery->tile(idAt(0)), nameCentre(0));
    ASSERT_EQ(gallery->renaming(), idAt(0));
    QLineEdit* field = gallery->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), "Name");
    // While a name is typed, Ctrl+A and Space belong to the text field, so both shortcuts must be
    // off.
    EXPECT_FALSE(gallery->selectAllShortcut()->isEnabled());
    EXPECT_FALSE(gallery->previewShortcut()->isEnabled());
    QTest::keyClicks(field, "Settings");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(gallery->renaming());
    EXPECT_EQ(controller->session()->captures[0].displayName, "Settings");
    EXPECT_EQ(tileNames(), (QStringList{"Settings", "Login", "003"}));

    // Escape stores nothing.
    click(2);
    // Opened on capture 1 while capture 2 is selected, so a rename that selected its target would
    // be noticed.
    std::unique_ptr<QMenu> menu(gallery->makeContextMenu(idAt(1), nullptr));
    // Taken by its index, the second action of the menu; an item inserted above it would make this
    // trigger something else.
    menu->actions()[1]->trigger(); // "Rename…"
    EXPECT_EQ(selectedPositions(), std::set<int>{2}) << "rename leaves the selection";
    ASSERT_NE(gallery->renameField(), nullptr);
    EXPECT_EQ(gallery->renameField()->text(), "Login");
    QTest::keyClicks(gallery->renameField(), " again");
    QTest::keyClick(gallery->renameField(), Qt::Key_Escape);
    EXPECT_EQ(controller->session()->captures[1].displayName, "Login");

    // An empty name gives the position back.
    gallery->beginRename(idAt(1));
    gallery->renameField()->clear();
    QTest::keyClick(gallery->renameField(), Qt::Key_Return);
    // An emptied field is stored as no name at all, not as an empty string, so the tile goes back
    // to its position, 002.
    EXPECT_EQ(controller->session()->captures[1].displayName, std::nullopt);
    EXPECT_EQ(tileNames(), (QStringList{"Settings", "002", "003"}));
}

// MARK: context menu and preview

TEST_F(GalleryFixture, thePreviewWindowIsTitledAfterTheCaptureNotItsFile)
{
    keepSession(3, false, {"Settings"});
    makeGallery();
    // One capture with a name and one without: the title has to be "Settings" and "003", the texts
    // that the tiles show, although both files are named by identifier.
    for (const auto& [position, name] : std::vector<std::pair<int, QString>>{{0, "Settings"}, {2, "003"}}) {
        QTest::mouseClick(gallery->grid(), Qt::LeftButton, {}, QPoint(2, 2)); // nothing selected
        std::unique_ptr<QMenu> menu(gallery->makeContextMenu(idAt(position), nullptr));
        for (QAction* action : menu->actions())
            if (action->text() == "Quick Look")
                action->trigger();
        SandboxPreviewPanel& preview = SandboxPreviewPanel::sharedPreviewPanel();
        const QString file = *controller->fileURL(controller->session()->captures[position]);
        // Waits for this capture's file in particular. In the second pass the shared panel may
        // still hold the first one, and its title would then be compared too early.
        ASSERT_TRUE(runEventsUntil([&] { return preview.shownItem() && preview.shownItem()->url == file; }));
        EXPECT_EQ(preview.windowTitle(), name);
    }
}

TEST_F(GalleryFixture, contextMenuActsOnTheSelectionOrTheClickedCapture)
{
    keepSession(4);
    makeGallery();
    // Makes a fresh menu for the capture at that position and triggers the item with that text. If
    // no item has it, nothing happens, and the failure shows in the checks after the call.
    const auto trigger = [&](int position, const QString& item) {
        std::unique_ptr<QMenu> menu(gallery->makeContextMenu(idAt(position), nullptr));
        for (QAction* action : menu->actions())
            if (action->text() == item)
                action->trigger();
    };

    // Quick Look on an unselected capture with nothing selected previews that one.
    trigger(2, "Quick Look");
    EXPECT_EQ(selectedPositions(), std::set<int>{2});
    ASSERT_TRUE(SandboxPreviewPanel::sharedPreviewPanelExists());
    SandboxPreviewPanel& preview = SandboxPreviewPanel::sharedPreviewPanel();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(quickLook.items(), QStringList{*controller->fileURL(controller->session()->captures[2])});
    // The panel is shared: what it showed before may still be there, as a picture too.
    ASSERT_TRUE(runEventsUntil([&] {
        return preview.content() == SandboxPreviewPanel::Content::image && preview.shownItem()
            && preview.shownItem()->url == quickLook.items().first();
    })) << "the capture shows as a picture";

    // While it is open, a click elsewhere reloads it; empty space closes it.
    const int reloads = preview.reloadCount();
    // An open preview follows the selection, so the click alone has to swap its item; nothing asks
    // for Quick Look again.
    click(0);
    EXPECT_EQ(quickLook.items(), QStringList{*controller->fileURL(controller->session()->captures[0])});
    EXPECT_GT(preview.reloadCount(), reloads);
    QTest::mouseClick(gallery->grid(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(preview.isVisible());

    // Export… and Delete on a member of a multi-selection act on all of it.
    click(0);
    // Selects 0 and 1. The menu is then opened on 1 for the export and on 0 for the deletion, so
    // both members must lead to the same pair.
    click(1, Qt::ControlModifier);
    test::TempDir out;
    chosenFolder = out.path();
    trigger(1, "Export…");
    EXPECT_EQ(selectedPositions(), (std::set<int>{0, 1}));
    ASSERT_TRUE(gallery->lastExport());
    EXPECT_EQ(gallery->lastExport()->files.size(), 2);
    trigger(0, "Delete");
    EXPECT_EQ(gallery->deleteConfirmation()->text(), "Delete 2 screenshots?");
    // Turning the question down keeps all four captures, so position 3 still exists for the next
    // step.
    gallery->deleteConfirmation()->reject();
    processEvents();
    // On an unselected capture, that capture alone first.
    trigger(3, "Delete");
    EXPECT_EQ(selectedPositions(), std::set<int>{3});
    EXPECT_EQ(gallery->deleteConfirmation()->text(), "Delete this screenshot?");
}

// MARK: export and the footer

TEST_F(GalleryFixture, exportShowsItsBannerUntilTheNextClick)
{
    EXPECT_EQ(Gallery::exportedText({.folder = "/x/Out", .files = {"/x/Out/001.png"}}),
              "Exported 1 screenshot to “Out”");
    keepSession(3, false, {"", "", "Home"});
    makeGallery();
    test::TempDir out;

    // Cancelled: nothing changes.
    gallery->exportAllButton()->click();
    // No folder has been chosen yet, so the chooser was asked, as its message shows, and answered
    // with nothing.
    EXPECT_EQ(folderMessages, QStringList{"Choose where to export the session's screenshots."});
    EXPECT_FALSE(gallery->lastExport());

    // All three, then again beside the first: a second folder.
    chosenFolder = out.path();
    gallery->exportAllButton()->click();
    ASSERT_TRUE(gallery->lastExport());
    // Copied, since the next click on a tile clears the last export, and the second folder's name
    // is checked against this one.
    const QString first = gallery->lastExport()->folder;
    EXPECT_EQ(QFileInfo(first).path(), out.path());
    QStringList names;
    for (const QString& file : gallery->lastExport()->files)
        names << QFileInfo(file).fileName();
    // Unnamed captures are numbered by position and a named one uses its name, yet it still
    // counts: Home stands third, where 003 would be.
    EXPECT_EQ(names, (QStringList{"001.png", "002.png", "Home.png"}));
    EXPECT_EQ(gallery->footerLine()->accessibleName(),
              "Exported 3 screenshots to “" + QFileInfo(first).fileName() + "”");
    EXPECT_TRUE(gallery->showInFileManagerButton()->isVisible());
    gallery->showInFileManagerButton()->click();
    EXPECT_EQ(revealed, QStringList{first});

    // Does two jobs: it removes the banner, and it selects the capture that the next export needs.
    click(2);
    EXPECT_FALSE(gallery->lastExport()) << "a click on a tile removes the banner";
    gallery->exportSelectedButton()->click();
    EXPECT_EQ(folderMessages.last(), "Choose where to export the selected screenshots.");
    ASSERT_TRUE(gallery->lastExport());
    // The same session gives the same folder name, which is already taken in the chosen folder, so
    // " 2" is added and the first export stays as it was.
    EXPECT_EQ(gallery->lastExport()->folder, first + " 2");
    EXPECT_EQ(gallery->footerLine()->accessibleName(), "Exported 1 screenshot to “" + QFileInfo(first).fileName() + " 2”");
    QTest::mouseClick(gallery->grid(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(gallery->lastExport()) << "empty space keeps the banner";

    // A folder that vanished: the error replaces the banner until OK.
    chosenFolder = out.filePath("gone");
    // Exports everything because the click on empty space removed the selection. The chosen path
    // was never created inside the temporary folder, so the export has to fail.
    gallery->exportAllButton()->click();
    EXPECT_FALSE(gallery->lastExport());
    EXPECT_EQ(gallery->footerLine()->accessibleName(), "The export folder is unavailable. Choose another folder.");
    EXPECT_TRUE(gallery->footerOKButton()->isVisible());
    EXPECT_FALSE(gallery->showInFileManagerButton()->isVisible());
    // Confirming clears the controller's error as well as the footer. With nothing selected, the
    // footer goes back to its hint and not to a count of selected captures.
    gallery->footerOKButton()->click();
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(gallery->footerLine()->accessibleName(),
              "Click to select · Ctrl+click or Shift+click for more · Space to preview");
}

} // namespace
} // namespace quorvel

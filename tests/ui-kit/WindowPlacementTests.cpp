// Where a window of ours opens beside the toolbar and the other panels that stay above every window,
// and how the keeper fits the windows that show: whole, beside the toolbar, however they grow.
#include "ui-kit/WindowPlacement.h"

#include "RunEventsUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvel {
namespace {

const QRect screen(0, 0, 1280, 720);
constexpr int gap = 16;

struct PlacementCase {
    const char* name;
    QSize frame;
    QRect toolbar;
    QList<QRect> otherPanels;
    QRect expected;
};

// Opened centred, as the prompts and the About box ask.
QRect centred(const QSize& frame, const QRect& available)
{
    return QRect(available.topLeft()
                     + QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2),
                 frame);
}

TEST(WindowPlacementTest, OpensCentredOrNearestTheCentreClearOfThePanels)
{
    const PlacementCase cases[] = {
        {"centred without panels", {460, 400}, {}, {}, {410, 160, 460, 400}},
        {"centred when the toolbar is aside", {460, 400}, {1100, 200, 48, 300}, {}, {410, 160, 460, 400}},
        // The toolbar in the middle: beside it, on the side nearer the centre.
        {"beside a toolbar in the middle", {460, 400}, {620, 200, 48, 300}, {}, {620 - gap - 460, 160, 460, 400}},
        // Left of the toolbar lies the tool panel: right of the toolbar is the clear side.
        {"beside toolbar and tool panel",
         {460, 400},
         {600, 200, 48, 300},
         {{312, 200, 280, 400}},
         {600 + 48 + gap, 160, 460, 400}},
        // A window as tall as the screen cannot go above or below: beside, kept inside the screen.
        {"full height beside the toolbar", {460, 720}, {560, 300, 48, 200}, {}, {560 + 48 + gap, 0, 460, 720}},
        // Wider than either side: as wide as the roomier side, never under the toolbar.
        {"wider than the room beside the toolbar", {1200, 700}, {620, 200, 48, 300}, {}, {0, 10, 620 - gap, 700}},
        // No spot clear of the tool panel: clear of the toolbar all the same, over the tool panel.
        {"over the tool panel rather than under the toolbar",
         {600, 600},
         {600, 60, 48, 600},
         {{664, 0, 616, 720}},
         {600 + 48 + gap, 60, 600, 600}},
        // Larger than the screen: the screen's size at most.
        {"larger than the screen", {1400, 900}, {}, {}, {0, 0, 1280, 720}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QRect> panels = c.otherPanels;
        if (!c.toolbar.isNull())
            panels << c.toolbar;
        EXPECT_EQ(WindowPlacement::fittedFrame(centred(c.frame, screen), screen, c.toolbar, panels, gap), c.expected);
    }
}

TEST(WindowPlacementTest, ASheetStaysWhereItIsUnlessTheToolbarCoversIt)
{
    const QRect toolbar(620, 200, 48, 300);
    const struct {
        const char* name;
        QRect wanted;
        QRect expected;
    } cases[] = {
        {"clear of the toolbar: where it is", {700, 100, 400, 300}, {700, 100, 400, 300}},
        {"under the toolbar: the nearest side", {560, 100, 400, 300}, {684, 100, 400, 300}},
        {"past the screen's edge: pulled in", {1100, 600, 400, 300}, {880, 420, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::fittedFrame(c.wanted, screen, toolbar, {}, gap), c.expected);
    }
}

// Every window of ours on every screen from 720 × 450 to 2560 × 1440 (Qt's units), the toolbar at
// either edge or in the middle: inside the screen, clear of the toolbar, as large as it asks where
// a side of the toolbar holds it.
TEST(WindowPlacementTest, EveryWindowFitsBesideTheToolbarOnEveryScreen)
{
    const QSize screens[] = {{720, 450}, {1024, 600}, {1280, 720}, {1440, 900}, {1920, 1080}, {2560, 1440}};
    const struct {
        const char* name;
        QSize frame;
    } windows[] = {
        {"consent", {494, 900}},     {"crash prompt", {484, 420}},    {"About", {320, 180}},
        {"message box", {380, 200}}, {"software update", {464, 320}}, {"data inspector sheet", {724, 508}},
        {"gallery", {760, 628}},     {"preview", {564, 508}},
    };
    for (const QSize& size : screens) {
        // A top bar takes the screen's first 24 pixels.
        const QRect available(0, 24, size.width(), size.height() - 24);
        const int toolbarHeight = std::min(600, available.height());
        const int toolbarTop = available.top() + (available.height() - toolbarHeight) / 2;
        const QRect toolbars[] = {
            {0, toolbarTop, 48, toolbarHeight},
            {size.width() / 2 - 24, toolbarTop, 48, toolbarHeight},
            {size.width() - 48, toolbarTop, 48, toolbarHeight},
        };
        for (const QRect& toolbar : toolbars) {
            for (const auto& window : windows) {
                SCOPED_TRACE(testing::Message() << window.name << " on " << size.width() << "x" << size.height()
                                                << ", toolbar at x " << toolbar.x());
                const QRect wanted = centred(window.frame, available);
                const QRect frame = WindowPlacement::fittedFrame(wanted, available, toolbar, {toolbar}, gap);
                EXPECT_TRUE(available.contains(frame))
                    << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
                EXPECT_FALSE(frame.intersects(toolbar)) << frame.x() << " " << frame.width();
                const int widestSide = std::max(toolbar.left() - gap, available.right() - toolbar.right() - gap);
                const bool roomBeside =
                    window.frame.width() <= widestSide && window.frame.height() <= available.height();
                if (roomBeside)
                    EXPECT_EQ(frame.size(), window.frame);
                else
                    EXPECT_EQ(frame.width(), std::min(window.frame.width(), widestSide));
            }
        }
    }
}

// The keeper beside a toolbar in the middle of the screen, which leaves each side less room than
// the windows below ask for.
class WindowKeeperTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_available = QGuiApplication::primaryScreen()->availableGeometry();
        m_toolbar = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        m_toolbar->setGeometry(m_available.center().x() - 24, m_available.top(), 48, m_available.height());
        m_toolbar->show();
        WindowPlacement::keepWindowsClearOf(m_toolbar.get());
    }
    void TearDown() override { m_toolbar.reset(); }

    // Where the window manager would show the window, its frame included.
    static QRect shownFrame(const QWidget& window)
    {
        return window.geometry().marginsAdded(WindowPlacement::decorations(&window));
    }

    ::testing::AssertionResult besideTheToolbar(const QWidget& window)
    {
        const QRect frame = shownFrame(window);
        if (!m_available.contains(frame) || frame.intersects(m_toolbar->geometry()))
            return ::testing::AssertionFailure()
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " beside a toolbar at "
                << m_toolbar->x();
        return ::testing::AssertionSuccess();
    }

    // Shows the box and answers its informative text once the keeper has placed it.
    QLabel* shownInformativeText(QMessageBox& box)
    {
        box.show();
        if (!test::runEventsUntil([&] { return box.isVisible(); }))
            return nullptr;
        QCoreApplication::processEvents();
        EXPECT_TRUE(besideTheToolbar(box));
        return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    }

    QRect m_available;
    std::unique_ptr<QWidget> m_toolbar;
};

TEST_F(WindowKeeperTest, AMessageBoxLargerThanTheRoomWrapsItsTextScrollsItAndKeepsEveryButtonInside)
{
    QStringList lines;
    for (int line = 1; line <= 80; ++line)
        lines << QStringLiteral("Line %1 of what the confirmation says before anything is removed from the app.").arg(line);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset App Data for a long-named app?"),
                    QStringLiteral("Reset App Data for a long-named app?"));
    box.setInformativeText(lines.join(u'\n'));
    box.addButton(QStringLiteral("Reset App Data and Relaunch the App on the Simulator"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    QLabel* text = shownInformativeText(box);
    ASSERT_TRUE(text);
    auto* scroll = qobject_cast<QScrollArea*>(text->parentWidget() ? text->parentWidget()->parentWidget() : nullptr);
    ASSERT_TRUE(scroll) << "the text does not scroll";
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(text->width(), scroll->viewport()->width()) << "the text runs past the box's edge";
    for (QAbstractButton* button : box.buttons()) {
        const QRect place(button->mapTo(&box, QPoint()), button->size());
        EXPECT_TRUE(box.rect().contains(place)) << button->toolTip().toStdString() << " is cut";
    }
}

// A name with no space in it (a device or app named so) cannot wrap at a word: it breaks where the
// line ends, and the buttons keep their titles.
TEST_F(WindowKeeperTest, AMessageBoxWithANameWithoutSpacesBreaksTheNameAndKeepsItsButtonTitles)
{
    const QString app = QStringLiteral("App ") + QString(96, u'A');
    const QString device = QStringLiteral("Device ") + QString(93, u'D');
    const QString summary = QStringLiteral("%1 (com.example.long) on %2").arg(app, device);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Run \u201cSteps\u201d?"), QStringLiteral("Run \u201cSteps\u201d?"));
    box.setInformativeText(summary);
    QPushButton* run = box.addButton(QStringLiteral("Run"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    QLabel* text = shownInformativeText(box);
    ASSERT_TRUE(text);
    const QRect place(text->mapTo(&box, QPoint()), text->size());
    EXPECT_TRUE(box.rect().contains(place)) << "the text runs " << place.right() - box.width() + 1 << " px past the box";
    EXPECT_LE(text->sizeHint().width(), text->width()) << "the text is cut at its right";
    EXPECT_EQ(text->accessibleName().isEmpty() ? text->text() : text->accessibleName(), summary);
    EXPECT_EQ(run->text(), QStringLiteral("Run"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
}

TEST_F(WindowKeeperTest, AShownWindowThatGrowsPastTheScreensEdgeComesBackInside)
{
    QDialog dialog;
    dialog.setFixedSize(200, 100);
    dialog.move(m_available.left() + 10, m_available.bottom() - 200);
    dialog.show();
    ASSERT_TRUE(test::runEventsUntil([&] { return dialog.isVisible(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(besideTheToolbar(dialog));

    // As the crash prompt grows once it shows its report.
    dialog.setFixedSize(200, m_available.height() * 3 / 4);
    EXPECT_TRUE(test::runEventsUntil([&] { return bool(besideTheToolbar(dialog)); })) << besideTheToolbar(dialog).message();
}

// A window the keeper has put against the screen's edge stays there once placed, framed or not yet:
// its position is then its client area's, below and right of its frame's.
TEST_F(WindowKeeperTest, AWindowPlacedAgainstTheScreensEdgeStaysWhereItWasPlaced)
{
    const QSize size(m_available.width() / 3, m_available.height() / 3);
    const struct {
        const char* name;
        QPoint opensAt;
    } cases[] = {
        {"the right edge", {m_available.right() - 10, m_available.top() + size.height()}},
        {"the bottom edge", {m_available.left() + 10, m_available.bottom() - 10}},
        {"the bottom right corner", {m_available.right() - 10, m_available.bottom() - 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        dialog.setFixedSize(size);
        dialog.move(c.opensAt);
        dialog.show();
        ASSERT_TRUE(test::runEventsUntil([&] { return dialog.isVisible(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(besideTheToolbar(dialog));
        const QRect placed = shownFrame(dialog);
        // Each of the keeper's looks waits for the next turn of the event loop.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        const QRect now = shownFrame(dialog);
        EXPECT_EQ(now, placed) << "placed at " << placed.x() << "," << placed.y() << ", then moved to " << now.x() << ","
                               << now.y();
    }
}

// A window placed as it showed and then moved again, by the window manager putting it back where it
// first showed or by a panel coming over it: placed again, whole, inside the screen, clear of the
// toolbar and of the panel.
TEST_F(WindowKeeperTest, AWindowMovedAfterItWasPlacedIsPlacedAgain)
{
    const struct {
        const char* name;
        std::function<void(QMessageBox& box, QWidget& panel)> disturb;
    } cases[] = {
        {"put back under the toolbar", [this](QMessageBox& box, QWidget&) { box.move(m_toolbar->x() - box.width() / 2, box.y()); }},
        {"put back past the screen's edge",
         [this](QMessageBox& box, QWidget&) { box.move(m_available.right() - box.width() / 2, box.y()); }},
        {"covered by a panel that moves", [](QMessageBox& box, QWidget& panel) { panel.move(box.pos()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A panel of ours that stays above every window, away from where the box opens.
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.setGeometry(m_available.left(), m_available.top(), m_available.width() / 5, m_available.height() / 5);
        panel.show();
        // Titled wider than the room beside the toolbar: made narrower, its text wrapped.
        const QString title = QStringLiteral("About the program, in a title longer than the room beside the toolbar");
        QMessageBox box(QMessageBox::NoIcon, title, QStringLiteral("About"), QMessageBox::Ok);
        box.setInformativeText(QStringLiteral("A few words about the program, which wrap in a narrower box."));
        box.setModal(false);
        box.show();
        WindowPlacement::place(&box);
        ASSERT_TRUE(test::runEventsUntil([&] { return box.isVisible(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(besideTheToolbar(box));
        ASSERT_FALSE(shownFrame(box).intersects(panel.geometry()));

        c.disturb(box, panel);
        const auto placed = [&]() -> ::testing::AssertionResult {
            if (const auto beside = besideTheToolbar(box); !beside)
                return beside;
            if (shownFrame(box).intersects(panel.geometry()))
                return ::testing::AssertionFailure() << "under the panel";
            box.layout()->activate();
            if (const int needed = box.layout()->totalHeightForWidth(box.width()); needed > box.height())
                return ::testing::AssertionFailure() << box.height() << " high for content that needs " << needed;
            return ::testing::AssertionSuccess();
        };
        EXPECT_TRUE(test::runEventsUntil([&] { return bool(placed()); })) << placed().message();
    }
}

// A window manager that puts a placed window back past the screen's edge as soon as it is placed, a
// number of times: each time elsewhere, as a busy one answers a run of earlier requests late, the
// window is placed again until it stays; always at one place, as one that insists, it is left there
// after a few tries rather than moved back and forth for ever.
TEST_F(WindowKeeperTest, AWindowPutBackAgainAndAgainIsPlacedAgainUnlessItIsPutBackToOnePlace)
{
    class PuttingBack : public QObject {
    public:
        PuttingBack(QWidget& window, int times, bool onePlace, std::function<bool()> placed)
            : m_window(window), m_times(times), m_onePlace(onePlace), m_placed(std::move(placed))
        {
            window.installEventFilter(this);
        }
        int putBack = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Move && putBack < m_times && m_placed()) {
                ++putBack;
                const int step = m_onePlace ? 1 : putBack;
                m_window.move(-m_window.width() / 2, -10 * step);
            }
            return false;
        }

    private:
        QWidget& m_window;
        const int m_times;
        const bool m_onePlace;
        const std::function<bool()> m_placed;
    };

    const struct {
        const char* name;
        int times;
        bool onePlace;
        bool endsPlaced;
    } cases[] = {
        {"put back six times, each time elsewhere", 6, false, true},
        {"put back to one place every time", 1000, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Clear?"), QStringLiteral("Clear all?"), QMessageBox::Ok);
        box.setModal(false);
        box.show();
        ASSERT_TRUE(test::runEventsUntil([&] { return box.isVisible() && bool(besideTheToolbar(box)); }));
        PuttingBack manager(box, c.times, c.onePlace, [&] { return bool(besideTheToolbar(box)); });
        box.move(m_available.right() - box.width() / 2, box.y());
        if (c.endsPlaced) {
            EXPECT_TRUE(test::runEventsUntil([&] { return manager.putBack == c.times && bool(besideTheToolbar(box)); }))
                << manager.putBack << " times put back; " << besideTheToolbar(box).message();
        } else {
            // Rounds of events enough for many more tries than the keeper makes.
            for (int round = 0; round < 50; ++round)
                QCoreApplication::processEvents();
            EXPECT_LE(manager.putBack, 5) << "the keeper kept moving the window back";
            EXPECT_FALSE(besideTheToolbar(box));
        }
    }
}

// A menu or a combo box's list that would open over the toolbar opens beside it, whole, where the
// screen has the room; one wider than the room on either side opens where it was put.
TEST_F(WindowKeeperTest, MenusAndListsOpenBesideTheToolbarWhereTheScreenHasTheRoom)
{
    const QRect toolbar = m_toolbar->geometry();
    // A window of ours whose right edge touches the toolbar, its combo box there too.
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setGeometry(toolbar.left() - 160, m_available.top() + 40, 160, 80);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("A choice whose title is wider than its box"), QStringLiteral("Another")});
    combo->setGeometry(40, 20, 120, 30);
    window.show();
    ASSERT_TRUE(test::runEventsUntil([&] { return window.isVisible(); }));

    QMenu menu;
    menu.addAction(QStringLiteral("Reveal in the file manager"));
    menu.addAction(QStringLiteral("Export") + QChar(0x2026));
    // Two thirds of the screen wide: more than either side of the toolbar holds.
    QMenu wide;
    wide.addAction(QString(m_available.width() * 2 / 3 / QFontMetrics(wide.font()).horizontalAdvance(u'W'), u'W'));
    const struct {
        const char* name;
        QWidget* popup;
        std::function<void()> open;
        bool besideTheToolbar;
    } cases[] = {
        {"a menu opened left of the toolbar", &menu,
         [&] { menu.popup(QPoint(toolbar.left() - 20, m_available.center().y())); }, true},
        {"a menu opened on the toolbar", &menu, [&] { menu.popup(toolbar.center()); }, true},
        {"a combo box's list", nullptr, [&] { combo->showPopup(); }, true},
        {"a menu wider than either side", &wide, [&] { wide.popup(QPoint(toolbar.left() - 20, m_available.top())); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(test::runEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QWidget* popup = QApplication::activePopupWidget();
        const QRect opened = popup->geometry();
        if (c.besideTheToolbar) {
            EXPECT_FALSE(opened.intersects(toolbar)) << "over the toolbar at " << opened.x() << "," << opened.y() << " "
                                                     << opened.width() << "x" << opened.height();
            EXPECT_TRUE(m_available.contains(opened));
        }
        if (c.popup) {
            EXPECT_EQ(opened.size(), c.popup->sizeHint()) << "not whole";
        }
        popup->close();
        ASSERT_TRUE(test::runEventsUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

} // namespace
} // namespace quorvel

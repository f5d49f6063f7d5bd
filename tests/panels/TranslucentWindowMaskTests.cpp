#include "RunEventsUntil.h"

#include "panels/TranslucentWindowMask.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quorvel {
namespace {

using test::eventually;

// Paints itself opaque into every corner of the window, as a tool's scroll bar does, and counts
// its repaints.
class CornerFiller : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkGray);
    }
};

// Runs what was posted before this call, the mask's pending refresh among it.
void runPosted()
{
    bool ran = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { ran = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(eventually([&] { return ran; }, "the posted events to run"));
}

::testing::AssertionResult cutAtTheCorners(const QWidget& window)
{
    const QRegion mask = window.mask();
    const int right = window.width() - 1;
    const int bottom = window.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        if (mask.isEmpty() || mask.contains(corner))
            return ::testing::AssertionFailure() << "the corner (" << corner.x() << ", " << corner.y()
                                                 << ") is not cut off";
    }
    if (!mask.contains(window.rect().center()) || !mask.contains(QPoint(right / 2, 0))
        || !mask.contains(QPoint(right / 2, bottom)))
        return ::testing::AssertionFailure() << "the card itself is cut";
    return ::testing::AssertionSuccess();
}

// A card-shaped window without a compositor: cut to its rounded corners even where its content
// draws into them, and worked out again when its size or radius changes, not when what it shows
// repaints (a live Console repaints all the time).
TEST(TranslucentWindowMask, ACardIsCutToItsCornersAndRecomputedOnlyWhenItsShapeChanges)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new CornerFiller(&window);
    layout->addWidget(content);
    window.resize(280, 260);
    auto* mask = new TranslucentWindowMask(&window, [] { return false; });
    mask->setCornerRadius(14);
    int computed = 0;
    QObject::connect(mask, &TranslucentWindowMask::shapeComputed, [&] { ++computed; });
    window.show();
    ASSERT_TRUE(eventually([&] { return computed > 0 && content->paints > 0; }, "the window to show"));
    EXPECT_TRUE(cutAtTheCorners(window));

    // Content repaints, one after another, and a new layout inside: the shape stays.
    computed = 0;
    for (int i = 0; i < 3; ++i) {
        const int paintsBefore = content->paints;
        content->update();
        ASSERT_TRUE(eventually([&] { return content->paints > paintsBefore; }, "a repaint"));
    }
    layout->setContentsMargins(0, 1, 0, 0);
    runPosted();
    EXPECT_EQ(computed, 0) << "the shape was worked out again for a repaint";

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a new size", [&] { window.resize(320, 400); }},
        {"a new corner radius", [&] { mask->setCornerRadius(20); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        computed = 0;
        const QRegion before = window.mask();
        change.apply();
        ASSERT_TRUE(eventually([&] { return computed > 0; }, "the shape to be worked out again"));
        EXPECT_NE(window.mask(), before);
        EXPECT_TRUE(cutAtTheCorners(window));
    }
}

// A window without a card shape (the toolbar's islands, a ghost) is cut to what it draws, and
// follows it as it moves.
TEST(TranslucentWindowMask, AnyOtherWindowIsCutToWhatItDraws)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(200, 100);
    auto* island = new CornerFiller(&window);
    island->setGeometry(10, 10, 40, 40);
    new TranslucentWindowMask(&window, [] { return false; });
    window.show();
    ASSERT_TRUE(eventually([&] { return window.mask() == QRegion(10, 10, 40, 40); }, "the island's mask"));
    island->move(120, 50);
    EXPECT_TRUE(eventually([&] { return window.mask() == QRegion(120, 50, 40, 40); }, "the moved island's mask"));
}

// A window that tells its outline is cut to it as it is shown, before anything is drawn (a first
// drawing made only to be cut would hold the window back); once it has drawn, what it draws decides.
// One that answers nothing is drawn to be cut, as any other.
TEST(TranslucentWindowMask, AWindowThatTellsItsOutlineIsCutToItBeforeItDraws)
{
    struct Case {
        const char* name;
        std::optional<QRect> outline;
    };
    const Case cases[] = {
        {"an outline told", QRect(12, 12, 30, 30)},
        {"no outline told", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(200, 100);
        auto* island = new CornerFiller(&window);
        island->setGeometry(10, 10, 40, 40);
        auto* mask = new TranslucentWindowMask(&window, [] { return false; });
        mask->setOutlineWhenShown([&c]() -> std::optional<QPainterPath> {
            if (!c.outline)
                return std::nullopt;
            QPainterPath path;
            path.addRect(QRectF(*c.outline));
            return path;
        });
        window.show();
        // As show() returns, the window is on its way to the screen.
        if (c.outline) {
            EXPECT_EQ(island->paints, 0) << "drawn to be cut";
            EXPECT_EQ(window.mask(), QRegion(*c.outline));
        } else {
            EXPECT_EQ(window.mask(), QRegion(10, 10, 40, 40));
        }
        EXPECT_TRUE(eventually([&] { return island->paints > 0 && window.mask() == QRegion(10, 10, 40, 40); },
                               "the mask of what was drawn"));
    }
}

// What a window holds where it shows: offscreen, its backing store.
QColor shownAt(const QWidget& window, QPoint point)
{
    return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().pixelColor(point);
}

// Paints a grey rectangle of its own inside itself; its repaints go through update(), as an
// island's growing outline does.
class GrowingIsland : public QWidget {
public:
    using QWidget::QWidget;
    QRect drawn{10, 10, 40, 40};

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(drawn, Qt::darkGray); }
};

// Qt paints a window's updates only inside its mask: when what it draws grows, and the cut with it,
// what the cut uncovers is painted then, not left bare (black on a desktop without a compositor)
// until something else repaints it.
TEST(TranslucentWindowMask, WhatALargerCutUncoversIsPainted)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(200, 100);
    auto* island = new GrowingIsland(&window);
    island->setGeometry(window.rect());
    new TranslucentWindowMask(&window, [] { return false; });
    window.show();
    ASSERT_TRUE(eventually(
        [&] { return window.mask() == QRegion(10, 10, 40, 40) && shownAt(window, QPoint(20, 20)) == QColor(Qt::darkGray); },
        "the island shown and cut"));

    island->drawn = QRect(10, 10, 120, 60);
    island->update();
    ASSERT_TRUE(eventually([&] { return window.mask() == QRegion(10, 10, 120, 60); }, "the mask to grow"));
    const QPoint uncovered(100, 50);
    EXPECT_TRUE(eventually([&] { return shownAt(window, uncovered) == QColor(Qt::darkGray); },
                           "the uncovered part painted"))
        << "shows " << shownAt(window, uncovered).name(QColor::HexArgb).toStdString();
}

// Paints a rounded card, antialiased.
class RoundedCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(card, Qt::black);
    }
};

// At a scale of 2 the shape is worked out in the screen's pixels, where a curved edge steps one pixel
// at a time (Qt's mask, in its own units, steps two); the mask Qt keeps covers every one of them.
TEST(TranslucentWindowMask, TheShapeIsWorkedOutInTheScreensPixels)
{
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(60, 40);
    (new RoundedCard(&window))->setGeometry(window.rect());
    QPainterPath outline;
    outline.addRoundedRect(QRectF(window.rect()), 14, 14);
    struct Case {
        const char* name;
        std::function<QRegion(double)> region;
    };
    const Case cases[] = {
        {"a card", [](double ratio) { return TranslucentWindowMask::roundedRegion(QSize(60, 40), 14, ratio); }},
        {"an outline", [&](double ratio) { return TranslucentWindowMask::outlineRegion(outline, ratio); }},
        {"a drawing", [&](double ratio) { return TranslucentWindowMask::drawnRegion(&window, ratio); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion screen = c.region(2);
        EXPECT_EQ(screen.boundingRect(), QRect(0, 0, 120, 80));
        bool steppedByOne = false;
        for (const QRect& rect : screen)
            steppedByOne = steppedByOne || rect.x() % 2 || rect.width() % 2 || rect.y() % 2 || rect.height() % 2;
        EXPECT_TRUE(steppedByOne) << "the edge steps by two pixels";
        const QRegion covering = TranslucentWindowMask::coveringRegion(screen, 2);
        QRegion scaledUp;
        for (const QRect& rect : covering)
            scaledUp += QRect(rect.topLeft() * 2, rect.size() * 2);
        EXPECT_TRUE((screen - scaledUp).isEmpty()) << "Qt's mask leaves out pixels of the shape";
        // Each of its pixels holds one of the shape's: none lies further than a pixel from it.
        QRegion near = screen;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy)
                near += screen.translated(dx, dy);
        }
        EXPECT_TRUE((scaledUp - near).isEmpty()) << "Qt's mask reaches past the shape";
    }
}

} // namespace
} // namespace quorvel

#include "RunEventsUntil.h"

#include "panels/TranslucentWindowMask.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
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

} // namespace
} // namespace quorvel

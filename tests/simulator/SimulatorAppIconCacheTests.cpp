#include "TestSupport.h"

#include "simulator/SimulatorAppIconCache.h"

#include <QDir>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Renders a 1x1 image for paths containing "icon", nothing otherwise, and records the order.
struct RecordingRender {
    // Held through shared pointers so that the closure given to the cache and the recorder kept by
    // the test see the same records.
    std::shared_ptr<QStringList> rendered = std::make_shared<QStringList>();
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::shared_ptr<QThread*> thread = std::make_shared<QThread*>(nullptr);

    SimulatorAppIconCache::Render render() const
    {
        // Copies the pointers instead of capturing the recorder, so the closure does not depend on
        // the recorder's lifetime.
        return [rendered = rendered, mutex = mutex, thread = thread](const QString& path) -> std::optional<QImage> {
            // Renders run on other threads than the test's, and a QStringList must not be changed
            // by two threads at once.
            QMutexLocker lock(mutex.get());
            rendered->append(path);
            *thread = QThread::currentThread();
            if (!path.contains("icon"))
                return std::nullopt;
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        };
    }
    QStringList paths() const
    {
        // The copy is taken while the lock is held, so the caller can read it freely afterwards.
        QMutexLocker lock(mutex.get());
        return *rendered;
    }
};

} // namespace

TEST(SimulatorAppIconCache, RendersOncePerPathOffTheMainThread)
{
    RecordingRender recorder;
    SimulatorAppIconCache cache(4, recorder.render());
    EXPECT_EQ(cache.renderCount(), 0);

    const auto first = test::await(cache.icon("/apps/with-icon.app"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->pixel(0, 0), QColor(Qt::red).rgba());
    EXPECT_NE(*recorder.thread, QThread::currentThread());
    EXPECT_TRUE(test::await(cache.icon("/apps/with-icon.app")).has_value());
    EXPECT_FALSE(test::await(cache.icon("/apps/plain.app")).has_value());
    EXPECT_FALSE(test::await(cache.icon("/apps/plain.app")).has_value()); // an absent answer is kept too
    // Four requests but two renders: each path was rendered on its first request and answered from
    // the cache on its second.
    EXPECT_EQ(cache.renderCount(), 2);
    EXPECT_EQ(recorder.paths(), QStringList({"/apps/with-icon.app", "/apps/plain.app"}));
}

// Eviction goes by insertion, not by use. With room for three, p4 drops p1 and leaves p2, p3, p4;
// p1 then drops p2 and leaves p3, p4, p1. That is why p3 and p4 are still hits and p2 costs the
// sixth render. None of these paths contains "icon", so absent answers take up room as well.
TEST(SimulatorAppIconCache, EvictsTheFirstInsertedWhenFull)
{
    RecordingRender recorder;
    SimulatorAppIconCache cache(3, recorder.render());
    for (const char* path : {"p1", "p2", "p3"})
        test::await(cache.icon(path));
    test::await(cache.icon("p1")); // a hit does not make p1 young again
    EXPECT_EQ(cache.renderCount(), 3);

    test::await(cache.icon("p4")); // evicts p1
    test::await(cache.icon("p2")); // still cached
    EXPECT_EQ(cache.renderCount(), 4);
    test::await(cache.icon("p1")); // rendered anew, evicting p2
    EXPECT_EQ(cache.renderCount(), 5);
    test::await(cache.icon("p3"));
    test::await(cache.icon("p4"));
    EXPECT_EQ(cache.renderCount(), 5);
    test::await(cache.icon("p2"));
    EXPECT_EQ(cache.renderCount(), 6);
    EXPECT_EQ(recorder.paths(), QStringList({"p1", "p2", "p3", "p4", "p1", "p2"}));
}

TEST(SimulatorAppIconCache, ConcurrentRequestsRenderEachPathOnce)
{
    RecordingRender recorder;
    SimulatorAppIconCache cache(SimulatorAppIconCache::defaultCapacity, recorder.render());
    // All 60 tasks are created before the first is awaited, so later rounds can ask for a path
    // whose render has not finished. Twenty renders in the end means those requests shared one.
    std::vector<QCoro::Task<std::optional<QImage>>> tasks;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 20; ++i)
            tasks.push_back(cache.icon(QString("/apps/icon-%1.app").arg(i)));
    for (auto& task : tasks)
        EXPECT_TRUE(test::await(std::move(task)).has_value());
    EXPECT_EQ(cache.renderCount(), 20);
}

TEST(SimulatorAppIconCache, DefaultRenderDrawsTheBundlesOwnIcon)
{
    test::TempDir dir;
    const QString withIcon = dir.filePath("Notes.app");
    QDir().mkpath(withIcon);
    // The plist names the icon without scale or extension, so the renderer has to find both the
    // plain and the @2x file from "AppIcon60x60".
    test::writeFile(withIcon + "/Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.example.Notes</string>"
                    "<key>CFBundleIcons</key><dict><key>CFBundlePrimaryIcon</key><dict>"
                    "<key>CFBundleIconFiles</key><array><string>AppIcon60x60</string></array>"
                    "</dict></dict></dict></plist>");
    // The two files differ in colour so that the centre pixel shows which one was drawn.
    QImage small(60, 60, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(withIcon + "/AppIcon60x60.png"));
    QImage large(120, 120, QImage::Format_ARGB32);
    large.fill(Qt::green);
    ASSERT_TRUE(large.save(withIcon + "/AppIcon60x60@2x.png"));

    const auto icon = SimulatorAppIconCache::renderIcon(withIcon);
    ASSERT_TRUE(icon.has_value());
    // Neither source is 128 pixels wide, so this size comes from the renderer and not from the
    // file.
    EXPECT_EQ(icon->size(), QSize(128, 128));
    EXPECT_EQ(icon->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(icon->pixelColor(64, 64), QColor(Qt::green)); // the largest file wins

    const QString noIcon = dir.filePath("Bare.app");
    QDir().mkpath(noIcon);
    // A readable property list in the older text format that names no icon: the answer is empty,
    // just as for a folder that does not exist.
    test::writeFile(noIcon + "/Info.plist", "{ CFBundleIdentifier = com.example.Bare; }");
    EXPECT_FALSE(SimulatorAppIconCache::renderIcon(noIcon).has_value());
    EXPECT_FALSE(SimulatorAppIconCache::renderIcon(dir.filePath("Missing.app")).has_value());
}

/*
 * Drives the thumbnail cache with decodes that stay suspended until a test releases them by path,
 * so that running loads, the queue behind them and the stored images can be checked at fixed
 * points. A test starts its requests as coroutines, lets processEvents() carry them as far as they
 * can go, and then reads the request results next to the cache's counters. Gates and results sit
 * behind shared pointers because a suspended coroutine still needs them after the statement that
 * made them. The last test uses no gates and decodes real files instead.
 */
#include "tools/screenshot-sessions/ScreenshotThumbnailCache.h"

#include "SelectionTestSupport.h"

#include <QImage>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <map>

namespace quorvel {
namespace {

using namespace quorvel::test;

// Opens once: a decode waits on its own gate, so no signal reaches a decode twice.
class DecodeGate : public QObject {
    Q_OBJECT
public:
    bool open = false;
signals:
    void opened();
};

// Decodes that finish only when the test lets them.
class HeldDecodes {
public:
    QStringList started;

    ScreenshotThumbnailCache::Decode decode()
    {
        // The closure holds a plain pointer to this object, which must therefore outlive any cache
        // that may still start a decode. After the wait the body uses only its parameter and
        // locals, which live in the coroutine's own frame.
        return [this](QString path) -> QCoro::Task<std::optional<QImage>> {
            started.append(path);
            const std::shared_ptr<DecodeGate> gate = gateOf(path);
            // A gate released early is already open, and waiting for its signal then would hang,
            // as the signal is not sent twice.
            if (!gate->open) {
                auto opening = qCoro(gate.get(), &DecodeGate::opened);
                co_await opening;
            }
            if (path.startsWith("bad"))
                co_return std::nullopt;
            QImage image(10, 20, QImage::Format_ARGB32); // 40 bytes a row, 800 bytes
            image.fill(Qt::red);
            co_return image;
        };
    }
    void release(const QString& path)
    {
        // Makes the gate if no decode has asked for it yet, so a path can be released before its
        // request starts.
        const std::shared_ptr<DecodeGate> gate = gateOf(path);
        if (gate->open)
            return;
        // Set before the signal, so that a decode starting while the signal is handled passes
        // straight through.
        gate->open = true;
        emit gate->opened();
    }

private:
    std::shared_ptr<DecodeGate> gateOf(const QString& path)
    {
        // A new path gives a null pointer in the map, which is filled in place through the
        // reference.
        std::shared_ptr<DecodeGate>& gate = m_gates[path];
        if (!gate)
            gate = std::make_shared<DecodeGate>();
        return gate;
    }

    std::map<QString, std::shared_ptr<DecodeGate>> m_gates;
};

// `done` tells a request that ended without an image from one that still waits; both have an empty
// `image`.
struct Request {
    std::optional<QImage> image;
    bool done = false;
};

// The path and the result pointer are taken by value, since they are used after a suspension; the
// cache is a reference and has to outlive the task.
QCoro::Task<void> request(ScreenshotThumbnailCache& cache, QString path, std::shared_ptr<Request> into,
                          std::stop_token stop = {})
{
    auto loading = cache.thumbnail(path, stop);
    into->image = co_await loading;
    into->done = true;
}

TEST(ScreenshotThumbnailCacheTests, fourDecodesRunAtOnceAndTheRestWaitInOrder)
{
    HeldDecodes decodes;
    ScreenshotThumbnailCache cache({}, decodes.decode());
    std::vector<std::shared_ptr<Request>> requests;
    std::stop_source cancelled;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 6; ++i) {
        requests.push_back(std::make_shared<Request>());
        tasks.push_back(request(cache, QString("file%1").arg(i), requests.back(), i == 4 ? cancelled.get_token() : std::stop_token{}));
    }
    processEvents();
    EXPECT_EQ(decodes.started, QStringList({"file0", "file1", "file2", "file3"}));
    EXPECT_EQ(cache.activeLoads(), 4);
    EXPECT_EQ(cache.waiterCount(), 2);

    cancelled.request_stop(); // waits for its turn, then passes it on
    // One free slot serves two waiters: file4 is stopped, so it ends without decoding and hands
    // the slot to file5. Four loads stay active: file0, file1, file3 and file5.
    decodes.release("file2");
    processEvents();
    ASSERT_TRUE(requests[2]->done);
    EXPECT_TRUE(requests[2]->image);
    EXPECT_TRUE(requests[4]->done);
    EXPECT_FALSE(requests[4]->image);
    EXPECT_EQ(decodes.started.last(), "file5");
    EXPECT_FALSE(decodes.started.contains("file4"));
    EXPECT_EQ(cache.activeLoads(), 4);
    EXPECT_EQ(cache.waiterCount(), 0);

    // A stored thumbnail comes at once, without a slot.
    auto again = std::make_shared<Request>();
    // The event loop does not run before the check, so the request has to finish without
    // suspending.
    tasks.push_back(request(cache, "file2", again));
    EXPECT_TRUE(again->done);
    EXPECT_EQ(cache.cached("file2")->size(), QSize(10, 20));

    for (const QString path : {"file0", "file1", "file3", "file5"})
        decodes.release(path);
    processEvents();
    EXPECT_EQ(cache.activeLoads(), 0);
    // Six files less the cancelled file4; the second request for file2 adds no entry.
    EXPECT_EQ(cache.count(), 5);
}

TEST(ScreenshotThumbnailCacheTests, unreadableFilesAreNotStoredAndADecodeAfterClearIsKept)
{
    HeldDecodes decodes;
    ScreenshotThumbnailCache cache({}, decodes.decode());
    auto bad = std::make_shared<Request>();
    auto late = std::make_shared<Request>();
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(request(cache, "bad", bad));
    tasks.push_back(request(cache, "late", late));
    decodes.release("bad");
    processEvents();
    EXPECT_TRUE(bad->done);
    EXPECT_FALSE(bad->image);
    EXPECT_FALSE(cache.cached("bad"));
    cache.clear(); // the window closed while "late" decodes
    decodes.release("late");
    processEvents();
    EXPECT_TRUE(cache.cached("late"));
    EXPECT_EQ(cache.activeLoads(), 0);
}

TEST(ScreenshotThumbnailCacheTests, theCountAndByteLimitsDropTheLeastRecentlyUsed)
{
    struct Case {
        const char* name;
        ScreenshotThumbnailLimits limits;
        QStringList kept;
    };
    // Each thumbnail is 800 bytes; "a" is read again before "d" arrives.
    for (const Case& c : {Case{"count", {.count = 3, .costBytes = 1 << 20}, {"a", "c", "d"}},
                          Case{"bytes", {.count = 400, .costBytes = 2400}, {"a", "c", "d"}},
                          Case{"roomy", {}, {"a", "b", "c", "d"}}}) {
        HeldDecodes decodes;
        ScreenshotThumbnailCache cache(c.limits, decodes.decode());
        for (const QString path : {"a", "b", "c", "d"}) {
            decodes.release(path);
            // Reading counts as a use, so the order from oldest becomes b, c, a, and storing "d"
            // drops "b". In the bytes case three images fill the 2400 exactly and still fit; a
            // fourth would make 3200.
            if (path == "d")
                cache.cached("a");
            auto r = std::make_shared<Request>();
            auto running = request(cache, path, r);
            processEvents();
            ASSERT_TRUE(r->done) << c.name;
        }
        QStringList kept;
        // These reads change the order of use too, which no longer matters as nothing is stored
        // afterwards.
        for (const QString path : {"a", "b", "c", "d"})
            if (cache.cached(path))
                kept.append(path);
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(cache.totalCost(), 800 * c.kept.size()) << c.name;
    }
}

TEST(ScreenshotThumbnailCacheTests, filesAreDecodedSmallAndUnreadableOnesGiveNothing)
{
    TempDir folder;
    const QString big = folder.filePath("big.png");
    QImage(1179, 2556, QImage::Format_RGB32).save(big, "PNG");
    const QString small = folder.filePath("small.png");
    QImage(100, 50, QImage::Format_RGB32).save(small, "PNG");
    writeFile(folder.filePath("text.png"), "not a picture");

    // The longer side shrinks to 360: 1179 × 360 / 2556 = 166.06. The small picture fits already
    // and is not enlarged.
    EXPECT_EQ(ScreenshotThumbnailCache::decodeFileNow(big)->size(), QSize(166, 360));
    EXPECT_EQ(ScreenshotThumbnailCache::decodeFileNow(small)->size(), QSize(100, 50));
    EXPECT_FALSE(ScreenshotThumbnailCache::decodeFileNow(folder.filePath("text.png")));
    EXPECT_FALSE(ScreenshotThumbnailCache::decodeFileNow(folder.filePath("missing.png")));
}

} // namespace
} // namespace quorvel

#include "ScreenshotThumbnailCacheTests.moc"

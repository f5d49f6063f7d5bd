/*
 * Serves thumbnails from memory and decodes missing ones in a limited number of slots. All state
 * lives in a shared core, which each running request keeps alive. A request looks in the store,
 * takes a slot or queues for one, decodes, stores the image and passes the slot on. Every path
 * that holds a slot must end in releaseSlot, or the waiters behind it stall.
 */
#include "tools/screenshot-sessions/ScreenshotThumbnailCache.h"

#include "platform/BackgroundWork.h"

#include <QImageReader>

#include <qcoro/qcorosignal.h>

namespace quorvel {

struct ScreenshotThumbnailCache::Core {
    struct Entry {
        QImage image;
        qsizetype cost = 0;
        std::list<QString>::iterator use; // position in `uses`
    };

    Limits limits;
    Decode decode;
    QHash<QString, Entry> entries;
    std::list<QString> uses; // least recently used first
    qsizetype totalCost = 0;
    int activeLoads = 0;
    std::deque<std::shared_ptr<ThumbnailDecodeTurn>> waiters;

    std::optional<QImage> find(const QString& path)
    {
        const auto it = entries.find(path);
        if (it == entries.end())
            return std::nullopt;
        // splice only relinks the node, so the iterator kept in the entry stays valid.
        uses.splice(uses.end(), uses, it->use);
        return it->image;
    }

    void remove(const QString& path)
    {
        const auto it = entries.find(path);
        if (it == entries.end())
            return;
        // The path may refer to the very node erased here, as it does when store evicts. It is
        // therefore not read again, and the entry is erased through its iterator.
        totalCost -= it->cost;
        uses.erase(it->use);
        entries.erase(it);
    }

    void store(const QString& path, const QImage& image)
    {
        // Removing first keeps a second decode of the same path from being counted twice.
        remove(path);
        // A 360 by 360 image at four bytes per pixel costs 518400 bytes, so 194 of them fit the
        // default budget and the byte limit is reached before the count of 400.
        const qsizetype cost = image.bytesPerLine() * qsizetype(image.height());
        if (cost > limits.costBytes || limits.count < 1)
            return; // could never stay
        uses.push_back(path);
        entries.insert(path, Entry{.image = image, .cost = cost, .use = std::prev(uses.end())});
        totalCost += cost;
        while (entries.size() > limits.count || totalCost > limits.costBytes)
            remove(uses.front());
    }

    void clear()
    {
        // Slots and waiters are left alone, so a decode in progress may still store its image
        // afterwards.
        entries.clear();
        uses.clear();
        totalCost = 0;
    }

    // Hands the slot to the oldest waiter, or frees it.
    void releaseSlot()
    {
        // activeLoads stays unchanged in a handover, because the slot remains taken. The local
        // pointer keeps the turn alive after it leaves the queue.
        if (!waiters.empty()) {
            const std::shared_ptr<ThumbnailDecodeTurn> next = waiters.front();
            waiters.pop_front();
            emit next->granted();
            return;
        }
        --activeLoads;
    }
};

ScreenshotThumbnailCache::ScreenshotThumbnailCache(Limits limits, Decode decode)
    : m_core(std::make_shared<Core>())
{
    m_core->limits = limits;
    m_core->decode = decode ? std::move(decode) : Decode(&decodeFile);
}

ScreenshotThumbnailCache::~ScreenshotThumbnailCache() = default;

std::optional<QImage> ScreenshotThumbnailCache::cached(const QString& path)
{
    return m_core->find(path);
}

void ScreenshotThumbnailCache::clear()
{
    m_core->clear();
}

int ScreenshotThumbnailCache::activeLoads() const
{
    return m_core->activeLoads;
}

qsizetype ScreenshotThumbnailCache::waiterCount() const
{
    return qsizetype(m_core->waiters.size());
}

qsizetype ScreenshotThumbnailCache::count() const
{
    return m_core->entries.size();
}

qsizetype ScreenshotThumbnailCache::totalCost() const
{
    return m_core->totalCost;
}

QCoro::Task<std::optional<QImage>> ScreenshotThumbnailCache::thumbnail(QString path, std::stop_token stop)
{
    // The core, not `this`: the cache may be gone when a decode ends.
    const std::shared_ptr<Core> core = m_core;
    if (std::optional<QImage> stored = core->find(path))
        co_return stored;
    if (core->activeLoads < decodeSlots) {
        ++core->activeLoads;
    } else {
        auto turn = std::make_shared<ThumbnailDecodeTurn>();
        core->waiters.push_back(turn);
        auto granted = qCoro(turn.get(), &ThumbnailDecodeTurn::granted);
        co_await granted; // holds the slot handed over
    }
    // A stopped waiter keeps its place until its turn comes, then passes the slot straight on.
    if (stop.stop_requested()) {
        core->releaseSlot();
        co_return std::nullopt;
    }
    auto decoding = core->decode(path);
    std::optional<QImage> image = co_await decoding;
    if (image && !image->isNull())
        core->store(path, *image);
    else
        image.reset();
    core->releaseSlot();
    co_return image;
}

std::optional<QImage> ScreenshotThumbnailCache::decodeFileNow(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    // The flag is also part of the 270 degree rotation. A 3000 by 2000 file to be turned becomes
    // 2000 by 3000, scales to 240 by 360, and is passed to the reader as 360 by 240.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (size.width() > maximumPixelSize || size.height() > maximumPixelSize) {
        size.scale(maximumPixelSize, maximumPixelSize, Qt::KeepAspectRatio);
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            size.transpose(); // the reader scales before it turns
        // A 10000 by 10 image would scale to 360 by 0, so each side is raised to at least 1.
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QCoro::Task<std::optional<QImage>> ScreenshotThumbnailCache::decodeFile(QString path)
{
    auto decoding = runInBackground<std::optional<QImage>>([path] { return decodeFileNow(path); });
    co_return co_await decoding;
}

} // namespace quorvel

#include "moc_ScreenshotThumbnailCache.cpp"

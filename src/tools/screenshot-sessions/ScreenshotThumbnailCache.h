#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

// How many thumbnails the cache keeps, and how many bytes of bitmaps.
struct ScreenshotThumbnailLimits {
    qsizetype count = 400;
    qsizetype costBytes = 100663296; // 96 MiB
};

// Small thumbnails of capture files for the gallery: decoded off the main thread, at most four
// at a time in arrival order, kept in memory up to a count and a byte budget (least recently
// used first out). Main thread only.
class ScreenshotThumbnailCache {
public:
    // Decodes one file's thumbnail; nothing when it is not a readable image.
    using Decode = std::function<QCoro::Task<std::optional<QImage>>(QString path)>;

    static constexpr int maximumPixelSize = 360;
    static constexpr int decodeSlots = 4;

    using Limits = ScreenshotThumbnailLimits;

    explicit ScreenshotThumbnailCache(Limits limits = {}, Decode decode = {});
    ~ScreenshotThumbnailCache();

    // The stored thumbnail, without waiting.
    std::optional<QImage> cached(const QString& path);
    // The stored thumbnail, or a new one once a decode slot is free. Nothing for an unreadable
    // file, or when `stop` was requested before the decode began; a decode that began finishes
    // and is stored whatever happens to its caller.
    QCoro::Task<std::optional<QImage>> thumbnail(QString path, std::stop_token stop = {});
    // Drops every stored thumbnail (the window closed).
    void clear();

    int activeLoads() const;
    qsizetype waiterCount() const;
    qsizetype count() const;
    qsizetype totalCost() const;

    // The production decode: a scaled read on a worker thread.
    static QCoro::Task<std::optional<QImage>> decodeFile(QString path);
    static std::optional<QImage> decodeFileNow(const QString& path);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

// One waiter's turn for a decode slot: granted once, by the request that gave the slot up.
class ThumbnailDecodeTurn : public QObject {
    Q_OBJECT
signals:
    void granted();
};

} // namespace quorvel

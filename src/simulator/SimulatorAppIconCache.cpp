/*
 * Answers bundle paths with small square icons, rendered in the background and remembered in a
 * bounded table. A request becomes a job on the queue; the job looks the path up, and on a miss
 * calls the render function, stores its answer and drops the oldest path beyond the capacity. The
 * default render goes from Info.plist to the icon names, then to the largest image file, and
 * scales that. Jobs share the table through State and run one at a time, so it needs no lock; the
 * counter is atomic because callers read it from other threads.
 */
#include "simulator/SimulatorAppIconCache.h"

#include "platform/BackgroundWork.h"
#include "platform/FileHelpers.h"
#include "platform/PropertyList.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <deque>

namespace quorvel {

// Touched only on the worker thread, except the counter.
struct SimulatorAppIconCache::State {
    int capacity = defaultCapacity;
    Render render;
    QHash<QString, std::optional<QImage>> entries;
    // Holds the same paths as entries, each once, because a path is pushed only after a miss.
    std::deque<QString> order; // first inserted first
    std::atomic<int> renderCount{0};

    std::optional<QImage> lookup(const QString& path)
    {
        // A hit does not reorder: eviction goes by first insertion, not by last use.
        if (const auto it = entries.constFind(path); it != entries.constEnd())
            return *it;
        // Relaxed is enough: the number publishes no other data. It rises before the render, so a
        // render that finds no icon counts too.
        renderCount.fetch_add(1, std::memory_order_relaxed);
        // An empty Render would throw when called, so it answers absent instead. Absent answers
        // are stored below, and that path is not rendered again while it stays in the table.
        std::optional<QImage> image = render ? render(path) : std::nullopt;
        entries.insert(path, image);
        order.push_back(path);
        // With capacity 2 and paths A, B, C, adding C makes three, so A goes. The capacity is at
        // least 1, so the path just added is never the one dropped.
        if (int(order.size()) > capacity) {
            entries.remove(order.front());
            order.pop_front();
        }
        return image;
    }
};

SimulatorAppIconCache::SimulatorAppIconCache(int capacity, Render render)
    : m_state(std::make_shared<State>()), m_worker(std::make_unique<BackgroundQueue>())
{
    // Zero or a negative capacity becomes 1. Both fields are set before any job is queued, so no
    // job sees them change.
    m_state->capacity = std::max(capacity, 1);
    m_state->render = std::move(render);
}

// The queue waits for the renders it holds.
SimulatorAppIconCache::~SimulatorAppIconCache() = default;

int SimulatorAppIconCache::renderCount() const
{
    return m_state->renderCount.load(std::memory_order_relaxed);
}

QCoro::Task<std::optional<QImage>> SimulatorAppIconCache::icon(QString bundlePath)
{
    // The job holds the state and the path by value and never refers to this object. Two requests
    // for one path queue two jobs, and the second finds the first one's answer.
    return m_worker->run<std::optional<QImage>>(
        [state = m_state, path = std::move(bundlePath)] { return state->lookup(path); });
}

namespace {

// An app's information list and icons: far below these.
constexpr qint64 maximumInfoFileSize = qint64(4) << 20;
constexpr qint64 maximumIconFileSize = qint64(16) << 20;

QStringList iconFileNames(const PlistDictionary& info)
{
    QStringList names;
    // Takes a single string or an array of strings; a missing key or a value of another type adds
    // nothing.
    const auto addStrings = [&names](const PlistValue* value) {
        if (!value)
            return;
        if (const QString* text = value->string())
            names.append(*text);
        else if (const PlistArray* list = value->array())
            for (const PlistValue& item : *list)
                if (const QString* text = item.string())
                    names.append(*text);
    };
    for (const char* iconsKey : {"CFBundleIcons", "CFBundleIcons~ipad"}) {
        const PlistValue* icons = info.find(QLatin1String(iconsKey));
        const PlistDictionary* iconsDictionary = icons ? icons->dictionary() : nullptr;
        const PlistValue* primary =
            iconsDictionary ? iconsDictionary->find(QStringLiteral("CFBundlePrimaryIcon")) : nullptr;
        if (const PlistDictionary* primaryDictionary = primary ? primary->dictionary() : nullptr)
            addStrings(primaryDictionary->find(QStringLiteral("CFBundleIconFiles")));
    }
    addStrings(info.find(QStringLiteral("CFBundleIconFiles")));
    addStrings(info.find(QStringLiteral("CFBundleIconFile")));
    return names;
}

// The largest readable image among the files an icon name may stand for.
QImage largestIcon(const QDir& bundle, const QStringList& names)
{
    // The empty suffix comes last and tries the name as written, for names that already carry
    // their extension.
    static const QStringList suffixes = {QStringLiteral("@3x.png"),   QStringLiteral("@2x.png"),
                                         QStringLiteral(".png"),      QStringLiteral("@2x~ipad.png"),
                                         QStringLiteral("~ipad.png"), QString()};
    QImage best;
    for (const QString& name : names) {
        // An empty name would stand for the folder itself, and a slash would lead into another
        // folder.
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            continue;
        for (const QString& suffix : suffixes) {
            // An app bundle is the simulator's: a pipe or a device among its files is passed over.
            const auto bytes = FileHelpers::readStoreFile(bundle.filePath(name + suffix), maximumIconFileSize);
            if (!bytes || !*bytes)
                continue;
            QBuffer buffer;
            buffer.setData(**bytes);
            if (!buffer.open(QIODevice::ReadOnly))
                continue;
            QImageReader reader(&buffer);
            // The size comes from the image header, before any pixels are decoded. With a 180 x
            // 180 image held (32400 pixels), one of 120 x 120 (14400) is skipped undecoded; an
            // equal area keeps the earlier image.
            const QSize size = reader.size();
            if (!size.isValid() || (!best.isNull() && size.width() * size.height() <= best.width() * best.height()))
                continue;
            QImage image = reader.read();
            if (!image.isNull())
                best = std::move(image);
        }
    }
    return best;
}

} // namespace

std::optional<QImage> SimulatorAppIconCache::renderIcon(const QString& bundlePath)
{
    const QDir bundle(bundlePath);
    const auto infoFile =
        FileHelpers::readStoreFile(bundle.filePath(QStringLiteral("Info.plist")), maximumInfoFileSize);
    if (!infoFile || !*infoFile)
        return std::nullopt;
    const auto info = parsePropertyList(**infoFile);
    if (!info || !info->dictionary())
        return std::nullopt;
    const QImage source = largestIcon(bundle, iconFileNames(*info->dictionary()));
    // A bundle without an icon of its own would only get the generic one: answer absent.
    if (source.isNull())
        return std::nullopt;

    QImage drawing(128, 128, QImage::Format_ARGB32_Premultiplied);
    if (drawing.isNull())
        return std::nullopt;
    // A new QImage has uninitialised pixels, which would show through the transparent parts of the
    // icon.
    drawing.fill(Qt::transparent);
    QPainter painter(&drawing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect(0, 0, 128, 128), source);
    painter.end();
    return drawing;
}

} // namespace quorvel

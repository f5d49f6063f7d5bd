// The app icon view, offscreen, over a real icon cache whose renderer the test scripts.
#include "AppsTestSupport.h"

#include "tools/apps/AppIconView.h"

#include "simulator/SimulatorAppIconCache.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSet>
#include <QWaitCondition>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QImage filled(QColor color)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A bundle path of the test's own, asked for only to learn that the answers before it are back;
// the renderer does not record it.
const QString markerPath = QStringLiteral("/apps/Marker.app");

// Renders one colour per bundle path on the cache's worker; paths in `held` wait for release().
class ScriptedRenderer {
public:
    QMap<QString, QColor> colors; // a path without a colour has no icon

    SimulatorAppIconCache::Render render()
    {
        return [this](const QString& path) -> std::optional<QImage> {
            if (path == markerPath)
                return std::nullopt;
            QMutexLocker lock(&m_mutex);
            m_asked << path;
            while (m_held.contains(path))
                m_released.wait(&m_mutex);
            if (!colors.contains(path))
                return std::nullopt;
            return filled(colors.value(path));
        };
    }

    void hold(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_held.insert(path);
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_held.clear();
        m_released.wakeAll();
    }
    QStringList asked()
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_released;
    QSet<QString> m_held;
    QStringList m_asked;
};

SimulatorApp app(const QString& bundleIdentifier, SimulatorAppKind kind, std::optional<QString> path)
{
    SimulatorApp result;
    result.bundleIdentifier = bundleIdentifier;
    result.kind = kind;
    result.isSystemApp = kind == SimulatorAppKind::system;
    result.bundlePath = std::move(path);
    return result;
}

struct IconFixture {
    ScriptedRenderer renderer;
    // Declared after the renderer and before the views: it waits for its worker when destroyed.
    std::unique_ptr<SimulatorAppIconCache> cache;
    QList<QColor> applied; // the centre colour of every icon the view took

    IconFixture()
    {
        renderer.colors = {{"/apps/Red.app", Qt::red}, {"/apps/Blue.app", Qt::blue}};
        cache = std::make_unique<SimulatorAppIconCache>(SimulatorAppIconCache::defaultCapacity, renderer.render());
    }
    ~IconFixture() { renderer.release(); }

    // The cache's one worker answers in the order asked, and the answers come back to the main
    // thread in that order: once an answer asked for now is back, every earlier one has been
    // rendered and delivered.
    void earlierAnswersDelivered() { await(cache->icon(markerPath)); }

    std::unique_ptr<AppIconView> show(const SimulatorApp& shown, qreal size = 32)
    {
        auto view = std::make_unique<AppIconView>(shown, *cache, size);
        QObject::connect(view.get(), &AppIconView::imageChanged, view.get(), [this, raw = view.get()] {
            applied << (raw->image() ? raw->image()->pixelColor(64, 64) : QColor());
        });
        view->show();
        return view;
    }
};

QColor centre(AppIconView& view)
{
    return view.grab().toImage().pixelColor(view.width() / 2, view.height() / 2);
}

} // namespace

TEST(AppIconView, ShowsThePlaceholderOfItsKindWithoutAskingForAnAppWithoutBundlePath)
{
    const struct {
        SimulatorAppKind kind;
        const char* symbol;
    } rows[] = {
        {SimulatorAppKind::system, "gearshape.2.fill"},
        {SimulatorAppKind::user, "app.dashed"},
        {SimulatorAppKind::unknown, "app.dashed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.symbol);
        IconFixture f;
        auto view = f.show(app("com.example.a", row.kind, std::nullopt), 40);
        EXPECT_EQ(view->size(), QSize(40, 40));
        EXPECT_EQ(view->shownSymbol(), row.symbol);
        f.earlierAnswersDelivered();
        EXPECT_FALSE(view->image());
        EXPECT_EQ(view->shownSymbol(), row.symbol);
        EXPECT_TRUE(f.renderer.asked().isEmpty());
        EXPECT_TRUE(view->accessibleName().isEmpty());
    }
}

TEST(AppIconView, DrawsTheCachedIconOrKeepsThePlaceholderWhenThereIsNone)
{
    IconFixture f;
    auto red = f.show(app("com.example.red", SimulatorAppKind::user, "/apps/Red.app"));
    auto plain = f.show(app("com.apple.plain", SimulatorAppKind::system, "/apps/Plain.app"));
    EXPECT_EQ(red->shownSymbol(), "app.dashed"); // until the answer arrives
    WAIT_UNTIL(red->image().has_value());
    EXPECT_EQ(red->shownSymbol(), std::nullopt);
    EXPECT_EQ(centre(*red), QColor(Qt::red));

    WAIT_UNTIL(f.renderer.asked().contains("/apps/Plain.app"));
    f.earlierAnswersDelivered();
    EXPECT_FALSE(plain->image());
    EXPECT_EQ(plain->shownSymbol(), "gearshape.2.fill");
    EXPECT_NE(centre(*plain), QColor(Qt::red));
}

TEST(AppIconView, KeepsTheOldIconUntilTheNewBundlePathsIconArrives)
{
    IconFixture f;
    auto view = f.show(app("com.example.red", SimulatorAppKind::user, "/apps/Red.app"));
    WAIT_UNTIL(view->image().has_value());

    f.renderer.hold("/apps/Blue.app");
    view->setApp(app("com.example.blue", SimulatorAppKind::user, "/apps/Blue.app"));
    WAIT_UNTIL(f.renderer.asked().contains("/apps/Blue.app"));
    processEvents();
    EXPECT_EQ(centre(*view), QColor(Qt::red));
    f.renderer.release();
    WAIT_UNTIL(f.applied.size() == 2);
    EXPECT_EQ(centre(*view), QColor(Qt::blue));

    // Other fields with the same bundle path: no new request, the icon stays.
    SimulatorApp renamed = view->app();
    renamed.displayName = QString("Blue 2");
    renamed.kind = SimulatorAppKind::system;
    view->setApp(renamed);
    f.earlierAnswersDelivered();
    EXPECT_EQ(f.renderer.asked(), QStringList({"/apps/Red.app", "/apps/Blue.app"}));
    EXPECT_EQ(centre(*view), QColor(Qt::blue));

    // Without a bundle path the placeholder comes at once.
    view->setApp(app("com.example.none", SimulatorAppKind::user, std::nullopt));
    EXPECT_EQ(view->shownSymbol(), "app.dashed");
}

TEST(AppIconView, DropsTheAnswerForABundlePathItNoLongerShows)
{
    IconFixture f;
    f.renderer.hold("/apps/Red.app");
    auto view = f.show(app("com.example.red", SimulatorAppKind::user, "/apps/Red.app"));
    WAIT_UNTIL(f.renderer.asked().contains("/apps/Red.app"));
    view->setApp(app("com.example.blue", SimulatorAppKind::user, "/apps/Blue.app"));
    f.renderer.release();
    WAIT_UNTIL(view->image().has_value());
    processEvents();
    // Red arrived first (one worker, in order) but was no longer wanted: it never showed.
    EXPECT_EQ(f.applied, QList<QColor>({QColor(Qt::blue)}));
}

TEST(AppIconView, AViewGoneBeforeItsAnswerIsLeftAlone)
{
    IconFixture f;
    f.renderer.hold("/apps/Red.app");
    auto view = f.show(app("com.example.red", SimulatorAppKind::user, "/apps/Red.app"));
    WAIT_UNTIL(f.renderer.asked().contains("/apps/Red.app"));
    view.reset();
    f.renderer.release();
    // The answer still comes back to the main thread; it must find nothing to write into.
    auto next = f.show(app("com.example.blue", SimulatorAppKind::user, "/apps/Blue.app"));
    WAIT_UNTIL(next->image().has_value());
    EXPECT_EQ(f.applied, QList<QColor>({QColor(Qt::blue)}));
}

TEST(AppIconView, LoadsOnlyOnceShown)
{
    IconFixture f;
    AppIconView view(app("com.example.red", SimulatorAppKind::user, "/apps/Red.app"), *f.cache, 32);
    f.earlierAnswersDelivered();
    EXPECT_TRUE(f.renderer.asked().isEmpty());
    view.setApp(app("com.example.blue", SimulatorAppKind::user, "/apps/Blue.app"));
    f.earlierAnswersDelivered();
    EXPECT_TRUE(f.renderer.asked().isEmpty());
    view.show();
    WAIT_UNTIL(view.image().has_value());
    EXPECT_EQ(f.renderer.asked(), QStringList({"/apps/Blue.app"}));
}

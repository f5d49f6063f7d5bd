/*
 * Shows an app's icon and supplies the two pieces that other icon drawers reuse: the guarded fetch
 * from the cache and the static painting. A new bundle path or the first show leads to load(),
 * which numbers the request; the answer comes back through fetchAppIcon() to applyIcon(), which
 * stores it and asks for a repaint. The number lets a late answer to an earlier load be told
 * apart. Everything here belongs on the main thread.
 */
#include "tools/apps/AppIconView.h"

#include "simulator/SimulatorAppIconCache.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QtMath>

#include <QCoroTask>

#include <functional>

namespace quorvel {
namespace {

// The cache answers on the main thread; by then the owner may be gone or showing another app.
QCoro::Task<void> fetchIcon(QPointer<QObject> owner, SimulatorAppIconCache* cache, QString bundlePath,
                            std::function<void(std::optional<QImage>)> apply)
{
    auto request = cache->icon(std::move(bundlePath));
    std::optional<QImage> image = co_await request;
    if (owner)
        apply(std::move(image));
}

} // namespace

void fetchAppIcon(QObject* owner, SimulatorAppIconCache& cache, QString bundlePath,
                  std::function<void(std::optional<QImage>)> apply)
{
    // A QCoro task starts at once and runs on after its handle is dropped, so the result can be
    // ignored here.
    fetchIcon(owner, &cache, std::move(bundlePath), std::move(apply));
}

AppIconView::AppIconView(SimulatorApp app, SimulatorAppIconCache& cache, qreal size, QWidget* parent)
    : QWidget(parent), m_app(std::move(app)), m_cache(cache), m_size(size)
{
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

QSize AppIconView::sizeHint() const
{
    // Rounds up so a fractional size is not cut off: 20.5 gives a 21 by 21 widget, while painting
    // still uses 20.5.
    const int edge = qCeil(m_size);
    return {edge, edge};
}

QString AppIconView::placeholderSymbol(SimulatorAppKind kind)
{
    return kind == SimulatorAppKind::system ? QStringLiteral("gearshape.2.fill") : QStringLiteral("app.dashed");
}

std::optional<QString> AppIconView::shownSymbol() const
{
    if (m_image)
        return std::nullopt;
    return placeholderSymbol(m_app.kind);
}

void AppIconView::setApp(SimulatorApp app)
{
    // Compared before m_app is overwritten on the next line; afterwards the old path is gone.
    const bool keyChanged = app.bundlePath != m_app.bundlePath;
    m_app = std::move(app);
    update(); // the placeholder follows the kind
    if (!keyChanged)
        return;
    // A hidden view only notes that its icon is out of date; showEvent() does the loading.
    m_loadCurrent = false;
    if (isVisible())
        load();
}

void AppIconView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loadCurrent)
        load();
}

void AppIconView::load()
{
    // Set when the load starts, not when it ends, so hiding and showing the view meanwhile does
    // not start a second one.
    m_loadCurrent = true;
    const int generation = ++m_generation;
    if (!m_app.bundlePath) {
        applyIcon(generation, std::nullopt);
        return;
    }
    // The icon shown now stays until the answer arrives.
    fetchAppIcon(this, m_cache, *m_app.bundlePath,
                 [this, generation](std::optional<QImage> image) { applyIcon(generation, std::move(image)); });
}

void AppIconView::applyIcon(int generation, std::optional<QImage> image)
{
    if (generation != m_generation)
        return;
    // A null image counts as no icon, so a set m_image is one that can be drawn.
    if (image && image->isNull())
        image.reset();
    // Must run before the move below. The images are compared only when both exist, because the
    // first test has already caught the case where just one does.
    const bool changed = image.has_value() != m_image.has_value() || (image && *image != *m_image);
    m_image = std::move(image);
    if (!changed)
        return;
    update();
    emit imageChanged();
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_size, m_image, m_app.kind, palette());
}

void AppIconView::paint(QPainter& painter, qreal size, const std::optional<QImage>& image, SimulatorAppKind kind,
                        const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size, size);
    QPainterPath shape;
    // The corner radius grows with the size: 32 gives 7.04.
    shape.addRoundedRect(square, size * 0.22, size * 0.22);

    if (image) {
        painter.setClipPath(shape);
        painter.drawImage(square, *image);
    } else {
        painter.fillPath(shape, Theme::withOpacity(Theme::color(HierarchicalStyle::quaternary, palette), 0.5));
        painter.setClipPath(shape);
        painter.setFont(SymbolTable::font(size * 0.5));
        painter.setPen(Theme::color(HierarchicalStyle::secondary, palette));
        painter.drawText(square, Qt::AlignCenter, SymbolTable::text(placeholderSymbol(kind)));
    }
    painter.restore();
}

} // namespace quorvel

#include "moc_AppIconView.cpp"

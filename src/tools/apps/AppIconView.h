#pragma once

#include "simulator/SimulatorApp.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace quorvel {

class SimulatorAppIconCache;

// Asks the icon cache for a bundle's icon and hands the answer to `apply` on the main thread, unless
// `owner` is gone by then.
void fetchAppIcon(QObject* owner, SimulatorAppIconCache& cache, QString bundlePath,
                  std::function<void(std::optional<QImage>)> apply);

// One installed app's icon in a rounded square of `size` points, loaded through the shared icon
// cache; a symbol placeholder stands in while there is no icon, or when the app has none.
// Decoration only: it carries no accessible name.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(SimulatorApp app, SimulatorAppIconCache& cache, qreal size, QWidget* parent = nullptr);

    // Shows another app. The icon is loaded again only when the bundle path differs, and the icon
    // shown now stays until the new answer arrives.
    void setApp(SimulatorApp app);
    const SimulatorApp& app() const { return m_app; }
    qreal iconSize() const { return m_size; }

    // The loaded icon; absent while none has arrived, or when the app has none.
    const std::optional<QImage>& image() const { return m_image; }
    // The placeholder's symbol while no icon is shown; absent while an icon is shown.
    std::optional<QString> shownSymbol() const;
    static QString placeholderSymbol(SimulatorAppKind kind);

    QSize sizeHint() const override;

    // Draws an icon, or the placeholder for the kind, in a rounded square of `size` at the origin.
    static void paint(QPainter& painter, qreal size, const std::optional<QImage>& image, SimulatorAppKind kind,
                      const QPalette& palette);

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void applyIcon(int generation, std::optional<QImage> image);
    std::optional<QString> loadKey() const { return m_app.bundlePath; }

    SimulatorApp m_app;
    SimulatorAppIconCache& m_cache;
    qreal m_size;
    std::optional<QImage> m_image;
    // Raised by every start and stop of a load; an answer for an older one is dropped.
    int m_generation = 0;
    bool m_loadCurrent = false;
};

} // namespace quorvel

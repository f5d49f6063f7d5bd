#pragma once

#include <QImage>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class BackgroundQueue;

// Renders app icons from their bundles on its own serial worker and keeps the answers, absent
// ones too, for at most `capacity` bundle paths, dropping the first inserted first.
class SimulatorAppIconCache {
public:
    using Render = std::function<std::optional<QImage>(const QString& bundlePath)>;

    static constexpr int defaultCapacity = 256;

    explicit SimulatorAppIconCache(int capacity = defaultCapacity, Render render = renderIcon);
    ~SimulatorAppIconCache();
    SimulatorAppIconCache(const SimulatorAppIconCache&) = delete;
    SimulatorAppIconCache& operator=(const SimulatorAppIconCache&) = delete;

    // The icon of the bundle at the path, rendered once; resumes on the main thread.
    QCoro::Task<std::optional<QImage>> icon(QString bundlePath);

    // How many renders have run; never decreases.
    int renderCount() const;

    // The bundle's own icon (the largest of the icon files its Info.plist names) drawn into a
    // 128 x 128 premultiplied ARGB bitmap; absent for a bundle without an icon of its own.
    static std::optional<QImage> renderIcon(const QString& bundlePath);

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<BackgroundQueue> m_worker; // one thread: renders run one after another, in the order asked
};

} // namespace quorvel

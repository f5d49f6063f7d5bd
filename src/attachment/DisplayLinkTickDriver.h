#pragma once

#include "platform/Geometry.h"

#include <QObject>
#include <QPointer>
#include <QScreen>

#include <functional>

class QScreen;
class QTimer;

namespace quorvel {

// The two tick sources of frame following: a tick per display refresh during a move, and a slow
// probe at rest.
class GeometryTickDriving {
public:
    virtual ~GeometryTickDriving() = default;
    // Ticks at the refresh rate of the screen that holds most of the frame (Mac space).
    virtual void start(const Rect& cocoaFrame, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    // Keeps a running probe as it is.
    virtual void startProbe(double interval, std::function<void()> tick) = 0;
    virtual void stopProbe() = 0;
    virtual bool isLinkRunning() const = 0;
};

// The display link becomes a precise timer at the screen's refresh rate; it is made again only
// when the window moves to another screen. Main thread only.
class DisplayLinkTickDriver : public QObject, public GeometryTickDriving {
    Q_OBJECT
public:
    explicit DisplayLinkTickDriver(QObject* parent = nullptr);
    ~DisplayLinkTickDriver() override;

    void start(const Rect& cocoaFrame, std::function<void()> tick) override;
    void stop() override;
    void startProbe(double interval, std::function<void()> tick) override;
    void stopProbe() override;
    bool isLinkRunning() const override { return m_link != nullptr; }

    // The screen the link runs for, and its interval in milliseconds.
    QScreen* linkScreen() const { return m_linkScreen; }
    int linkInterval() const;
    bool isProbeRunning() const { return m_probeTimer != nullptr; }

private:
    void fire();

    QTimer* m_link = nullptr;
    QPointer<QScreen> m_linkScreen;
    std::function<void()> m_tick;
    QTimer* m_probeTimer = nullptr;
};

} // namespace quorvel

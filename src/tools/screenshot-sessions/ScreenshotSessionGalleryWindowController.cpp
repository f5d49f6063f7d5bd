#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"

#include "tools/screenshot-sessions/ScreenshotSessionGalleryView.h"
#include "tools/screenshot-sessions/ScreenshotSessionsLog.h"

#include "ui-kit/SandboxQuickLookController.h"
#include "ui-kit/WindowPlacement.h"

#include "attachment/CocoaFrame.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace quorvel {

namespace {

// The frame moved, and made narrower where it must, out from under the toolbar, which stays above
// every window; the frame itself while no toolbar shows.
Rect clearOfToolbar(const Rect& frame, double margin)
{
    const QRect toolbar = WindowPlacement::toolbarFrame();
    QScreen* screen = toolbar.isNull() ? nullptr : screenContainingMostOf(frame);
    if (!screen)
        return frame;
    const QRect wanted = qtGlobalRect(frame).toAlignedRect();
    const QRect fitted =
        WindowPlacement::fittedFrame(wanted, WindowPlacement::availableArea(screen), toolbar, {}, int(margin));
    return fitted == wanted ? frame : cocoaFrame(QRectF(fitted));
}

} // namespace

ScreenshotSessionGalleryWindowController::ScreenshotSessionGalleryWindowController(
    ScreenshotSessionController& controller, UserDefaults& defaults, std::optional<QString> autosaveName,
    Options options, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_defaults(defaults)
    , m_autosaveName(std::move(autosaveName))
    , m_options(options)
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(m_options.settleMilliseconds);
    connect(m_settle, &QTimer::timeout, this, &ScreenshotSessionGalleryWindowController::settled);
}

ScreenshotSessionGalleryWindowController::~ScreenshotSessionGalleryWindowController()
{
    // The view holds on to the cache and the preview source.
    delete m_window.data();
}

bool ScreenshotSessionGalleryWindowController::isSettling() const
{
    return m_settle->isActive();
}

QString ScreenshotSessionGalleryWindowController::frameText(const Rect& frame)
{
    QStringList parts;
    for (const double value : {frame.minX(), frame.minY(), frame.width(), frame.height()})
        parts << QString::number(value, 'g', 17);
    return parts.join(u' ');
}

std::optional<Rect> ScreenshotSessionGalleryWindowController::frameFromText(const QString& text)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QByteArray bytes = parts[i].toLatin1();
        const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), values[i]);
        if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(values[i]))
            return std::nullopt;
    }
    if (!(values[2] > 0 && values[3] > 0))
        return std::nullopt;
    return Rect(values[0], values[1], values[2], values[3]);
}

bool ScreenshotSessionGalleryWindowController::differsOnlyByMargins(const Rect& frame, const Rect& ours,
                                                                     const QMargins& margins)
{
    const auto offByMargin = [](double offset, int first, int second) {
        offset = std::abs(offset);
        return offset == 0 || offset == first || offset == second;
    };
    // Top and bottom swap in the Mac's coordinates; either margin may shift either edge.
    return offByMargin(frame.minX() - ours.minX(), margins.left(), margins.right())
        && offByMargin(frame.maxX() - ours.maxX(), margins.left(), margins.right())
        && offByMargin(frame.minY() - ours.minY(), margins.top(), margins.bottom())
        && offByMargin(frame.maxY() - ours.maxY(), margins.top(), margins.bottom());
}

Rect ScreenshotSessionGalleryWindowController::windowFrame() const
{
    if (!m_window)
        return Rect::zero();
    return cocoaFrame(QRectF(m_window->frameGeometry()));
}

QMargins ScreenshotSessionGalleryWindowController::frameMargins() const
{
    const QRect inner = m_window->geometry();
    const QRect framed = m_window->frameGeometry();
    return QMargins(inner.left() - framed.left(), inner.top() - framed.top(), framed.right() - inner.right(),
                    framed.bottom() - inner.bottom());
}

void ScreenshotSessionGalleryWindowController::setWindowFrame(const Rect& frame)
{
    // The frame includes the title bar.
    const QRect outer = qtGlobalRect(frame).toAlignedRect();
    const QMargins margins = frameMargins();
    const QSize size(std::max(1, outer.width() - margins.left() - margins.right()),
                     std::max(1, outer.height() - margins.top() - margins.bottom()));
    // A frame made for a small screen is the window's size even below the content's own minimum: the
    // grid scrolls.
    m_window->setMinimumSize(m_window->minimumSize().boundedTo(size));
    m_window->resize(size);
    m_window->move(outer.topLeft());
}

void ScreenshotSessionGalleryWindowController::makeWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Screenshot Session"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ScreenshotSessionGalleryView(m_controller, m_thumbnails, m_quickLook, {}, window);
    layout->addWidget(m_view);
    // Closed from the keyboard as any window is; the rename field keeps Escape for itself.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, window), &QShortcut::activated, window, &QWidget::close);
    window->resize(int(width), int(contentHeight));
    // What the gallery asks for; a frame made for a small screen lowers it, and the view follows.
    window->setMinimumSize(int(minimumWidth), 420);
    m_window = window;

    if (m_autosaveName) {
        const auto saved = m_defaults.string(frameKey(*m_autosaveName));
        const std::optional<Rect> frame = saved && *saved ? frameFromText(**saved) : std::nullopt;
        if (frame)
            setWindowFrame(*frame);
        m_hasOwnFrame = frame.has_value();
    }
    window->installEventFilter(this);
}

void ScreenshotSessionGalleryWindowController::show(const QList<QRectF>& attachedFrames, bool activate)
{
    std::vector<Rect> frames;
    for (const QRectF& frame : attachedFrames)
        frames.push_back(Rect(frame.x(), frame.y(), frame.width(), frame.height()));
    show(frames, ScreenArea::current(), activate);
}

void ScreenshotSessionGalleryWindowController::show(const std::vector<Rect>& attachedFrames,
                                                    const std::vector<ScreenArea>& screens, bool activate)
{
    if (!m_window)
        makeWindow();
    QWidget* window = m_window;

    const bool placing = !window->isVisible();
    if (placing) {
        const Rect present = windowFrame();
        const bool userPlaced = m_defaults.boolean(userPlacedKey()).value_or(std::nullopt).value_or(false);
        const bool usable = isUsableWindowFrame(present, screens);
        m_placedAutomatically = false;
        if (!(m_hasOwnFrame && userPlaced && usable)) {
            const auto beside =
                frameBesideAttachedWindows(width, frameHeight, minimumWidth, margin, attachedFrames, screens);
            if (beside) {
                m_automaticFrame = beside->frame;
                setWindowFrame(beside->frame);
                m_automaticFrame = windowFrame();
                m_placedAutomatically = true;
            } else if (!(usable && m_hasOwnFrame)) {
                std::vector<Rect> screenFrames;
                for (const ScreenArea& screen : screens)
                    screenFrames.push_back(screen.frame);
                if (const auto index = ScreenArea::bestMatch(present, screenFrames)) {
                    const Rect visible = screens[*index].visibleFrame;
                    setWindowFrame(Rect(std::round(visible.midX() - present.width() / 2),
                                        std::round(visible.midY() - present.height() / 2), present.width(),
                                        present.height()));
                }
                m_automaticFrame = windowFrame();
                m_placedAutomatically = true;
            }
        }
        // Wherever it came from, never under the toolbar.
        if (const Rect clear = clearOfToolbar(windowFrame(), margin); clear != windowFrame()) {
            setWindowFrame(clear);
            if (m_placedAutomatically)
                m_automaticFrame = windowFrame();
        }
        m_intendedFrame = windowFrame();
        m_awaitingPlacement = true;
        m_reapplied = false;
    }
    m_hasOwnFrame = true;

    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    keepAbovePanels();
    window->show();
    window->raise();
    // A raise asked for before the window manager has taken the window may come to nothing: asked
    // again once the window shows.
    m_raiseWhenExposed = true;
    if (QWindow* handle = window->windowHandle())
        handle->installEventFilter(this);
    if (activate)
        window->activateWindow();
    if (placing) {
        // A frame set before the window had its title bar: set again now that its margins are known.
        if (windowFrame() != *m_intendedFrame)
            setWindowFrame(*m_intendedFrame);
        m_settle->start();
    }
}

void ScreenshotSessionGalleryWindowController::keepAbovePanels()
{
    // Our panels stay above every other window: over one of them (on a small screen) the gallery
    // stays above them too, or it would open under the panel and no raise would bring it up. Clear
    // of them it is an ordinary window again.
    const QRect frame = qtGlobalRect(windowFrame()).toAlignedRect();
    const QList<QRect> panels = WindowPlacement::panelFrames(m_window);
    const bool overPanel =
        std::any_of(panels.begin(), panels.end(), [&](const QRect& panel) { return panel.intersects(frame); });
    WindowPlacement::setKeptAbove(m_window, overPanel);
}

bool ScreenshotSessionGalleryWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_window && watched == m_window->windowHandle() && event->type() == QEvent::Expose
        && m_window->windowHandle()->isExposed() && std::exchange(m_raiseWhenExposed, false))
        m_window->raise();
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                m_settle->start();
            break;
        case QEvent::Close:
            windowWillClose();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenshotSessionGalleryWindowController::settled()
{
    if (!m_window || !m_window->isVisible())
        return;
    // The window manager's answer to our placement, come after the frame had seemed settled.
    if (!m_awaitingPlacement && m_intendedFrame
        && differsOnlyByMargins(windowFrame(), *m_intendedFrame, frameMargins()))
        m_awaitingPlacement = true;
    if (m_awaitingPlacement) {
        // The window manager may add its margins only once the window is mapped: the frame once more.
        if (m_intendedFrame && windowFrame() != *m_intendedFrame && !m_reapplied) {
            m_reapplied = true;
            setWindowFrame(*m_intendedFrame);
            m_settle->start();
            return;
        }
        // Where the window manager put the frame we gave: still ours.
        m_awaitingPlacement = false;
        if (m_placedAutomatically)
            m_automaticFrame = windowFrame();
    } else {
        noteUserPlacement();
        // From here on the frame is the user's, however near ours it comes.
        m_intendedFrame.reset();
    }
    saveFrame();
}

void ScreenshotSessionGalleryWindowController::noteUserPlacement()
{
    if (!m_window || !m_window->isVisible())
        return;
    if (m_automaticFrame && *m_automaticFrame == windowFrame())
        return;
    if (const auto written = m_defaults.setBoolean(userPlacedKey(), true); !written)
        qCWarning(screenshotSessionsLog) << written.error().message();
}

void ScreenshotSessionGalleryWindowController::saveFrame()
{
    if (!m_autosaveName)
        return;
    if (const auto written = m_defaults.setString(frameKey(*m_autosaveName), frameText(windowFrame())); !written)
        qCWarning(screenshotSessionsLog) << written.error().message();
}

void ScreenshotSessionGalleryWindowController::windowWillClose()
{
    // A move that had not settled yet still counts.
    if (m_settle->isActive()) {
        m_settle->stop();
        settled();
    }
    closeQuickLookPanelIfVisible();
    m_thumbnails.clear();
}

} // namespace quorvel

#include "moc_ScreenshotSessionGalleryWindowController.cpp"

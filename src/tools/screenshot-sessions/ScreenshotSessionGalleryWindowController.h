#pragma once

#include "tools/ScreenshotSessionsLink.h"
#include "tools/screenshot-sessions/ScreenshotSessionQuickLook.h"
#include "tools/screenshot-sessions/ScreenshotThumbnailCache.h"

#include "attachment/ScreenArea.h"
#include "platform/Geometry.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QTimer;

namespace quorvel {

class ScreenshotSessionController;
class ScreenshotSessionGalleryView;
class UserDefaults;

struct ScreenshotSessionGalleryWindowOptions {
    int settleMilliseconds = 400; // how long a frame must stay put to count
};

// The gallery's window: made on the first show, placed beside the docked windows until the user
// places it, its frame kept in the defaults under the autosave name (in the Mac's coordinates),
// kept with its content after it closes. Main thread only.
//
// The window server has no end of a live resize, so a move or resize counts once the frame has
// stayed put for `settleMilliseconds`; the first settled frame after our own placement is the
// window manager's answer to it, never the user's. On a busy machine that answer may come only
// after the frame had seemed settled: until the user first moves the window, a frame off ours by
// no more than the window's margins is taken for that late answer too.
class ScreenshotSessionGalleryWindowController : public QObject, public ScreenshotSessionGalleryLink {
    Q_OBJECT
public:
    static constexpr double width = 760;
    static constexpr double contentHeight = 600;
    static constexpr double frameHeight = 628; // with the title bar
    static constexpr double minimumWidth = 520;
    static constexpr double margin = 12;

    using Options = ScreenshotSessionGalleryWindowOptions;

    ScreenshotSessionGalleryWindowController(ScreenshotSessionController& controller, UserDefaults& defaults,
                                             std::optional<QString> autosaveName, Options options = {},
                                             QObject* parent = nullptr);
    ~ScreenshotSessionGalleryWindowController() override;

    // On the current screens.
    void show(const QList<QRectF>& attachedFrames, bool activate) override;
    void show(const std::vector<Rect>& attachedFrames, const std::vector<ScreenArea>& screens, bool activate);

    QWidget* window() const { return m_window; }
    ScreenshotSessionGalleryView* view() const { return m_view; }
    ScreenshotThumbnailCache& thumbnails() { return m_thumbnails; }
    ScreenshotSessionQuickLook& quickLook() { return m_quickLook; }
    const std::optional<Rect>& automaticFrame() const { return m_automaticFrame; }
    bool hasOwnFrame() const { return m_hasOwnFrame; }
    // Whether a settled frame is still awaited.
    bool isSettling() const;

    // The window's frame with its title bar, in the Mac's coordinates.
    Rect windowFrame() const;
    // After a settled move or resize: the user's placement unless it is our own frame.
    void noteUserPlacement();

    static QString userPlacedKey() { return QStringLiteral("Quorvel.ScreenshotSession.galleryUserPlaced"); }
    static QString frameKey(const QString& autosaveName) { return QStringLiteral("NSWindow Frame ") + autosaveName; }
    // "x y width height", the C locale; nothing for anything else.
    static QString frameText(const Rect& frame);
    // Whether `frame` is `ours` as a window manager may answer it: each edge where we put it or off
    // by one of the window's margins across it (margins added late, the frame put where the content
    // was to go, a frame kept clear of the screen's edge). Both in the Mac's coordinates.
    static bool differsOnlyByMargins(const Rect& frame, const Rect& ours, const QMargins& margins);
    static std::optional<Rect> frameFromText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWindow();
    // The window manager's decorations, once the window has had them.
    QMargins frameMargins() const;
    void setWindowFrame(const Rect& frame);
    void keepAbovePanels();
    void settled();
    void saveFrame();
    void windowWillClose();

    ScreenshotSessionController& m_controller;
    UserDefaults& m_defaults;
    std::optional<QString> m_autosaveName;
    Options m_options;
    ScreenshotThumbnailCache m_thumbnails;
    ScreenshotSessionQuickLook m_quickLook;
    QPointer<QWidget> m_window;
    ScreenshotSessionGalleryView* m_view = nullptr;
    std::optional<Rect> m_automaticFrame;
    bool m_hasOwnFrame = false;
    // The next settled frame answers our own placement: adopted, never the user's.
    bool m_awaitingPlacement = false;
    bool m_placedAutomatically = false;
    std::optional<Rect> m_intendedFrame; // the frame the last placement chose, until the user's first move
    bool m_reapplied = false;
    // Shown, and to be raised again once the window manager has mapped it.
    bool m_raiseWhenExposed = false;
    QTimer* m_settle = nullptr;
};

} // namespace quorvel

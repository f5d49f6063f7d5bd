#pragma once

#include <QObject>
#include <QRegion>
#include <QSize>

#include <functional>
#include <optional>

class QPainterPath;
class QWidget;
class QWindow;

namespace quorvel {

// Cuts a translucent top-level window to its shape while no compositing manager runs: without one,
// the clear parts of the window show black. A window that is one rounded card (a tool panel, the
// palette) is cut to that card, computed again only when its size or corner radius changes, never
// for a repaint of what it shows, so content drawn into a corner (a scroll bar) is cut too. Any
// other window (the toolbar's islands, ghosts) is cut to what its children paint, read again after
// every repaint, so its outlines keep up with their animations. A window being shown is cut before
// it is mapped, so that the window manager frames it cut: to its outline, when it can tell it
// without drawing, else to what it draws. With a compositor the window is left whole and
// translucent. The shape is worked out in the screen's pixels; where the window's scale leaves Qt's
// mask coarser than those (Qt's mask is in its own units), the native shape sets it to the pixel.
// Main thread only.
class TranslucentWindowMask : public QObject {
    Q_OBJECT
public:
    // Sets a window's shape in the screen's pixels.
    using NativeShape = std::function<void(QWindow*, const QRegion&)>;

    // composited answers whether a compositing manager runs now; call refresh() when that changes.
    TranslucentWindowMask(QWidget* window, std::function<bool()> composited, NativeShape nativeShape = {});

    // The mask a window was given, if any.
    static TranslucentWindowMask* of(const QWidget* window);

    // The window is one card with these rounded corners: its shape follows only its size and the
    // radius from now on.
    void setCornerRadius(double radius);
    std::optional<double> cornerRadius() const { return m_cornerRadius; }

    // The window can tell the outline of what it draws without drawing it (or answers nothing): it is
    // cut to that outline when shown, and to what it draws once it has drawn. A first drawing is the
    // slow one (fonts, symbols); made only to be cut, it would hold the window back by as much.
    void setOutlineWhenShown(std::function<std::optional<QPainterPath>()> outline);

    // Sets or clears the mask for the window as it is now.
    void refresh();

    // What the window's children draw at least half opaque, in the window's coordinates scaled by
    // `ratio` (the screen's pixels at the window's device pixel ratio).
    static QRegion drawnRegion(QWidget* window, double ratio = 1);
    // The rounded rectangle of the size, cut where it is at least half covered, as drawnRegion cuts.
    static QRegion roundedRegion(QSize size, double radius, double ratio = 1);
    // The pixels whose centres lie inside the outline.
    static QRegion outlineRegion(const QPainterPath& outline, double ratio = 1);
    // Every pixel of Qt's that a region in the screen's pixels touches.
    static QRegion coveringRegion(const QRegion& devicePixels, double ratio);

signals:
    // The window's shape was worked out again (not sent while a compositor runs).
    void shapeComputed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void cut(QRegion devicePixels);
    void uncut();

    QWidget* m_window;
    std::function<bool()> m_composited;
    NativeShape m_nativeShape;
    // The shape last set, in the screen's pixels; none while Qt's mask stands alone.
    std::optional<QRegion> m_nativeRegion;
    std::optional<double> m_cornerRadius;
    std::function<std::optional<QPainterPath>()> m_outlineWhenShown;
    struct CardShape {
        QSize size;
        double radius = 0;
        double ratio = 1;
        bool operator==(const CardShape&) const = default;
    };
    std::optional<CardShape> m_cardShape;
    bool m_refreshScheduled = false;
};

// On X11, masks the panel whenever the X server has no compositing manager, following it as it
// comes and goes. Nothing elsewhere: then it answers nothing.
TranslucentWindowMask* maskWhileNotComposited(QWidget* window);

} // namespace quorvel

#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace quorvel {

// The colours the toolbar's views draw with. The islands, the Quick Actions shell and the tool
// panel are dark whatever the desktop's appearance.
struct ToolbarColors {
    // The accent of selected tiles, drop outlines and the confirmation ring.
    static QColor accent();
    // The panels' dark palette (Theme::panelPalette); `base` no longer adds anything to it.
    static QPalette dark(const QPalette& base);
    // Forces the dark palette on a widget and everything inside it.
    static void forceDark(QWidget* widget);
    static QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }
    static QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
};

} // namespace quorvel

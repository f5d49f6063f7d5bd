#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace quorvel {

// Runs `then` a turn of the event loop after `widget` is next painted (its first paint, for a
// widget being opened), so that costly work it does (listing thousands of rows, showing a page of
// a table) does not hold up the same turn as that paint. A widget not painted within `fallback`
// (a window wholly covered gets no paint) runs it then. Nothing runs once the widget is gone.
void afterNextPaint(QWidget& widget, std::function<void()> then,
                    std::chrono::milliseconds fallback = std::chrono::milliseconds(200));

} // namespace quorvel

/*
 * Turns pointer positions into a drag that begins only past a minimum distance. A release, a
 * cancel and a new press during a drag all close it through finish(), which clears the flag before
 * it tells the host.
 */
#include "toolbar/EdgeToolDrag.h"

#include <cmath>

namespace quorvel {

void EdgeToolDragGesture::press(Point location)
{
    if (m_isDragging)
        finish();
    m_start = location;
}

void EdgeToolDragGesture::move(Point location)
{
    if (!m_start)
        return;
    if (!m_isDragging) {
        // Straight-line distance from the press: an offset of (3, 4) gives 5 and is no drag yet,
        // while (6, 0) reaches the minimum and starts one.
        if (std::hypot(location.x - m_start->x, location.y - m_start->y) < minimumDistance)
            return;
        m_isDragging = true;
    }
    if (m_drag.changed)
        m_drag.changed(m_tool, location);
}

bool EdgeToolDragGesture::release(Point location)
{
    m_start.reset();
    if (!m_isDragging)
        return false;
    if (m_drag.ended)
        m_drag.ended(m_tool, location);
    finish();
    return true;
}

void EdgeToolDragGesture::cancel()
{
    m_start.reset();
    if (m_isDragging)
        finish();
}

void EdgeToolDragGesture::finish()
{
    m_isDragging = false;
    if (m_drag.finished)
        m_drag.finished(m_tool);
}

} // namespace quorvel

#pragma once

#include <QColor>

class QAbstractButton;

namespace quorvel {

// Draws a button as a rounded face in `fill` with its icon and title centred together, the title in
// `ink` moved until it reads on the fill (a disabled one stays dimmed); a face under the pointer or pressed is a little lighter,
// and a focused one shows the focus ring. For a button's paint event.
void paintButtonFace(QAbstractButton& button, QColor fill, const QColor& ink);

} // namespace quorvel

/*
 * Paints the whole button by hand in one pass: the face, the focus ring over it, then the icon and
 * title placed as one centred group.
 */
#include "ui-kit/ButtonFace.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

void paintButtonFace(QAbstractButton& button, QColor fill, const QColor& ink)
{
    // A press wins over hover: 135 lightens by 35 percent, 118 by 18. A disabled button keeps its
    // fill under the pointer.
    if (button.isEnabled() && (button.isDown() || button.underMouse()))
        fill = fill.lighter(button.isDown() ? 135 : 118);
    QPainter painter(&button);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(button.rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(face, 5, 5);
    painter.fillPath(shape, fill);
    if (button.hasFocus())
        FocusRing::paint(painter, QRectF(button.rect()), 5, button.palette(), fill);

    const QString text = button.text();
    const QSize iconSize = button.icon().isNull() ? QSize(0, 0) : button.iconSize();
    const int textWidth = text.isEmpty() ? 0 : button.fontMetrics().horizontalAdvance(text);
    const int gap = iconSize.width() > 0 && textWidth > 0 ? 4 : 0;
    // At width 100, a 16 wide icon, the gap of 4 and a 40 wide title leave 40, so the icon starts
    // at 20 and the title at 40. Content too wide for the button starts at 4 and runs off to the
    // right.
    const int left = std::max(4, (button.width() - iconSize.width() - gap - textWidth) / 2);
    if (iconSize.width() > 0)
        button.icon().paint(&painter, QRect(QPoint(left, (button.height() - iconSize.height()) / 2), iconSize),
                            Qt::AlignCenter, button.isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.setFont(button.font());
    // The contrast is worked out against the fill without its transparency.
    QColor opaqueFill = fill;
    opaqueFill.setAlpha(255);
    // A disabled title stays dimmed.
    painter.setPen(button.isEnabled() ? Theme::readable(ink, opaqueFill) : ink);
    const int textLeft = left + iconSize.width() + gap;
    painter.drawText(QRect(textLeft, 0, std::max(0, button.width() - 4 - textLeft), button.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
}

} // namespace quorvel

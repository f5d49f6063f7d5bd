#pragma once

// The texts a widget draws, as a paint device that keeps them rather than their pixels: each run
// as it is laid out, its characters in their stored order, where it starts and its direction.

#include <QList>
#include <QPointF>
#include <QString>

class QWidget;

namespace quorvel::test {

struct DrawnText {
    QString text;
    QPointF at; // where the run starts, in the drawn widget's coordinates
    bool rightToLeft = false;
};

// Whether the text holds a character that changes the order or the lines of the text around it
// unseen: an embedding, an override or a directional isolate of its own, a direction mark (which
// sets the direction of the isolate it stands in), a control character.
bool hasDirectionControl(const QString& text);

// The same for a whole text (a name, a tool tip, a title), where an isolate's start and end both
// are: besides the above, an isolate's end with none open (it would end a name's isolate early).
bool hasUnsafeDirectionControl(const QString& text);

// What `widget` draws, its children's drawing with it or without.
QList<DrawnText> drawnTexts(QWidget& widget, bool withChildren = true);

} // namespace quorvel::test

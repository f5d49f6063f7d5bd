/*
 * Tags widgets with a name in a dynamic property and converts points to the nearest enclosing
 * widget that bears it, so nested children need no pointer to that ancestor.
 */
#include "toolbar/NamedCoordinateSpace.h"

#include <QWidget>

namespace quorvel {
namespace {

constexpr char propertyName[] = "quorvelCoordinateSpace";

} // namespace

void NamedCoordinateSpace::assign(QWidget* widget, const QString& name)
{
    widget->setProperty(propertyName, name);
}

QWidget* NamedCoordinateSpace::find(QWidget* from, const QString& name)
{
    for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
        if (widget->property(propertyName).toString() == name)
            return widget;
    }
    return nullptr;
}

Point NamedCoordinateSpace::location(QWidget* from, QPointF local, const QString& name)
{
    QWidget* space = find(from, name);
    if (!space || space == from)
        return toPoint(local);
    // mapTo needs an ancestor of from, which find ensures by climbing parentWidget.
    return toPoint(from->mapTo(space, local));
}

} // namespace quorvel

#include "ui-kit/PanelScrolling.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace quorvel {
namespace {

class WheelFocusFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* control = static_cast<QWidget*>(watched);
        if (control->hasFocus())
            return false;
        // Ignored and stopped here, the wheel goes on to the parents and so to the scroll area.
        event->ignore();
        return true;
    }
};

} // namespace

void takeWheelOnlyWhenFocused(QWidget* control)
{
    static WheelFocusFilter* const filter = new WheelFocusFilter;
    // Wheel focus would hand the control the focus, and then the value, on the first turn.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(filter);
}

bool focusLeavesADisabledControl(const QWidget& area)
{
    // Qt moves the focus on while the disabled control still holds it, in an inactive window too.
    const QWidget* focused = area.window()->focusWidget();
    return focused && !focused->isEnabled();
}

} // namespace quorvel

#include "ui-kit/ControlTab.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quorvel::ControlTab {
namespace {

class Leaves : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool back = key->key() == Qt::Key_Backtab;
        if ((key->key() != Qt::Key_Tab && !back) || !(key->modifiers() & Qt::ControlModifier))
            return false;
        // A plain Tab to the parent moves the keyboard on from the control, the scroll area showing where.
        if (QWidget* parent = static_cast<QWidget*>(watched)->parentWidget()) {
            QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(parent, &plain);
        }
        return true;
    }
};

} // namespace

void leaves(QWidget* control)
{
    control->installEventFilter(new Leaves(control));
}

} // namespace quorvel::ControlTab

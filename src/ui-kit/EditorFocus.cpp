#include "ui-kit/EditorFocus.h"

#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quorvel::EditorFocus {
namespace {

void focusAtEnd(QWidget* field)
{
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->end(false);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->moveCursor(QTextCursor::End);
    else if (auto* text = qobject_cast<QTextEdit*>(field))
        text->moveCursor(QTextCursor::End);
}

// Gives the field the keyboard the first time it shows, then goes.
class FocusWhenShown : public QObject {
public:
    explicit FocusWhenShown(QWidget* field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* field = static_cast<QWidget*>(watched);
            field->removeEventFilter(this);
            focusAtEnd(field);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void enter(QWidget* field)
{
    if (!field)
        return;
    // A field added to a shown view shows a little later (the layout shows it, a list places it);
    // hidden meanwhile, it would hand the keyboard on at once.
    if (field->isVisible()) {
        focusAtEnd(field);
    } else {
        new FocusWhenShown(field);
        // Made anew before it showed, its copy takes the keyboard.
        FocusReturn::handTo(field);
    }
}

bool holds(const QWidget* widget)
{
    if (!widget)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == widget || widget->isAncestorOf(focus)))
        return true;
    // Or it waits in the window for a control of the widget, busy with what it started.
    const QWidget* waiting = FocusReturn::waitingFor(widget->window());
    return waiting && focus == widget->window() && (waiting == widget || widget->isAncestorOf(waiting));
}

} // namespace quorvel::EditorFocus

#include "ui-kit/EditorFocus.h"

#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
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

// Qt offers a key to the shortcuts before the focused widget, and a shortcut of a widget's
// children counts a popup opened from one of them (a combo box's list, a menu) as its child: Escape
// in the list would end the edit and leave the list open. Claimed for the popup, these keys reach it.
class PopupKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        if (target != popup && !popup->isAncestorOf(target))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if (held != Qt::NoModifier
            || (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        // Accepted, yet passed on: the popup's own handlers still see it (a combo box's list chooses
        // on Return as the override comes), and whatever they leave, no shortcut takes the key.
        event->accept();
        return false;
    }
};

} // namespace

void useForApplication()
{
    static QPointer<PopupKeys> filter;
    if (!filter && qApp) {
        filter = new PopupKeys(qApp);
        qApp->installEventFilter(filter);
    }
}

QShortcut* key(QWidget* editor, const QKeySequence& sequence, std::function<void()> action)
{
    useForApplication();
    auto* shortcut = new QShortcut(sequence, editor);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, editor, std::move(action));
    return shortcut;
}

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

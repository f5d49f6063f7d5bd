#include "ui-kit/ReturnKey.h"

#include "ui-kit/PanelStyle.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace quorvel {
namespace {

bool isReturn(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && held == Qt::NoModifier;
}

bool isSpace(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A box that holds a setting (a check box, a radio button, a switch) rather than a button that acts
// when pressed: Return there is the form's, not the box's.
bool holdsASetting(const QAbstractButton* button)
{
    return qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)
        || (button->isCheckable() && !qobject_cast<const QPushButton*>(button)
            && !qobject_cast<const QToolButton*>(button));
}

// The focused control Return acts on: a button that acts when pressed, or a box that holds a
// setting.
QAbstractButton* focusedButton(QObject* receiver)
{
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (!button || !button->isEnabled() || !button->isVisible() || !button->hasFocus())
        return nullptr;
    return button;
}

// The default button of the form a box lies in: the nearest part around it that has one, short of
// a dialog, which presses its own.
QPushButton* formDefault(const QAbstractButton* box)
{
    for (QWidget* up = box->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        for (QPushButton* button : up->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible())
                return button;
    return nullptr;
}

// The first entry a menu can highlight, if any; never one that deletes, which Return would choose.
QAction* firstEntry(const QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()
            && !PanelStyle::isDestructive(action))
            return action;
    return nullptr;
}

// The entry a menu shows chosen of its set (checked in an exclusive group), if any; an option that
// is on by itself is no choice.
QAction* chosenEntry(const QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && action->isChecked() && action->actionGroup()
            && action->actionGroup()->isExclusive())
            return action;
    return nullptr;
}

class Presser : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress)
            m_byKeyboard = false;
        else if (type == QEvent::KeyPress)
            m_byKeyboard = true;
        else if (type == QEvent::Show)
            // A menu opens on the entry it shows chosen, however it is opened, so that a screen
            // reader starts on the choice in use. One opened from the keyboard with none chosen
            // shows its first entry highlighted, as the desktop's do, so that Return chooses it
            // rather than only highlighting it.
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && !menu->activeAction())
                if (QAction* entry = chosenEntry(menu); entry || m_byKeyboard)
                    if (QAction* start = entry ? entry : firstEntry(menu))
                        menu->setActiveAction(start);
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Space is every button's own key, check boxes' too: a window's Space shortcut (a preview)
        // must not take it from the button that has the keyboard. The button presses itself.
        if (type == QEvent::ShortcutOverride && isSpace(key)) {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (!button || !button->isEnabled() || !button->hasFocus())
                return false;
            key->accept();
            return true;
        }
        if (!isReturn(key))
            return false;
        QAbstractButton* button = focusedButton(watched);
        if (!button)
            return false;
        if (holdsASetting(button)) {
            // The box stays as it is; a form around it (not a dialog, which does so itself) answers
            // with its default button.
            QPushButton* answer = qobject_cast<QDialog*>(button->window()) ? nullptr : formDefault(button);
            if (!answer)
                return false;
            key->accept();
            if (type == QEvent::KeyPress && !key->isAutoRepeat() && answer->isEnabled())
                answer->click();
            return true;
        }
        if (type == QEvent::ShortcutOverride) {
            // Claimed here, the key reaches the button instead of a shortcut.
            key->accept();
            return true;
        }
        key->accept();
        if (type == QEvent::KeyPress && !key->isAutoRepeat())
            button->click();
        return true;
    }

private:
    bool m_byKeyboard = false;
};

} // namespace

void ReturnKey::useForApplication()
{
    static QPointer<Presser> presser;
    if (!presser && qApp) {
        presser = new Presser(qApp);
        qApp->installEventFilter(presser);
    }
}

} // namespace quorvel

#include "ui-kit/ReturnKey.h"

#include "ui-kit/PanelStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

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

// Whether Return in the button's window must answer with its default whatever has the keyboard: a
// confirmation that defaults to Cancel (it replaces, deletes or runs something), or a dialog's button
// that deletes. Only Space or a click goes ahead there.
bool leavesReturnToTheDefault(const QAbstractButton* button)
{
    QWidget* window = button->window();
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        QPushButton* answer = box->defaultButton();
        if (answer && answer != button && box->buttonRole(answer) == QMessageBox::RejectRole)
            return true;
    }
    return qobject_cast<QDialog*>(window) && PanelStyle::isDestructive(button);
}

// A button Return presses: one that acts when pressed, not a box that holds a setting.
QAbstractButton* pressableButton(QObject* receiver)
{
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return nullptr;
    if (!button->isEnabled() || !button->isVisible() || !button->hasFocus() || leavesReturnToTheDefault(button))
        return nullptr;
    return button;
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
        else if (type == QEvent::Show && m_byKeyboard)
            // A menu opened from the keyboard shows its first entry highlighted, as the desktop's
            // do, so that Return chooses it rather than only highlighting it.
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && !menu->activeAction())
                if (QAction* first = firstEntry(menu))
                    menu->setActiveAction(first);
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
        QAbstractButton* button = pressableButton(watched);
        if (!button)
            return false;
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

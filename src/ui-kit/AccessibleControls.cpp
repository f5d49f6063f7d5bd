#include "ui-kit/AccessibleControls.h"

#include "ui-kit/SymbolTable.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace quorvel {
namespace {

constexpr const char* roleProperty = "quorvel.accessibleRole";
constexpr const char* ownChildrenProperty = "quorvel.readsOwnChildren";

// A button's title as read: "&&" is an ampersand, a single "&" only marks the shortcut letter.
QString withoutShortcutMarks(const QString& text)
{
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                read += text[++i];
            continue;
        }
        read += text[i];
    }
    return read;
}

bool hasMenu(const QAbstractButton* button)
{
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->menu() != nullptr;
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return push->menu() != nullptr;
    return false;
}

class ButtonInterface : public QAccessibleWidget {
public:
    explicit ButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) { }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }

    QAccessible::Role role() const override
    {
        const QAbstractButton* b = button();
        if (const QVariant chosen = b->property(roleProperty); chosen.isValid())
            return QAccessible::Role(chosen.toInt());
        if (qobject_cast<const QRadioButton*>(b))
            return QAccessible::RadioButton;
        if (qobject_cast<const QCheckBox*>(b))
            return QAccessible::CheckBox;
        if (!b->isCheckable())
            return QAccessible::Button;
        const bool oneOfASet = b->autoExclusive() || (b->group() && b->group()->exclusive());
        return oneOfASet ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString read;
        switch (kind) {
        case QAccessible::Name:
            read = button()->accessibleName();
            if (read.isEmpty() && role() != QAccessible::Graphic)
                read = withoutShortcutMarks(button()->text());
            break;
        case QAccessible::Accelerator:
            read = button()->shortcut().toString(QKeySequence::NativeText);
            break;
        default:
            break;
        }
        return read.isEmpty() ? QAccessibleWidget::text(kind) : read;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        if (b->isCheckable()) {
            state.checkable = true;
            state.checked = b->isChecked();
            if (const auto* box = qobject_cast<const QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked)
                state.checkStateMixed = true;
        }
        state.pressed = b->isDown();
        if (const auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault())
            state.defaultButton = true;
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A symbol shown as a button does nothing when pressed.
        if (button()->isEnabled() && role() != QAccessible::Graphic) {
            names << pressAction();
            if (button()->isCheckable())
                names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() && name != toggleAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (actionNames().contains(name))
            // A click, shown pressed for a moment, after the caller has its answer: a click that
            // opens a modal dialog must not keep the screen reader waiting.
            button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

// A symbol of the icon font: an image to assistive technology, named only by what it is given.
class SymbolInterface : public QAccessibleWidget {
public:
    explicit SymbolInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::Graphic) { }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? widget()->accessibleName() : QAccessibleWidget::text(kind);
    }
};

class OwnChildrenScrollAreaInterface : public QAccessibleWidget {
public:
    explicit OwnChildrenScrollAreaInterface(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client)
    { }
};

// The first of Qt's own classes the object is made of: ours live in a namespace, Qt's do not.
QLatin1StringView qtBaseClassName(const QObject* object)
{
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QLatin1StringView name(meta->className());
        if (!name.contains(QLatin1StringView("::")))
            return name;
    }
    return {};
}

QAccessibleInterface* controlsFactory(const QString& className, QObject* object)
{
    // Asked once per class up the object's hierarchy: answered for the most derived one only.
    if (!object || !object->isWidgetType() || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return hasMenu(button) ? nullptr : new ButtonInterface(button);
    // Made by the symbol table, or set in its font by hand.
    if (auto* label = qobject_cast<QLabel*>(widget); label
        && (label->property("symbolName").isValid() || label->font().family() == SymbolTable::fontFamily()))
        return new SymbolInterface(label);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && area->property(ownChildrenProperty).toBool())
        return new OwnChildrenScrollAreaInterface(area);
    // A plain widget as a window: a panel, the toolbar, a gallery.
    if (widget->isWindow() && qtBaseClassName(widget) == QLatin1StringView("QWidget"))
        return new QAccessibleWidget(widget,
                                     widget->windowType() == Qt::ToolTip ? QAccessible::ToolTip : QAccessible::Window);
    return nullptr;
}

// An interface made before the widget was marked (a name given while assistive technology
// listens makes one) is dropped, so that the next look makes it anew.
template <typename Ours>
void remake(QObject* object)
{
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    if (made && !dynamic_cast<Ours*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleRole(QAbstractButton* button, QAccessible::Role role)
{
    installAccessibleControls();
    button->setProperty(roleProperty, int(role));
    if (!hasMenu(button))
        remake<ButtonInterface>(button);
}

void readWithOwnChildren(QAbstractScrollArea* area)
{
    installAccessibleControls();
    area->setProperty(ownChildrenProperty, true);
    remake<OwnChildrenScrollAreaInterface>(area);
}

} // namespace quorvel

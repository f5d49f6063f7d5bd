#include "AccessibleTree.h"

#include "ui-kit/AccessibleRows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace quorvel::test::accessible {
namespace {

// Rows read of one list: enough to meet every kind of row a list holds.
constexpr int childrenRead = 200;

QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* key = roles.valueToKey(int(role));
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// What a person operates, which a screen reader must be able to name.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

bool readsAsWindow(QAccessible::Role role)
{
    return role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::AlertMessage
        || role == QAccessible::PopupMenu || role == QAccessible::ToolTip;
}

// A glyph of the icon font is a private-use character: read aloud it is noise.
bool holdsGlyph(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

// A button drawn with a check box beside its title: a check box to whoever sees it.
bool showsCheckBox(const QAbstractButton* button)
{
    const QStringList boxes{QStringLiteral("square"), QStringLiteral("checkmark.square"),
                            QStringLiteral("checkmark.square.fill")};
    if (boxes.contains(button->property("symbolName").toString()))
        return true;
    const QList<QLabel*> labels = button->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](const QLabel* label) { return boxes.contains(label->property("symbolName").toString()); });
}

bool isOneChoiceOfASet(const QAbstractButton* button)
{
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

void check(QAccessibleInterface* node, QStringList& faults)
{
    const QAccessible::Role role = node->role();
    const QString name = node->text(QAccessible::Name);
    const QAccessible::State state = node->state();
    if (holdsGlyph(name) || holdsGlyph(node->text(QAccessible::Description)))
        faults << describe(node) + QStringLiteral(": reads a symbol's glyph as text");
    QObject* object = node->object();
    auto* widget = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    // The line edit inside a combo box or spin box, and a combo box's pop-up list (a child of its
    // pop-up), are read through their owner, as a screen reader names them.
    const QWidget* above = widget ? widget->parentWidget() : nullptr;
    const bool inner = above
        && (qobject_cast<const QComboBox*>(above) || qobject_cast<const QAbstractSpinBox*>(above)
            || (above->windowType() == Qt::Popup && qobject_cast<const QComboBox*>(above->parentWidget())));
    if (isControl(role) && name.trimmed().isEmpty() && !inner)
        faults << describe(node) + QStringLiteral(": has no name");
    if (widget && widget->isWindow()) {
        // Qt's own pop-ups (a combo box's list) are read through what opened them; a menu or a tip
        // needs no name.
        const bool popup = widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
        const bool ours = QByteArray(widget->metaObject()->className()).contains("::");
        if (!readsAsWindow(role) && (ours || !popup))
            faults << describe(node) + QStringLiteral(": a window read as ") + roleName(role);
        if (name.isEmpty() && !popup)
            faults << describe(node) + QStringLiteral(": a window without a name");
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->isCheckable()) {
            if (!state.checkable)
                faults << describe(node) + QStringLiteral(": checkable, but reports no check state");
            if (bool(state.checked) != button->isChecked())
                faults << describe(node)
                        + (button->isChecked() ? QStringLiteral(": reports unchecked while it shows checked")
                                               : QStringLiteral(": reports checked while it shows unchecked"));
        } else if (showsCheckBox(button)) {
            faults << describe(node) + QStringLiteral(": shows a check box but reports no check state");
        }
        if (role == QAccessible::CheckBox && isOneChoiceOfASet(button))
            faults << describe(node) + QStringLiteral(": one choice of a set, read as a check box");
        QAccessibleActionInterface* actions = node->actionInterface();
        const QStringList names = actions ? actions->actionNames() : QStringList();
        if (button->isEnabled() && role != QAccessible::Graphic) {
            if (!names.contains(QAccessibleActionInterface::pressAction())
                && !names.contains(QAccessibleActionInterface::showMenuAction()))
                faults << describe(node) + QStringLiteral(": cannot be pressed (offers ") + names.join(", ") + ")";
            if (button->isCheckable() && !names.contains(QAccessibleActionInterface::toggleAction()))
                faults << describe(node) + QStringLiteral(": cannot be toggled (offers ") + names.join(", ") + ")";
        }
    }
}

// Visits every shown interface below `node` (and it) until `visit` answers true.
bool walk(QAccessibleInterface* node, const std::function<bool(QAccessibleInterface*)>& visit, int depth = 0)
{
    if (!node || !node->isValid() || depth > 64 || node->state().invisible)
        return false;
    if (visit(node))
        return true;
    const int count = std::min(node->childCount(), childrenRead);
    for (int i = 0; i < count; ++i)
        if (walk(node->child(i), visit, depth + 1))
            return true;
    return false;
}

// What a screen reader must reach: what a person operates and the texts a person reads.
bool mustBeRead(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().trimmed().isEmpty() && !label->property("symbolName").isValid();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget)
        || qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// Inside what reads its parts itself: an item view's cells, a combo box's or spin box's editor, a
// row read as one item, a button whose name says what its label shows.
bool readThroughOwner(const QWidget* widget, const QWidget& window)
{
    for (const QWidget* above = widget->parentWidget(); above && above != &window; above = above->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(above) || qobject_cast<const QComboBox*>(above)
            || qobject_cast<const QAbstractSpinBox*>(above) || qobject_cast<const AccessibleListRow*>(above))
            return true;
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (qobject_cast<const QAbstractButton*>(above) && label) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(above));
            return button && button->text(QAccessible::Name).contains(label->text().trimmed());
        }
    }
    return false;
}

} // namespace

QString describe(QAccessibleInterface* interface)
{
    if (!interface)
        return QStringLiteral("(nothing)");
    QString text = roleName(interface->role()) + QStringLiteral(" \"") + interface->text(QAccessible::Name) + u'"';
    if (QObject* object = interface->object()) {
        text += QStringLiteral(" (") + QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            text += u' ' + object->objectName();
        text += u')';
    }
    return text;
}

QStringList faults(QWidget& window)
{
    QStringList found;
    QSet<const QObject*> reached;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        if (QObject* object = node->object())
            reached.insert(object);
        check(node, found);
        return false;
    });
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&window) || !mustBeRead(widget) || reached.contains(widget)
            || readThroughOwner(widget, window))
            continue;
        QString text = QString::fromLatin1(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            text += u' ' + widget->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text += QStringLiteral(" \"") + label->text() + u'"';
        found << text + QStringLiteral(": shown, but a screen reader never reaches it");
    }
    found.removeDuplicates();
    return found;
}

QAccessibleInterface* find(QWidget& window, QAccessible::Role role, const QString& name, bool prefix)
{
    QAccessibleInterface* match = nullptr;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        const QString read = node->text(QAccessible::Name);
        if (node->role() == role && (prefix ? read.startsWith(name) : read == name))
            match = node;
        return match != nullptr;
    });
    return match;
}

} // namespace quorvel::test::accessible

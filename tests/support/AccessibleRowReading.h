#pragma once

// What a screen reader learns of the rows of a list, read in process through QAccessible as the
// AT-SPI bridge reads them, in a form that tables of expected rows compare and print.

#include <QAccessible>
#include <QObject>
#include <QStringList>

#include <ostream>

namespace quorvel::test {

struct AccessibleRowReading {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    // Of "selectable", "selected", "expandable", "expanded", "collapsed", "checkable", "checked",
    // "focused", in this order.
    QStringList states;
    QStringList actions;

    bool operator==(const AccessibleRowReading&) const = default;
};

inline void PrintTo(const AccessibleRowReading& row, std::ostream* out)
{
    *out << "{role " << int(row.role) << ", \"" << row.name.toStdString() << "\", \"" << row.description.toStdString()
         << "\", states [" << row.states.join(", ").toStdString() << "], actions ["
         << row.actions.join(", ").toStdString() << "]}";
}

inline AccessibleRowReading readAccessibleRow(QAccessibleInterface* row)
{
    if (!row)
        return {};
    AccessibleRowReading reading{
        row->role(), row->text(QAccessible::Name), row->text(QAccessible::Description), {}, {}};
    const QAccessible::State state = row->state();
    const std::pair<bool, const char*> flags[] = {
        {bool(state.selectable), "selectable"}, {bool(state.selected), "selected"},
        {bool(state.expandable), "expandable"}, {bool(state.expanded), "expanded"},
        {bool(state.collapsed), "collapsed"},   {bool(state.checkable), "checkable"},
        {bool(state.checked), "checked"},       {bool(state.focused), "focused"}};
    for (const auto& [set, flag] : flags)
        if (set)
            reading.states << QString::fromLatin1(flag);
    if (QAccessibleActionInterface* actions = row->actionInterface())
        reading.actions = actions->actionNames();
    return reading;
}

// Every shown child of the list, top to bottom, as a screen reader finds it (a tree's hidden header
// is no row).
inline QList<AccessibleRowReading> readAccessibleRows(QObject* list)
{
    QList<AccessibleRowReading> rows;
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; interface && i < interface->childCount(); ++i)
        if (QAccessibleInterface* child = interface->child(i); child && !child->state().invisible)
            rows << readAccessibleRow(child);
    return rows;
}

// The list's child with this name, or null.
inline QAccessibleInterface* accessibleRowNamed(QObject* list, const QString& name)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; interface && i < interface->childCount(); ++i)
        if (QAccessibleInterface* row = interface->child(i); row && row->text(QAccessible::Name) == name)
            return row;
    return nullptr;
}

// Does what a screen reader's "do action" does; false when the row offers no such action.
inline bool doAccessibleAction(QObject* list, const QString& rowName, const QString& action)
{
    QAccessibleInterface* row = accessibleRowNamed(list, rowName);
    QAccessibleActionInterface* actions = row ? row->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

} // namespace quorvel::test

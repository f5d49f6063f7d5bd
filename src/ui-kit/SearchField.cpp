#include "ui-kit/SearchField.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QAction>

namespace quorvel {
namespace {

// The button the field shows for one of its actions.
QAbstractButton* buttonOf(const QAction* action)
{
    for (QObject* shown : action ? action->associatedObjects() : QObjectList())
        if (auto* button = qobject_cast<QAbstractButton*>(shown))
            return button;
    return nullptr;
}

} // namespace

QLineEdit* makeSearchField(const QString& placeholder, const QString& accessibleName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFont(Theme::font(TextStyle::caption));
    field->setClearButtonEnabled(true);
    // Qt's clear button carries no name of its own.
    if (QAbstractButton* clear = buttonOf(field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))))
        clear->setAccessibleName(QStringLiteral("Clear search"));
    QAction* glass = field->addAction(SymbolTable::icon(QStringLiteral("magnifyingglass"), 12,
                                                        Theme::color(HierarchicalStyle::secondary, field->palette())),
                                      QLineEdit::LeadingPosition);
    // The magnifying glass only marks the field: an image, not a button.
    if (QAbstractButton* shown = buttonOf(glass))
        setAccessibleRole(shown, QAccessible::Graphic);
    return field;
}

} // namespace quorvel

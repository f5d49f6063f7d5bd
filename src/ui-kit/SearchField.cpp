#include "ui-kit/SearchField.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QStyle>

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

// Looked up once: each lookup walks the icon theme's folders, which cost an opening panel tens of
// milliseconds per field.
const QIcon& clearIcon()
{
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton);
    return icon;
}

} // namespace

QLineEdit* makeSearchField(const QString& placeholder, const QString& accessibleName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFont(Theme::font(TextStyle::caption));
    QAction* glass = field->addAction(SymbolTable::icon(QStringLiteral("magnifyingglass"), 12,
                                                        Theme::color(HierarchicalStyle::secondary, field->palette())),
                                      QLineEdit::LeadingPosition);
    // The magnifying glass only marks the field: an image, not a button.
    if (QAbstractButton* shown = buttonOf(glass))
        setAccessibleRole(shown, QAccessible::Graphic);
    // The clear button, shown while there is text; clearing is an edit, as with the keyboard.
    QAction* clear = field->addAction(clearIcon(), QLineEdit::TrailingPosition);
    clear->setText(QStringLiteral("Clear search"));
    clear->setVisible(false);
    if (QAbstractButton* shown = buttonOf(clear))
        shown->setAccessibleName(QStringLiteral("Clear search"));
    QObject::connect(field, &QLineEdit::textChanged, clear,
                     [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    QObject::connect(clear, &QAction::triggered, field, [field] {
        if (field->text().isEmpty())
            return;
        field->clear();
        emit field->textEdited(QString());
    });
    return field;
}

} // namespace quorvel

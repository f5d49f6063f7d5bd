#include "ui-kit/SearchField.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

namespace quorvel {

QLineEdit* makeSearchField(const QString& placeholder, const QString& accessibleName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFont(Theme::font(TextStyle::caption));
    field->setClearButtonEnabled(true);
    field->addAction(SymbolTable::icon(QStringLiteral("magnifyingglass"), 12,
                                       Theme::color(HierarchicalStyle::secondary, field->palette())),
                     QLineEdit::LeadingPosition);
    return field;
}

} // namespace quorvel

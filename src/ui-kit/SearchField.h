#pragma once

#include <QLineEdit>

namespace quorvel {

// The panels' one search field: a magnifying glass before the text, a clear button after it, in
// the caption style.
QLineEdit* makeSearchField(const QString& placeholder, const QString& accessibleName, QWidget* parent);

} // namespace quorvel

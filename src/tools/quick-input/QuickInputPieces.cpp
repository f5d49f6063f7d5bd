/*
 * Supplies the button and the value font shared by Quick Input widgets, so that they look alike.
 */
#include "tools/quick-input/QuickInputPieces.h"

#include "ui-kit/MonospacedFont.h"

#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace quorvel::QuickInputPieces {

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Theme::font(TextStyle::caption));
    button->setAccessibleName(title);
    // Fixed in both directions keeps the button at its size hint, so a layout with spare room does
    // not stretch it.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QFont valueFont()
{
    return monospacedFont(12);
}

} // namespace quorvel::QuickInputPieces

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

QProgressBar* smallProgress(QWidget* parent)
{
    return new ProgressIndicator(parent);
}

QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent, const QString& help)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true); // plain
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(size, size));
    button->setIcon(SymbolTable::icon(symbolName, size, color));
    button->setProperty("symbolName", symbolName);
    button->setToolTip(help.isEmpty() ? label : help);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Theme::font(TextStyle::caption));
    button->setAccessibleName(title);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QFont valueFont()
{
    return monospacedFont(12);
}

} // namespace quorvel::QuickInputPieces

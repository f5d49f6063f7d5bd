#include "tools/deep-links/DeepLinkPieces.h"

#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

namespace quorvel::DeepLinkPieces {

QProgressBar* smallProgress(QWidget* parent)
{
    return new ProgressIndicator(parent);
}

QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true); // plain
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(size, size));
    button->setIcon(SymbolTable::icon(symbolName, size, color));
    button->setProperty("symbolName", symbolName);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* moreButton(QMenu* menu, QWidget* parent)
{
    QToolButton* button =
        symbolButton(QStringLiteral("ellipsis.circle"), 14,
                     Theme::color(HierarchicalStyle::secondary, parent->palette()), QStringLiteral("More"), parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFixedWidth(20);
    // The arrow Qt draws for a menu button would not fit in 20 points.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    button->setMenu(menu);
    return button;
}

} // namespace quorvel::DeepLinkPieces
